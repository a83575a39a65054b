/*
 * Edits one line of text, kept as UTF-8 while the caret and selection count UTF-16 units. Typed
 * and deleted text meets in replace, which clamps the range, asks the delegate, changes the text,
 * moves the caret and then reports. Gaining or losing first responder flips editing_, which gates
 * typing and decides which side views show. Methods that call out to delegates, actions or
 * observers hold a shared pointer to the field, because such code may release its last owner.
 */
#include "platform/ui/TextField.h"

#include "platform/base/NotificationCenter.h"
#include "platform/ui/Keyboard.h"

#include <algorithm>
#include <cmath>

namespace ui {

namespace {

// Side views and text sit this far inside a bordered field's edge.
double horizontalTextInset(TextBorderStyle style) { return style == TextBorderStyle::None ? 0 : 7; }

} // namespace

TextField::TextField(const Rect& frame) : Control(frame) {
    setContentVerticalAlignment(ControlContentVerticalAlignment::Center);
}

TextField::~TextField() {
    // Going away while typing: the keyboard settles on the next loop turn, when this is no longer first responder.
    if (isFirstResponder()) Keyboard::shared().inputDidEndEditing(*this);
}

std::shared_ptr<TextField> TextField::create(const Rect& frame) { return std::make_shared<TextField>(frame); }

void TextField::setText(std::string text) {
    text_ = std::move(text);
    // Counted in UTF-16 units, not bytes: an accented letter stored as one code point is one unit
    // but two bytes.
    std::size_t end = base::utf16Length(text_);
    selectedRange_ = {end, 0};
    setNeedsDisplay();
}

void TextField::setAttributedPlaceholder(std::optional<AttributedString> placeholder) {
    // The plain string follows the attributed one because sizeThatFits measures it; nullopt
    // empties both. It is copied before the move below takes the value.
    placeholder_ = placeholder ? placeholder->text() : std::string();
    attributedPlaceholder_ = std::move(placeholder);
}

void TextField::setSelectedRange(base::Utf16Range range) {
    std::size_t length = base::utf16Length(text_);
    range.location = std::min(range.location, length);
    // The location is already capped, so this subtraction cannot wrap below zero. In a text of 5
    // units, {3, 10} becomes {3, 2}.
    range.length = std::min(range.length, length - range.location);
    // A selection that cuts through a composed character is widened to the whole of it, so typing
    // cannot replace half a character.
    selectedRange_ = base::rangeOfComposedCharacters(text_, range);
    // An empty range has to stay a caret, whatever length the widening gave it.
    if (range.length == 0) selectedRange_.length = 0;
}

// --- Side views

void TextField::setSideView(std::shared_ptr<View>& slot, std::shared_ptr<View> view) {
    // The old view is detached only while it still sits in this field; another parent may have
    // taken it since. The new one is not added here: layoutSubviews does that when its mode
    // allows.
    if (slot && slot != view && slot->superviewPointer() == this) slot->removeFromSuperview();
    slot = std::move(view);
    setNeedsLayout();
}

void TextField::setLeftView(std::shared_ptr<View> view) { setSideView(leftView_, std::move(view)); }

void TextField::setRightView(std::shared_ptr<View> view) { setSideView(rightView_, std::move(view)); }

void TextField::setLeftViewMode(TextFieldViewMode mode) {
    leftViewMode_ = mode;
    setNeedsLayout();
}

void TextField::setRightViewMode(TextFieldViewMode mode) {
    rightViewMode_ = mode;
    setNeedsLayout();
}

bool TextField::sideViewShows(TextFieldViewMode mode) const {
    switch (mode) {
    case TextFieldViewMode::Always: return true;
    case TextFieldViewMode::WhileEditing: return editing_;
    case TextFieldViewMode::UnlessEditing: return !editing_;
    default: return false;
    }
}

Rect TextField::leftViewRectForBounds(const Rect& bounds) const {
    if (!leftView_) return {};
    Size size = leftView_->bounds().size;
    // The view keeps its own size and is centred vertically: 20 high in bounds of 44 puts it 12
    // from the top.
    return {bounds.x(), bounds.y() + (bounds.height() - size.height) / 2, size.width, size.height};
}

Rect TextField::rightViewRectForBounds(const Rect& bounds) const {
    if (!rightView_) return {};
    Size size = rightView_->bounds().size;
    return {bounds.maxX() - size.width, bounds.y() + (bounds.height() - size.height) / 2, size.width, size.height};
}

Rect TextField::textRectForBounds(const Rect& bounds) const {
    double inset = horizontalTextInset(borderStyle_);
    double left = bounds.x() + inset, right = bounds.maxX() - inset;
    // The side view and the border inset overlap rather than add up. In a bordered field 200 wide
    // with a left view of 30, the text runs from 30 to 193, which is 163 wide.
    if (leftView_ && sideViewShows(leftViewMode_)) left = std::max(left, leftViewRectForBounds(bounds).maxX());
    if (rightView_ && sideViewShows(rightViewMode_)) right = std::min(right, rightViewRectForBounds(bounds).minX());
    return {left, bounds.y(), std::max(0.0, right - left), bounds.height()};
}

Rect TextField::placeholderRectForBounds(const Rect& bounds) const { return textRectForBounds(bounds); }

Rect TextField::editingRectForBounds(const Rect& bounds) const { return textRectForBounds(bounds); }

void TextField::layoutSubviews() {
    auto place = [this](const std::shared_ptr<View>& view, TextFieldViewMode mode, const Rect& frame) {
        if (!view) return;
        // Showing and hiding work by adding and removing the view, so a change of mode or of
        // editing state takes effect at the next layout.
        if (sideViewShows(mode)) {
            if (view->superviewPointer() != this) addSubview(view);
            view->setFrame(frame);
        } else if (view->superviewPointer() == this) {
            view->removeFromSuperview();
        }
    };
    place(leftView_, leftViewMode_, leftViewRectForBounds(bounds()));
    place(rightView_, rightViewMode_, rightViewRectForBounds(bounds()));
}

Size TextField::sizeThatFits(Size) const {
    // An empty field is sized to its placeholder, so the hint fits.
    const std::string& shown = text_.empty() ? placeholder_ : text_;
    double width = TextMetrics::width(shown, font_) + 2 * horizontalTextInset(borderStyle_);
    if (leftView_ && sideViewShows(leftViewMode_)) width += leftView_->bounds().width();
    if (rightView_ && sideViewShows(rightViewMode_)) width += rightView_->bounds().width();
    double height = font_.lineHeight() + (borderStyle_ == TextBorderStyle::RoundedRect ? 10 : 0);
    // The tiny subtraction absorbs floating-point noise: a width of 50.0000000001 stays 50 instead
    // of rounding up to 51.
    return {std::ceil(width - 1e-9), height};
}

std::string TextField::displayedText() const {
    if (!secureTextEntry_) return text_;
    std::string bullets;
    // One bullet for each composed character, so an emoji of four bytes shows as a single bullet.
    for (std::size_t i = base::composedCharacterCount(text_); i > 0; --i) bullets += "\u2022";
    return bullets;
}

// --- Editing

bool TextField::canBecomeFirstResponder() const { return isEnabled(); }

bool TextField::canResignFirstResponder() const {
    auto d = delegate();
    return !d || d->textFieldShouldEndEditing(const_cast<TextField&>(*this));
}

bool TextField::becomeFirstResponder() {
    // A field that already has the focus answers before the delegate is asked again.
    if (isFirstResponder()) return true;
    if (!canBecomeFirstResponder()) return false;
    if (auto d = delegate(); d && !d->textFieldShouldBeginEditing(*this)) return false;
    return Control::becomeFirstResponder();
}

void TextField::touchesEnded(const std::vector<Touch>& touches, const Event& event) {
    auto self = weak_from_this().lock();
    // Tested before the base class handles the lift, since whatever that sets off could move the
    // field.
    const bool inside = !touches.empty() && pointInside(touches.front().locationInView(this), &event);
    Control::touchesEnded(touches, event);
    if (inside && isEnabled()) becomeFirstResponder();
}

void TextField::didBecomeFirstResponder() {
    auto self = weak_from_this().lock();
    // Set before the callbacks, so a delegate that reads isEditing or inserts text sees the field
    // as editing. The delegate hears first, then the actions, then the observers, and the keyboard
    // comes last.
    editing_ = true;
    // This clearing neither asks textFieldShouldClear nor sends EditingChanged. The caret is
    // measured afterwards, so it lands at 0.
    if (clearsOnBeginEditing_) text_.clear();
    selectedRange_ = {base::utf16Length(text_), 0};
    setNeedsLayout();
    if (auto d = delegate()) d->textFieldDidBeginEditing(*this);
    sendActionsForControlEvents(ControlEvent::EditingDidBegin);
    base::NotificationCenter::defaultCenter().post(kTextDidBeginEditingNotification, this);
    Keyboard::shared().inputDidBeginEditing(*this);
}

void TextField::didResignFirstResponder() {
    auto self = weak_from_this().lock();
    // Cleared before the callbacks, so insertText and deleteBackward refuse from here on. The
    // order of the reports mirrors the one at the start of editing.
    editing_ = false;
    setNeedsLayout();
    if (auto d = delegate()) d->textFieldDidEndEditing(*this);
    sendActionsForControlEvents(ControlEvent::EditingDidEnd);
    base::NotificationCenter::defaultCenter().post(kTextDidEndEditingNotification, this);
    Keyboard::shared().inputDidEndEditing(*this);
}

bool TextField::replace(base::Utf16Range range, const std::string& replacement) {
    std::size_t length = base::utf16Length(text_);
    range.location = std::min(range.location, length);
    range.length = std::min(range.length, length - range.location);
    // Nothing to delete and nothing to insert: the delegate is not asked and no change is
    // reported. Deleting an empty selection ends here.
    if (range.length == 0 && replacement.empty()) return false;
    if (auto d = delegate(); d && !d->shouldChangeCharacters(*this, range, replacement)) return false;
    // The delegate may have changed the text itself; measure again.
    length = base::utf16Length(text_);
    range.location = std::min(range.location, length);
    range.length = std::min(range.length, length - range.location);
    // Translates units to bytes: in the letter a followed by a four-byte emoji, units {1, 2}
    // become offset 1 and length 4.
    auto bytes = base::utf8RangeForUtf16(text_, range);
    if (!bytes) return false; // a range inside a surrogate pair: refuse rather than corrupt the text
    text_.replace(bytes->offset, bytes->length, replacement);
    // The caret lands after the new text: putting two units over {1, 2} leaves it at 3.
    selectedRange_ = {range.location + base::utf16Length(replacement), 0};
    auto self = weak_from_this().lock();
    setNeedsDisplay();
    sendActionsForControlEvents(ControlEvent::EditingChanged);
    base::NotificationCenter::defaultCenter().post(kTextDidChangeNotification, this);
    return true;
}

bool TextField::insertText(const std::string& text) {
    if (!editing_) return false;
    // A lone newline is the return key, not text, and the answer is false because nothing was
    // inserted.
    if (text == "\n") {
        pressReturn();
        return false;
    }
    return replace(selectedRange_, text);
}

bool TextField::deleteBackward() {
    if (!editing_) return false;
    if (selectedRange_.length > 0) return replace(selectedRange_, "");
    if (selectedRange_.location == 0) return false;
    // The whole character before the caret: an emoji or a letter with its accents goes at once.
    base::Utf16Range previous = base::rangeOfComposedCharacters(text_, {selectedRange_.location - 1, 1});
    return replace(previous, "");
}

bool TextField::pressReturn() {
    if (!editing_) return false;
    auto self = weak_from_this().lock();
    if (auto d = delegate(); d && !d->textFieldShouldReturn(*this)) return false;
    // Looked up before sending, because an action may remove itself while it runs and the answer
    // would then change.
    bool dismisses = !actionsForEvents(ControlEvent::EditingDidEndOnExit).empty();
    sendActionsForControlEvents(ControlEvent::EditingDidEndOnExit);
    if (dismisses) resignFirstResponder();
    return true;
}

bool TextField::clearText() {
    // An empty text returns before the delegate is asked, so no change is reported.
    if (text_.empty()) return false;
    if (auto d = delegate(); d && !d->textFieldShouldClear(*this)) return false;
    auto self = weak_from_this().lock();
    text_.clear();
    selectedRange_ = {0, 0};
    setNeedsDisplay();
    sendActionsForControlEvents(ControlEvent::EditingChanged);
    base::NotificationCenter::defaultCenter().post(kTextDidChangeNotification, this);
    return true;
}

} // namespace ui
