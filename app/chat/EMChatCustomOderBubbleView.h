#pragma once

#include "app/chat/EMChatOrderCardBubbleView.h"

namespace ui {
class ImageView;
}

// The order card with a picture (a one-item order or an after-sales request): the item's picture, name and price
// in its centre.
class EMChatCustomOderBubbleView : public EMChatOrderCardBubbleView {
public:
    static constexpr ui::Size kBubbleSize{kWidth, 146};
    // The row is planned for more than the bubble's own height.
    static constexpr double kPlannedHeight = 162;

    EMChatCustomOderBubbleView();
    std::string typeName() const override { return "EMChatCustomOderBubbleView"; }

    const std::shared_ptr<ui::ImageView>& productImageView() const { return imageView_; }
    const std::shared_ptr<ui::Label>& nameLabel() const { return nameLabel_; }
    const std::shared_ptr<ui::Label>& priceLabel() const { return priceLabel_; }

    static double heightForBubbleWithObject(const MessageModel& model);

protected:
    void showCard(const base::Json& ext, const base::Json* card) override;

private:
    std::shared_ptr<ui::ImageView> imageView_;
    std::shared_ptr<ui::Label> nameLabel_;
    std::shared_ptr<ui::Label> priceLabel_;
};
