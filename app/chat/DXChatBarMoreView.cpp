/*
 * Lays out a row of three picture buttons and passes their taps to a delegate. The constructor
 * places them once from the given width; makeButton ties each button to a member function, which
 * locks the weak delegate and calls it with this panel as the argument. If the delegate is gone,
 * the tap has no effect.
 */
#include "app/chat/DXChatBarMoreView.h"

#include "platform/ui/Button.h"
#include "platform/ui/Image.h"

// Type 1 fixes the height at kHeight and keeps the rest of the frame; any other type takes the
// frame as given.
DXChatBarMoreView::DXChatBarMoreView(const ui::Rect& frame, int type)
    : ui::View(type == 1 ? ui::Rect{frame.x(), frame.y(), frame.width(), kHeight} : frame) {
    setBackgroundColor(ui::Color::clear());
    // Four columns of 50 points with equal gaps; the fourth stays empty.
    const double gap = (frame.width() - 4 * kButtonSide) / 5;
    // At a width of 320 the gap is (320 - 4 * 50) / 5 = 24, which puts the buttons at x = 24, 98
    // and 172. Below a width of 200 the gap turns negative and the buttons overlap.
    photoButton_ = makeButton(gap, "chatBar_colorMore_photo", "chatBar_colorMore_photoSelected", "photoButton",
                              &DXChatBarMoreView::photoAction);
    locationButton_ = makeButton(2 * gap + kButtonSide, "chatBar_colorMore_location",
                                 "chatBar_colorMore_locationSelected", "locationButton",
                                 &DXChatBarMoreView::locationAction);
    takePicButton_ = makeButton(3 * gap + 2 * kButtonSide, "chatBar_colorMore_camera",
                                "chatBar_colorMore_cameraSelected", "takePicButton", &DXChatBarMoreView::takePicAction);
}

std::shared_ptr<DXChatBarMoreView> DXChatBarMoreView::initWithFrame(const ui::Rect& frame, int type) {
    return std::make_shared<DXChatBarMoreView>(frame, type);
}

std::shared_ptr<ui::Button> DXChatBarMoreView::makeButton(double x, const char* image, const char* highlighted,
                                                          const char* name, void (DXChatBarMoreView::*action)()) {
    auto button = ui::Button::create(ui::ButtonType::Custom, {x, kButtonTop, kButtonSide, kButtonSide});
    button->setImage(ui::Image::named(image));
    button->setImage(ui::Image::named(highlighted), ui::ControlState::Highlighted);
    button->setAccessibilityIdentifier(name);
    // The panel owns its buttons, so the action may hold the panel by its address.
    button->addAction(ui::ControlEvent::TouchUpInside, [this, action](ui::Control&) { (this->*action)(); });
    addSubview(button);
    return button;
}

// Locking yields a strong pointer that keeps the delegate alive until the call returns.
void DXChatBarMoreView::photoAction() {
    if (auto delegate = delegate_.lock()) delegate->moreViewPhotoAction(*this);
}

void DXChatBarMoreView::locationAction() {
    if (auto delegate = delegate_.lock()) delegate->moreViewLocationAction(*this);
}

void DXChatBarMoreView::takePicAction() {
    if (auto delegate = delegate_.lock()) delegate->moreViewTakePicAction(*this);
}

void DXChatBarMoreView::takeAudioCallAction() {
    if (auto delegate = delegate_.lock()) delegate->moreViewAudioCallAction(*this);
}

void DXChatBarMoreView::takeVideoCallAction() {
    if (auto delegate = delegate_.lock()) delegate->moreViewVideoCallAction(*this);
}
