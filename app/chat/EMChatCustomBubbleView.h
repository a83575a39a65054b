#pragma once

#include "app/chat/EMChatBaseBubbleView.h"

namespace ui {
class ImageView;
class Label;
}

// The product card ("track"): "我正在看", the product's picture, its shop and name, and its price in red. A fixed
// size; taps do nothing.
class EMChatCustomBubbleView : public EMChatBaseBubbleView {
public:
    static constexpr ui::Size kBubbleSize{214, 106};

    EMChatCustomBubbleView();
    std::string typeName() const override { return "EMChatCustomBubbleView"; }

    const std::shared_ptr<ui::Label>& topLabel() const { return topLabel_; }
    const std::shared_ptr<ui::ImageView>& productImageView() const { return imageView_; }
    const std::shared_ptr<ui::Label>& nameLabel() const { return nameLabel_; }
    const std::shared_ptr<ui::Label>& priceLabel() const { return priceLabel_; }

    void setModel(std::shared_ptr<MessageModel> model) override;
    ui::Size sizeThatFits(ui::Size size) const override;
    static double heightForBubbleWithObject(const MessageModel& model);
    void bubbleViewPressed(ui::TapGestureRecognizer& recognizer) override;
    void layoutSubviews() override;

private:
    std::shared_ptr<ui::Label> topLabel_;
    std::shared_ptr<ui::ImageView> imageView_;
    std::shared_ptr<ui::Label> nameLabel_;
    std::shared_ptr<ui::Label> priceLabel_;
};
