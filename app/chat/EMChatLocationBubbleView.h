/*
 * Sets the fixed measures of the location bubble: its width follows the address, its height is
 * constant, so a row's height is known without a view or any text measuring.
 */
#pragma once

#include "app/chat/EMChatBaseBubbleView.h"

namespace ui {
class ImageView;
class Label;
}

// A location message: a map preview with the address written over its foot. A tap raises
// "kRouterEventLocationBubbleTapEventName".
class EMChatLocationBubbleView : public EMChatBaseBubbleView {
public:
    // Also the floor of the image's width, so a short or empty address still leaves room for the
    // map.
    static constexpr double kMinimumImageWidth = 95;
    // The box the address is measured in; its height equals the one layoutSubviews gives the
    // label.
    static constexpr ui::Size kMaxAddressSize{130, 25};
    static constexpr double kBubbleHeight = 111;

    EMChatLocationBubbleView();
    std::string typeName() const override { return "EMChatLocationBubbleView"; }

    const std::shared_ptr<ui::ImageView>& locationImageView() const { return locationImageView_; }
    const std::shared_ptr<ui::Label>& addressLabel() const { return addressLabel_; }

    void setModel(std::shared_ptr<MessageModel> model) override;
    ui::Size sizeThatFits(ui::Size size) const override;
    static double heightForBubbleWithObject(const MessageModel& model);
    void bubbleViewPressed(ui::TapGestureRecognizer& recognizer) override;
    void layoutSubviews() override;

private:
    std::shared_ptr<ui::ImageView> locationImageView_;
    std::shared_ptr<ui::Label> addressLabel_;
};
