/*
 * Holds the state of a scroll view's edge control, mirrors it in a label and runs the action when
 * refreshing begins. Subclasses supply the texts and decide when to call beginRefreshing.
 */
#include "platform/ui/ScrollEdgeControl.h"

#include "platform/ui/Font.h"
#include "platform/ui/Label.h"

namespace ui {

ScrollEdgeControl::ScrollEdgeControl(double height, std::function<void()> action)
    : View(Rect{0, 0, 320, height}), action_(std::move(action)) {}

// Separate from the constructor because textForState is pure virtual here: the subclass's version
// cannot be reached until the object is fully built.
void ScrollEdgeControl::installLabel() {
    label_ = Label::create(bounds());
    label_->setFont(Font::systemFont(13));
    label_->setTextColor(Color::fromRGB255(0x99, 0x99, 0x99));
    label_->setTextAlignment(TextAlignment::Center);
    label_->setText(textForState(state_));
    addSubview(label_);
}

void ScrollEdgeControl::placeAt(const Rect& frame) {
    setFrame(frame);
    if (label_) label_->setFrame(Rect{0, 0, frame.width(), frame.height()});
}

void ScrollEdgeControl::setState(RefreshState state) {
    state_ = state;
    if (label_) label_->setText(textForState(state));
}

const std::string& ScrollEdgeControl::stateText() const {
    static const std::string none;
    return label_ ? label_->text() : none;
}

void ScrollEdgeControl::beginRefreshing() {
    if (state_ == RefreshState::Refreshing) return;
    // The action may drop the last reference to this control. The state changes first, so a nested
    // beginRefreshing returns at once.
    auto keepAlive = shared_from_this();
    setState(RefreshState::Refreshing);
    if (action_) action_();
}

void ScrollEdgeControl::endRefreshing() {
    if (state_ == RefreshState::Refreshing) setState(RefreshState::Idle);
}

} // namespace ui
