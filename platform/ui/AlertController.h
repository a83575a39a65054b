#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/ui/AlertAction.h"
#include "platform/ui/PresentedAlert.h"
#include "platform/ui/ViewController.h"

namespace ui {

enum class AlertControllerStyle { Alert, ActionSheet };

// The newer alert style: a controller presented modally, as an alert or an action sheet, with actions of default,
// cancel or destructive style. While presented it is listed by the application. A tapped action dismisses the
// alert (animated) and its handler runs when the dismissal completes.
class AlertController : public ViewController, public PresentedAlert {
public:
    AlertController(std::string title, std::string message, AlertControllerStyle style);
    static std::shared_ptr<AlertController> create(std::string title, std::string message,
                                                   AlertControllerStyle style = AlertControllerStyle::Alert);

    const std::string& message() const { return message_; }
    void setMessage(std::string message) { message_ = std::move(message); }
    AlertControllerStyle preferredStyle() const { return style_; }
    // At most one cancel action: a second one is ignored.
    void addAction(std::shared_ptr<AlertAction> action);
    const std::vector<std::shared_ptr<AlertAction>>& actions() const { return actions_; }

    void loadView() override;
    // Alerts and sheets show over the screen they cover.
    bool presentsOverCurrentContext() const override { return true; }
    void viewWillAppear(bool animated) override;
    void viewDidDisappear(bool animated) override;

    // PresentedAlert: buttons are the actions in the order they were added.
    std::string alertTitle() const override { return title(); }
    std::string alertMessage() const override { return message_; }
    std::vector<std::string> alertButtonTitles() const override;
    bool isActionSheet() const override { return style_ == AlertControllerStyle::ActionSheet; }
    bool tapAlertButton(std::size_t index) override;

private:
    std::string message_;
    AlertControllerStyle style_;
    std::vector<std::shared_ptr<AlertAction>> actions_;
    bool dismissing_ = false;
};

} // namespace ui
