#pragma once

#include "app/chat/EMChatBaseBubbleView.h"

namespace ui {
class ImageView;
}

// A picture message: the picture scaled to 120 points on its longer side inside the bubble. A tap raises
// "kRouterEventImageBubbleTapEventName".
class EMChatImageBubbleView : public EMChatBaseBubbleView {
public:
    static constexpr double kMaxImageSide = 120;

    EMChatImageBubbleView();
    std::string typeName() const override { return "EMChatImageBubbleView"; }

    const std::shared_ptr<ui::ImageView>& imageView() const { return imageView_; }

    // Own messages show the model's `image`, received ones its `thumbnailImage`, then `image`, then the picture
    // "imageDownloadFail.png".
    void setModel(std::shared_ptr<MessageModel> model) override;
    ui::Size sizeThatFits(ui::Size size) const override;
    static double heightForBubbleWithObject(const MessageModel& model);
    void bubbleViewPressed(ui::TapGestureRecognizer& recognizer) override;
    void layoutSubviews() override;

    // The bubble of a picture of `size` (a side of 0 counts as a 120-point square).
    static ui::Size bubbleSizeForPicture(ui::Size size);

private:
    std::shared_ptr<ui::ImageView> imageView_;
};
