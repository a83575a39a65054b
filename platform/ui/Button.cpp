/*
 * Holds tables of looks per control state and shows those of the current state in two subviews, an
 * image view and a label. The setters for titles, colours and images write a table and call
 * refreshContent, which pushes the current values into the subviews and asks for layout; a state
 * change takes the same path. layoutSubviews then insets the bounds to a content rectangle and
 * places image and title in it as one block. The title is measured from the label, so the label
 * must be refreshed before sizes are asked for.
 */
#include "platform/ui/Button.h"

#include <algorithm>
#include <cmath>

namespace ui {

Button::Button(ButtonType type, const Rect& frame) : Control(frame), type_(type) {
    imageView_ = ImageView::create();
    imageView_->setContentMode(ContentMode::Center);
    imageView_->setHidden(true);
    titleLabel_ = Label::create();
    titleLabel_->setFont(Font::systemFont(15));
    titleLabel_->setDefaultLineBreakMode(LineBreakMode::TruncateMiddle);
    titleLabel_->setHidden(true);
    addSubview(imageView_);
    addSubview(titleLabel_);
    // Runs last because it writes to both subviews, which must exist by then. It also shows or
    // hides them according to their content.
    refreshContent();
}

std::shared_ptr<Button> Button::create(ButtonType type, const Rect& frame) {
    return std::make_shared<Button>(type, frame);
}

// Tries the exact state, then Selected if the state combines it with others, then Normal. With
// values for Selected and Normal, a selected and disabled button gets the Selected one, while a
// merely disabled button gets Normal's. The result points into the table, so callers copy it
// before the table can change. Null means that none of these states has a value.
template <class T>
const T* Button::lookup(const PerState<T>& values, ControlState state) {
    if (auto it = values.find(state); it != values.end()) return &it->second;
    if (state != ControlState::Selected && contains(state, ControlState::Selected)) {
        if (auto it = values.find(ControlState::Selected); it != values.end()) return &it->second;
    }
    if (auto it = values.find(ControlState::Normal); it != values.end()) return &it->second;
    return nullptr;
}

namespace {
template <class Map, class T>
void store(Map& values, ControlState state, std::optional<T> value) {
    if (value) {
        values[state] = std::move(*value);
    } else {
        // Removing the entry, rather than keeping an empty one, lets lookup fall back to the other
        // states again.
        values.erase(state);
    }
}
} // namespace

void Button::setTitle(std::optional<std::string> title, ControlState state) {
    store(titles_, state, std::move(title));
    refreshContent();
}

// The answer includes the fallback, so a title returned for a state need not have been set for
// that state.
std::optional<std::string> Button::title(ControlState state) const {
    const std::string* t = lookup(titles_, state);
    return t ? std::optional<std::string>(*t) : std::nullopt;
}

void Button::setAttributedTitle(std::optional<AttributedString> title, ControlState state) {
    store(attributedTitles_, state, std::move(title));
    refreshContent();
}

std::optional<AttributedString> Button::attributedTitle(ControlState state) const {
    const AttributedString* t = lookup(attributedTitles_, state);
    return t ? std::optional<AttributedString>(*t) : std::nullopt;
}

void Button::setTitleColor(std::optional<Color> color, ControlState state) {
    store(titleColors_, state, color);
    refreshContent();
}

Color Button::titleColor(ControlState state) const {
    if (const Color* c = lookup(titleColors_, state)) return *c;
    // These defaults apply only when lookup finds no colour, not even one for Normal. A colour set
    // for Normal therefore also rules out the grey of a disabled button.
    if (type_ == ButtonType::Custom) return Color::white();
    if (contains(state, ControlState::Disabled)) return Color::fromWhite(0.5, 0.35);
    return tintColor();
}

void Button::setTitleShadowColor(std::optional<Color> color, ControlState state) {
    store(titleShadowColors_, state, color);
    refreshContent();
}

std::optional<Color> Button::titleShadowColor(ControlState state) const {
    const Color* c = lookup(titleShadowColors_, state);
    return c ? std::optional<Color>(*c) : std::nullopt;
}

void Button::setImage(std::shared_ptr<Image> image, ControlState state) {
    // A null image clears the state's entry. Stored as a null value it would be found by lookup
    // and hide the image set for Normal.
    store(images_, state, image ? std::optional(std::move(image)) : std::nullopt);
    refreshContent();
}

std::shared_ptr<Image> Button::image(ControlState state) const {
    const auto* i = lookup(images_, state);
    return i ? *i : nullptr;
}

void Button::setBackgroundImage(std::shared_ptr<Image> image, ControlState state) {
    store(backgroundImages_, state, image ? std::optional(std::move(image)) : std::nullopt);
    refreshContent();
}

std::shared_ptr<Image> Button::backgroundImage(ControlState state) const {
    const auto* i = lookup(backgroundImages_, state);
    return i ? *i : nullptr;
}

void Button::setContentEdgeInsets(const EdgeInsets& insets) {
    contentEdgeInsets_ = insets;
    setNeedsLayout();
}

void Button::setTitleEdgeInsets(const EdgeInsets& insets) {
    titleEdgeInsets_ = insets;
    setNeedsLayout();
}

void Button::setImageEdgeInsets(const EdgeInsets& insets) {
    imageEdgeInsets_ = insets;
    setNeedsLayout();
}

void Button::stateDidChange() { refreshContent(); }

void Button::refreshContent() {
    auto attributed = currentAttributedTitle();
    // An attributed title takes precedence over a plain one. The colour set below still matters
    // for it, since parts without a colour of their own use the label's.
    if (attributed) {
        titleLabel_->setAttributedText(attributed);
    } else {
        titleLabel_->setText(currentTitle().value_or(""));
    }
    titleLabel_->setTextColor(currentTitleColor());
    titleLabel_->setTextShadowColor(titleShadowColor(state()));
    // Depends on the text set above, so it must stay after both branches.
    titleLabel_->setHidden(titleLabel_->text().empty());
    auto image = currentImage();
    imageView_->setImage(image);
    imageView_->setHidden(!image);
    // New content may have another size, so the subviews need new frames as well as a redraw.
    setNeedsLayout();
    setNeedsDisplay();
}

// --- Layout

Size Button::titleSize() const {
    // An empty title must measure 0 in both directions, or it would add to the button's fitted
    // size and push the image off centre.
    if (titleLabel_->text().empty()) return {0, 0};
    return titleLabel_->sizeThatFits({0, 0});
}

Size Button::imageSize() const {
    // Uses the image's own size, not the image view's frame, which is a result of layout and may
    // already be shrunk.
    auto image = currentImage();
    return image ? image->size() : Size{0, 0};
}

Rect Button::backgroundRectForBounds(const Rect& bounds) const { return bounds; }

Rect Button::contentRectForBounds(const Rect& bounds) const { return bounds.insetBy(contentEdgeInsets_); }

namespace {

// Places content of `size` in `box` along one axis by alignment (0 start, 1 centre, 2 end, 3 fill).
double place(double start, double length, double size, int alignment) {
    switch (alignment) {
    case 1: return start + (length - size) / 2;
    case 2: return start + length - size;
    default: return start;
    }
}

// Turns the alignment into the axis-neutral code that place and shift share with the vertical
// direction; values not named here count as start.
int horizontal(ControlContentHorizontalAlignment a) {
    switch (a) {
    case ControlContentHorizontalAlignment::Center: return 1;
    case ControlContentHorizontalAlignment::Right: return 2;
    case ControlContentHorizontalAlignment::Fill: return 3;
    default: return 0;
    }
}

int vertical(ControlContentVerticalAlignment a) {
    switch (a) {
    case ControlContentVerticalAlignment::Center: return 1;
    case ControlContentVerticalAlignment::Bottom: return 2;
    case ControlContentVerticalAlignment::Fill: return 3;
    default: return 0;
    }
}

// How far edge insets move content: centred content moves by half the difference of opposite insets, content
// pinned to an edge by that edge's inset.
double shift(double leading, double trailing, int alignment) {
    switch (alignment) {
    // With a leading inset of 10 and a trailing one of 0, centred content moves by 5, while
    // content at the start moves by the full 10. Content at the start or filled ignores the
    // trailing inset.
    case 1: return (leading - trailing) / 2;
    case 2: return -trailing;
    default: return leading;
    }
}

} // namespace

namespace {
struct FittedSizes {
    Size image;
    Size title;
};

// The image is shrunk to the content; the title gets the width the image and its own insets leave (a longer
// title is truncated by the label).
FittedSizes fit(Size image, Size title, const Rect& content, const EdgeInsets& titleInsets) {
    FittedSizes f;
    double width = std::max(0.0, content.width()), height = std::max(0.0, content.height());
    f.image = {std::min(image.width, width), std::min(image.height, height)};
    // The image takes its width first. With content 100 wide, an image of 30 and title insets of 5
    // and 5, a title of 90 gets 60. Negative insets widen the room, and a negative room is raised
    // to 0 below.
    double room = width - f.image.width - titleInsets.left - titleInsets.right;
    f.title = {std::max(0.0, std::min(title.width, room)), std::min(title.height, height)};
    return f;
}
} // namespace

Rect Button::imageRectForContentRect(const Rect& content) const {
    FittedSizes f = fit(imageSize(), titleSize(), content, titleEdgeInsets_);
    // With no image to show, an empty rectangle in the middle of the content is returned.
    if (f.image.width <= 0 || f.image.height <= 0) return {content.midX(), content.midY(), 0, 0};
    int h = horizontal(contentHorizontalAlignment()), v = vertical(contentVerticalAlignment());
    // A filling image is stretched across only when there is no title beside it; otherwise it
    // keeps its fitted width.
    double width = h == 3 && f.title.width <= 0 ? content.width() : f.image.width;
    // Image and title are placed as one block with the image at its start. In content 200 wide
    // from 0, an image of 20 and a title of 80, centred, start the block at 50.
    double x = place(content.x(), content.width(), f.image.width + f.title.width, h);
    double height = v == 3 ? content.height() : f.image.height;
    double y = place(content.y(), content.height(), height, v);
    // The insets move the image after it is placed; they do not shrink it.
    return Rect{x, y, width, height}.offsetBy(shift(imageEdgeInsets_.left, imageEdgeInsets_.right, h),
                                              shift(imageEdgeInsets_.top, imageEdgeInsets_.bottom, v));
}

Rect Button::titleRectForContentRect(const Rect& content) const {
    // Must use the same fitted sizes as imageRectForContentRect, or the two halves of the block
    // would overlap or drift apart.
    FittedSizes f = fit(imageSize(), titleSize(), content, titleEdgeInsets_);
    if (titleLabel_->text().empty()) return {content.midX(), content.midY(), 0, 0};
    int h = horizontal(contentHorizontalAlignment()), v = vertical(contentVerticalAlignment());
    // The title follows the image directly: in a block that starts at 50 with an image of 20, it
    // begins at 70 before its insets move it.
    double x = place(content.x(), content.width(), f.image.width + f.title.width, h) + f.image.width;
    // When filling, the title takes the whole width the image leaves, even if its text is shorter.
    double width = h == 3 ? std::max(0.0, content.width() - f.image.width) : f.title.width;
    double height = v == 3 ? content.height() : f.title.height;
    double y = place(content.y(), content.height(), height, v);
    return Rect{x, y, width, height}.offsetBy(shift(titleEdgeInsets_.left, titleEdgeInsets_.right, h),
                                              shift(titleEdgeInsets_.top, titleEdgeInsets_.bottom, v));
}

void Button::layoutSubviews() {
    // Both frames come from this one rectangle, so the content insets act on image and title
    // alike.
    Rect content = contentRectForBounds(bounds());
    imageView_->setFrame(imageRectForContentRect(content));
    titleLabel_->setFrame(titleRectForContentRect(content));
}

// Ignores the offered size. An image 30 wide, a title of 60 and content insets of 10 on each side
// give a width of 110; the height follows the taller of the two. Title and image insets are not
// counted, so title insets of 5 and 5 cost the title 10 points in a button of exactly this size.
Size Button::sizeThatFits(Size) const {
    Size image = imageSize(), title = titleSize();
    return {image.width + title.width + contentEdgeInsets_.left + contentEdgeInsets_.right,
            std::max(image.height, title.height) + contentEdgeInsets_.top + contentEdgeInsets_.bottom};
}

Size Button::intrinsicContentSize() const { return sizeThatFits({}); }

// Reads the label, so it gives the title resolved at the last refresh, whether plain or
// attributed.
std::string Button::displayedText() const { return titleLabel_->text(); }

} // namespace ui
