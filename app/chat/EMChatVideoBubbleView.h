#pragma once

#include "app/chat/EMChatImageBubbleView.h"

namespace ui {
class Button;
}

// A video message: its thumbnail as a picture bubble with a play button in the middle. The button raises
// "kRouterEventChatCellVideoTapEventName"; the rest of the bubble acts as a picture bubble.
class EMChatVideoBubbleView : public EMChatImageBubbleView {
public:
    static constexpr double kPlayButtonSide = 50;

    EMChatVideoBubbleView();
    std::string typeName() const override { return "EMChatVideoBubbleView"; }

    const std::shared_ptr<ui::Button>& videoPlayButton() const { return videoPlayButton_; }

    void bubbleViewPressed(ui::TapGestureRecognizer& recognizer) override;
    void layoutSubviews() override;

private:
    std::shared_ptr<ui::Button> videoPlayButton_;
};
