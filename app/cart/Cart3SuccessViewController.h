#pragma once

#include <memory>
#include <string>

#include "app/kit/KVRPageTrackingViewController.h"
#include "app/kit/TTHiddenNavigationBar.h"

namespace ui {
class Button;
class Label;
} // namespace ui

// The payment success screen. Storyboard "Cart3.0", identifier "Cart3SuccessViewController". Pushed by the pay
// screen in its own presented stack, or presented alone by the checkout for an order with nothing to pay; either
// way its buttons end the presentation.
class Cart3SuccessViewController : public KVRPageTrackingViewController {
public:
    static constexpr const char* kStoryboardName = "Cart3.0";
    static constexpr const char* kIdentifier = "Cart3SuccessViewController";
    static constexpr std::size_t kHomeTabIndex = 0;

    std::string typeName() const override { return "Cart3SuccessViewController"; }
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;

    // Storyboard actions.
    void finishButtonClicked();
    void checkOrderListButtonClicked();
    void jumpToHomeButtonClicked();

    // Outlets.
    std::shared_ptr<ui::Label> orderStatusLabel;
    std::shared_ptr<ui::Label> deliveryStatusLabel;
    std::shared_ptr<ui::Button> checkListButton;
    std::shared_ptr<ui::Button> backHomeButton;
    std::shared_ptr<ui::Button> finishButton;

private:
    TTHiddenNavigationBar hiddenBar_;
};
