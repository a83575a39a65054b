#pragma once

#include <memory>
#include <string>

#include "app/mall/FilterViewController.h"

namespace ui {
class NavigationController;
}

// The mall's filter panel: the same 22 options as the home panel, sliding in from the right over a still picture
// of the mall so that a 30-point strip of it stays visible. Confirming posts the five codes as
// "kPostFilterMallResult" and slides the panel out; back slides it out without posting. Storyboard "Filter",
// identifier "FilterMallViewController"; pushed without animation.
class FilterMallViewController : public FilterViewController {
public:
    static constexpr const char* kIdentifier = "FilterMallViewController";
    static constexpr const char* kPostFilterMallResultNotification = "kPostFilterMallResult";
    static constexpr double kSlideSeconds = 0.3;
    // The panel's resting distance from the left edge.
    static constexpr double kRestingLeft = 30;

    std::string typeName() const override { return "FilterMallViewController"; }

    // The screen the result is meant for: the notification carries it as its object, so another mall on another
    // stack ignores it. Held weakly.
    void setOwner(const std::shared_ptr<const void>& owner) { owner_ = owner; }

    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;

    void sureButton() override;
    void backButtonClicked() override;

    // The constant of the panel's left constraint: its distance from the left edge of the screen.
    double leftLayoutConstraint() const { return leftConstant_; }
    // Whether the slide-out has begun; the panel ignores every tap from then on.
    bool isDismissing() const { return dismissing_; }

    // The five codes read back from a "kPostFilterMallResult" user info; entries that are missing or of another
    // kind give 0.
    static FilterCodes codesOfNotification(const base::Notification& notification);

protected:
    ui::Rect panelFrame() override;
    bool acceptsTaps() const override { return !dismissing_; }

private:
    void p_show();
    void p_dismiss();
    void p_setLeft(double constant);

    std::weak_ptr<const void> owner_;
    double leftConstant_ = 0;
    bool dismissing_ = false;
};
