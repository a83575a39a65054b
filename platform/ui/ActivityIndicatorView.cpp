/*
 * Keeps a spinner's colour, size and visibility in step with its style and its animating flag.
 * Starting shows the view, and stopping hides it only while hidesWhenStopped_ is set.
 */
#include "platform/ui/ActivityIndicatorView.h"

namespace ui {

namespace {
Color defaultColor(ActivityIndicatorStyle style) {
    return style == ActivityIndicatorStyle::Gray ? Color::gray() : Color::white();
}
Size standardSize(ActivityIndicatorStyle style) {
    return style == ActivityIndicatorStyle::WhiteLarge ? Size{37, 37} : Size{20, 20};
}
} // namespace

ActivityIndicatorView::ActivityIndicatorView(ActivityIndicatorStyle style)
    : View(Rect{{0, 0}, standardSize(style)}), style_(style), color_(defaultColor(style)) {
    setUserInteractionEnabled(false);
    setHidden(true);
}

std::shared_ptr<ActivityIndicatorView> ActivityIndicatorView::create(ActivityIndicatorStyle style) {
    return std::make_shared<ActivityIndicatorView>(style);
}

// Replaces a colour given through setColor and leaves the frame alone: going from White to
// WhiteLarge keeps a 20-point frame, though sizeThatFits now answers 37.
void ActivityIndicatorView::setStyle(ActivityIndicatorStyle style) {
    style_ = style;
    color_ = defaultColor(style);
}

void ActivityIndicatorView::startAnimating() {
    animating_ = true;
    setHidden(false);
}

void ActivityIndicatorView::stopAnimating() {
    animating_ = false;
    if (hidesWhenStopped_) setHidden(true);
}

// Acts at once on a stopped spinner; on a running one the choice waits for stopAnimating.
void ActivityIndicatorView::setHidesWhenStopped(bool hides) {
    hidesWhenStopped_ = hides;
    if (!animating_) setHidden(hides);
}

Size ActivityIndicatorView::sizeThatFits(Size) const { return standardSize(style_); }

std::string ActivityIndicatorView::debugDescription() const {
    return View::debugDescription() + (animating_ ? " animating" : "");
}

} // namespace ui
