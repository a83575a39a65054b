#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/product/KVRPopupCardView.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/View.h"

// A two-button popup over the whole key window: a white card with an optional title and message, a line and one
// or two buttons (outlined left, red right, each with a small icon). Only the buttons close it.
class KVRAddAlertView : public KVRPopupCardView {
public:
    // Nothing unless a button title and a title or message are given.
    static std::shared_ptr<KVRAddAlertView> create(std::optional<std::string> title,
                                                   std::optional<std::string> message,
                                                   std::optional<std::string> leftButtonTitle,
                                                   std::optional<std::string> rightButtonTitle);
    KVRAddAlertView();
    std::string typeName() const override { return "KVRAddAlertView"; }

    void show();

    // Icon x inside a button for a screen height: 18 up to 568, 35 up to 667, 40 above.
    static double iconX(double screenHeight);

    const std::shared_ptr<ui::Label>& titleLabel() const { return titleLabel_; }
    const std::shared_ptr<ui::Label>& messageLabel() const { return messageLabel_; }
    const std::shared_ptr<ui::View>& lineView() const { return lineView_; }

private:
    void build();

    std::optional<std::string> title_, message_, leftButtonTitle_, rightButtonTitle_;
    std::shared_ptr<ui::Label> titleLabel_, messageLabel_;
    std::shared_ptr<ui::View> lineView_;
};
