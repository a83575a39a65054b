#pragma once

#include <vector>

#include "app/chat/EMChatBaseBubbleView.h"

namespace ui {
class Image;
class ImageView;
class Label;
}

// A voice message: a speaker that animates while the voice plays, its length in seconds ("7'") and, on received
// voices not yet played, a red dot. A tap raises "kRouterEventAudioBubbleTapEventName".
class EMChatAudioBubbleView : public EMChatBaseBubbleView {
public:
    static constexpr ui::Size kBubbleSize{81, 41};
    static constexpr double kAnimationSide = 25;
    static constexpr ui::Size kTimeLabelSize{30, 15};
    static constexpr double kReadDotSide = 10;

    EMChatAudioBubbleView();
    std::string typeName() const override { return "EMChatAudioBubbleView"; }

    const std::shared_ptr<ui::ImageView>& animationImageView() const { return animationImageView_; }
    const std::shared_ptr<ui::Label>& timeLabel() const { return timeLabel_; }
    const std::shared_ptr<ui::View>& isReadView() const { return isReadView_; }

    void setModel(std::shared_ptr<MessageModel> model) override;
    ui::Size sizeThatFits(ui::Size size) const override;
    static double heightForBubbleWithObject(const MessageModel& model);
    void bubbleViewPressed(ui::TapGestureRecognizer& recognizer) override;
    void layoutSubviews() override;

    void startAudioAnimation();
    void stopAudioAnimation();

private:
    std::shared_ptr<ui::ImageView> animationImageView_;
    std::shared_ptr<ui::Label> timeLabel_;
    std::shared_ptr<ui::View> isReadView_;
    std::vector<std::shared_ptr<ui::Image>> senderAnimationImages_;
    std::vector<std::shared_ptr<ui::Image>> receiverAnimationImages_;
};
