#pragma once

#include "app/chat/EMChatBaseBubbleView.h"
#include "platform/base/Json.h"

namespace ui {
class Label;
}

// What the two order cards share, 244 points wide: the title and the order number at the top, a centre area the
// card fills, and the order time beside the status in red at the bottom. Fixed in size; taps do nothing.
class EMChatOrderCardBubbleView : public EMChatBaseBubbleView {
public:
    static constexpr double kWidth = 244;

    std::string typeName() const override { return "EMChatOrderCardBubbleView"; }

    const std::shared_ptr<ui::Label>& topLabel() const { return topLabel_; }
    const std::shared_ptr<ui::Label>& orderNumberLabel() const { return orderNumberLabel_; }
    const std::shared_ptr<ui::View>& centerView() const { return centerView_; }
    const std::shared_ptr<ui::Label>& timeLabel() const { return timeLabel_; }
    const std::shared_ptr<ui::Label>& statusLabel() const { return statusLabel_; }

    // The base behaviour, then the shared texts of the card; the subclass fills the centre from `card`.
    void setModel(std::shared_ptr<MessageModel> model) override;
    ui::Size sizeThatFits(ui::Size) const override { return bounds().size; }
    void bubbleViewPressed(ui::TapGestureRecognizer& recognizer) override;

protected:
    // A card of `height` whose centre area is `centreHeight` high and whose bottom row stands at `bottomRowY`.
    EMChatOrderCardBubbleView(double height, double centreHeight, double bottomRowY);
    // Fills the card's own parts; `card` is nullptr when the message carries none readable.
    virtual void showCard(const base::Json& ext, const base::Json* card) = 0;

private:
    std::shared_ptr<ui::Label> topLabel_;
    std::shared_ptr<ui::Label> orderNumberLabel_;
    std::shared_ptr<ui::View> centerView_;
    std::shared_ptr<ui::Label> timeLabel_;
    std::shared_ptr<ui::Label> statusLabel_;
};
