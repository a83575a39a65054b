/*
 * Adds a centred play button to the picture bubble and divides the taps between the two. The
 * button's action raises the video event, while bubbleViewPressed drops points inside the button's
 * frame and hands the others to the picture bubble. Without that check, a tap on the button could
 * raise both events.
 */
#include "app/chat/EMChatVideoBubbleView.h"

#include "app/chat/UIResponderRouter.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/TapGestureRecognizer.h"

EMChatVideoBubbleView::EMChatVideoBubbleView() {
    videoPlayButton_ = ui::Button::create(ui::ButtonType::Custom, {0, 0, kPlayButtonSide, kPlayButtonSide});
    videoPlayButton_->setBackgroundImage(ui::Image::named("chat_video_play.png"));
    videoPlayButton_->setAccessibilityIdentifier("videoPlayButton");
    // Finds the bubble through the button's superview instead of capturing it, so the button must
    // stay a direct child of the bubble.
    videoPlayButton_->addAction(ui::ControlEvent::TouchUpInside, [](ui::Control& button) {
        if (auto bubble = std::dynamic_pointer_cast<EMChatVideoBubbleView>(button.superview())) {
            bubble->routeEventWithModel(kRouterEventChatCellVideoTapEventName);
        }
    });
    addSubview(videoPlayButton_);
    // The play button keeps its own taps: the bubble's tap lets the button have the touch and ignores taps on it.
    tapRecognizer()->setCancelsTouchesInView(false);
}

void EMChatVideoBubbleView::bubbleViewPressed(ui::TapGestureRecognizer& recognizer) {
    const ui::Point point = recognizer.locationInView(this);
    if (videoPlayButton_->frame().contains(point)) return;
    EMChatImageBubbleView::bubbleViewPressed(recognizer);
}

void EMChatVideoBubbleView::layoutSubviews() {
    EMChatImageBubbleView::layoutSubviews();
    const ui::Size size = bounds().size;
    // Centres the button: in a bubble 140 by 100 its origin is (70 - 25, 50 - 25) = (45, 25).
    videoPlayButton_->setFrame({size.width / 2 - kPlayButtonSide / 2, size.height / 2 - kPlayButtonSide / 2,
                                kPlayButtonSide, kPlayButtonSide});
    bringSubviewToFront(videoPlayButton_);
}
