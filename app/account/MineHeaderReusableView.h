#pragma once

#include <memory>
#include <string>

#include "platform/base/Json.h"
#include "platform/ui/CollectionReusableView.h"

namespace ui {
class Button;
class Label;
} // namespace ui

// The user centre's header: avatar and name (or the sign-in prompt) over the four order-state buttons with their
// counters. The owner wires the buttons' actions.
class MineHeaderReusableView : public ui::CollectionReusableView {
public:
    static constexpr const char* kReuseIdentifier = "MineHeaderReusableView";
    static constexpr double kAvatarSize = 64;

    explicit MineHeaderReusableView(const ui::Rect& frame);
    static std::shared_ptr<MineHeaderReusableView> create(const ui::Rect& frame);
    std::string typeName() const override { return "MineHeaderReusableView"; }

    // Screen width × 134 ÷ 320 + 124.
    static double heightForWidth(double width);

    // The current user's name and avatar, or the sign-in prompt when nobody is signed in.
    void loadUserInfoView();
    // The four counters from the last order-count data (nothing: all hidden).
    void p_updateBadgeWithDict(const base::Json* badgeDict);

    void layoutSubviews() override;

    std::shared_ptr<ui::Button> userHeaderButton;
    std::shared_ptr<ui::Label> userNameLabel;
    std::shared_ptr<ui::Label> hintLabel;
    std::shared_ptr<ui::Button> userMaskButton;
    // The avatar's offset from the horizontal centre.
    double userHeaderCenterXConstraint = 0;
    std::shared_ptr<ui::Button> tipPaymentButton;
    std::shared_ptr<ui::Button> paymentButton;
    std::shared_ptr<ui::Button> receivingButton;
    std::shared_ptr<ui::Button> commentButton;
    std::shared_ptr<ui::Button> repairButton;
    std::shared_ptr<ui::Label> payNumberLabel;
    std::shared_ptr<ui::Label> receivingNumberLabel;
    std::shared_ptr<ui::Label> commentNumberLabel;
    std::shared_ptr<ui::Label> repairNumberLabel;

private:
    std::shared_ptr<ui::View> topView_;
    std::shared_ptr<ui::View> orderView_;
};
