/*
 * Keeps UTF-8 text with a selection counted in UTF-16 units and turns typing into edits.
 * insertText and deleteBackward choose a range and hand it to replace, which asks the delegate,
 * edits the text, moves the caret and then reports the change. Focus drives editing: gaining first
 * responder status sets the flag both typing entry points require, and losing it clears the flag.
 * On both occasions the delegate hears first, then the notification observers, then the keyboard.
 */
#include "platform/ui/TextView.h"

#include "platform/base/NotificationCenter.h"
#include "platform/ui/Keyboard.h"

#include <algorithm>
#include <cmath>

namespace ui {

namespace {
// Padding of each line inside the text container.
constexpr double kLinePadding = 5;
} // namespace

TextView::TextView(const Rect& frame) : View(frame) { setBackgroundColor(Color::white()); }

TextView::~TextView() {
    // Going away while typing: the keyboard settles on the next loop turn, when this is no longer first responder.
    if (isFirstResponder()) Keyboard::shared().inputDidEndEditing(*this);
}

std::shared_ptr<TextView> TextView::create(const Rect& frame) { return std::make_shared<TextView>(frame); }

void TextView::setText(std::string text) {
    text_ = std::move(text);
    // The old selection might lie past the end of the new text, so the caret moves to the end.
    selectedRange_ = {base::utf16Length(text_), 0};
    setNeedsDisplay();
}

void TextView::setFont(const Font& font) {
    font_ = font;
    setNeedsDisplay();
}

void TextView::setEditable(bool editable) {
    editable_ = editable;
    // editable_ is already false here, so canBecomeFirstResponder refuses the focus while it is
    // being given up.
    if (!editable && isFirstResponder()) forceResignFirstResponder();
}

void TextView::setSelectedRange(base::Utf16Range range) {
    std::size_t length = base::utf16Length(text_);
    // The location is clamped first, so the subtraction below cannot wrap around. With 5 units of
    // text, {3, 10} becomes {3, 2} and {9, 1} becomes {5, 0}.
    range.location = std::min(range.location, length);
    range.length = std::min(range.length, length - range.location);
    selectedRange_ = range.length == 0 ? range : base::rangeOfComposedCharacters(text_, range);
}

bool TextView::canResignFirstResponder() const {
    auto d = delegate();
    return !d || d->textViewShouldEndEditing(const_cast<TextView&>(*this));
}

bool TextView::becomeFirstResponder() {
    // A view that already has the focus answers before the delegate is asked, so repeated taps do
    // not ask again.
    if (isFirstResponder()) return true;
    if (!canBecomeFirstResponder()) return false;
    if (auto d = delegate(); d && !d->textViewShouldBeginEditing(*this)) return false;
    return View::becomeFirstResponder();
}

void TextView::touchesEnded(const std::vector<Touch>& touches, const Event& event) {
    auto self = weak_from_this().lock();
    View::touchesEnded(touches, event);
    if (editable_) becomeFirstResponder();
}

void TextView::didBecomeFirstResponder() {
    auto self = weak_from_this().lock();
    // Flag and caret are set before the callbacks, so a delegate may insert text or move the
    // selection at once and have that stick.
    editing_ = true;
    selectedRange_ = {base::utf16Length(text_), 0};
    if (auto d = delegate()) d->textViewDidBeginEditing(*this);
    base::NotificationCenter::defaultCenter().post(kTextDidBeginEditingNotification, this);
    Keyboard::shared().inputDidBeginEditing(*this);
}

void TextView::didResignFirstResponder() {
    auto self = weak_from_this().lock();
    editing_ = false;
    if (auto d = delegate()) d->textViewDidEndEditing(*this);
    base::NotificationCenter::defaultCenter().post(kTextDidEndEditingNotification, this);
    Keyboard::shared().inputDidEndEditing(*this);
}

bool TextView::replace(base::Utf16Range range, const std::string& replacement) {
    std::size_t length = base::utf16Length(text_);
    range.location = std::min(range.location, length);
    range.length = std::min(range.length, length - range.location);
    if (range.length == 0 && replacement.empty()) return false;
    if (auto d = delegate(); d && !d->shouldChangeText(*this, range, replacement)) return false;
    // The delegate may have changed the text while answering, so the range is clamped again to the
    // text as it is now.
    length = base::utf16Length(text_);
    range.location = std::min(range.location, length);
    range.length = std::min(range.length, length - range.location);
    auto bytes = base::utf8RangeForUtf16(text_, range);
    if (!bytes) return false;
    text_.replace(bytes->offset, bytes->length, replacement);
    // The caret lands after the inserted text: replacing {1, 2} of "abcd" with "xyz" gives "axyzd"
    // and caret 4.
    selectedRange_ = {range.location + base::utf16Length(replacement), 0};
    // Holds a shared view alive through the callbacks below, which may drop its last other owner.
    auto self = weak_from_this().lock();
    setNeedsDisplay();
    if (auto d = delegate()) d->textViewDidChange(*this);
    base::NotificationCenter::defaultCenter().post(kTextDidChangeNotification, this);
    return true;
}

bool TextView::insertText(const std::string& text) {
    if (!editing_) return false;
    if (text == "\n" && enablesReturnKeyAutomatically_ && text_.empty()) return false;
    return replace(selectedRange_, text);
}

bool TextView::deleteBackward() {
    if (!editing_) return false;
    if (selectedRange_.length > 0) return replace(selectedRange_, "");
    if (selectedRange_.location == 0) return false;
    // The unit before the caret is widened to its whole composed character, so a surrogate pair is
    // not split.
    return replace(base::rangeOfComposedCharacters(text_, {selectedRange_.location - 1, 1}), "");
}

Size TextView::sizeThatFits(Size size) const {
    double horizontal = textContainerInset_.left + textContainerInset_.right + 2 * kLinePadding;
    double vertical = textContainerInset_.top + textContainerInset_.bottom;
    // A width of 0 means no limit to TextMetrics, so a narrow but limited width is held at 1 or
    // more.
    double width = size.width > 0 && std::isfinite(size.width) ? std::max(1.0, size.width - horizontal) : 0;
    // Empty text is measured as a space to keep one line of height: at 12 points 14, plus default
    // insets of 16, makes 30.
    Size text = TextMetrics::boundingSize(text_.empty() ? std::string(" ") : text_, font_, {width, 0});
    double fittedWidth = width > 0 ? size.width : std::ceil(text.width + horizontal);
    return {fittedWidth, std::ceil(text.height + vertical)};
}

} // namespace ui
