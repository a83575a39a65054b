#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/PresentedAlert.h"
#include "platform/ui/View.h"

namespace ui {

class AlertView;
class Button;

// Told which button of an alert view was tapped; every method is optional. Held weakly.
class AlertViewDelegate {
public:
    virtual ~AlertViewDelegate() = default;
    virtual void clickedButtonAtIndex(AlertView& alertView, int buttonIndex) {
        (void)alertView;
        (void)buttonIndex;
    }
    virtual void willDismiss(AlertView& alertView, int buttonIndex) {
        (void)alertView;
        (void)buttonIndex;
    }
    virtual void didDismiss(AlertView& alertView, int buttonIndex) {
        (void)alertView;
        (void)buttonIndex;
    }
};

// The older alert style: a title, a message and buttons numbered in the order they were given, the cancel button
// first (index 0) when there is one. `show` puts it in the application's alert window, where it stays (kept alive
// by the application) until a button is tapped or it is dismissed in code.
class AlertView : public View, public PresentedAlert {
public:
    using ClickHandler = std::function<void(AlertView& alertView, int buttonIndex)>;

    static constexpr double kWidth = 270;
    static constexpr double kButtonHeight = 44;

    AlertView(std::string title, std::string message, std::weak_ptr<AlertViewDelegate> delegate = {},
              std::optional<std::string> cancelButtonTitle = std::nullopt,
              std::vector<std::string> otherButtonTitles = {});
    static std::shared_ptr<AlertView> create(std::string title, std::string message,
                                             std::weak_ptr<AlertViewDelegate> delegate = {},
                                             std::optional<std::string> cancelButtonTitle = std::nullopt,
                                             std::vector<std::string> otherButtonTitles = {});
    std::string typeName() const override { return "AlertView"; }

    const std::string& title() const { return title_; }
    void setTitle(std::string title) { title_ = std::move(title); }
    const std::string& message() const { return message_; }
    void setMessage(std::string message) { message_ = std::move(message); }
    void setDelegate(std::weak_ptr<AlertViewDelegate> delegate) { delegate_ = std::move(delegate); }
    // Called after the delegate's clickedButtonAtIndex.
    void setClickHandler(ClickHandler handler) { handler_ = std::move(handler); }

    // Returns the new button's index.
    int addButton(const std::string& title);
    int numberOfButtons() const { return static_cast<int>(buttons_.size()); }
    // Empty for an index out of range.
    std::string buttonTitle(int index) const;
    // -1 when there is no cancel button.
    int cancelButtonIndex() const { return cancelIndex_; }
    int firstOtherButtonIndex() const;

    void show();
    bool isVisible() const { return visible_; }
    // Removes the alert as if `buttonIndex` was tapped, without the click callbacks.
    void dismiss(int buttonIndex, bool animated);

    // PresentedAlert.
    std::string alertTitle() const override { return title_; }
    std::string alertMessage() const override { return message_; }
    std::vector<std::string> alertButtonTitles() const override { return buttons_; }
    bool tapAlertButton(std::size_t index) override;

private:
    void build();

    std::string title_;
    std::string message_;
    std::weak_ptr<AlertViewDelegate> delegate_;
    std::vector<std::string> buttons_;
    int cancelIndex_ = -1;
    ClickHandler handler_;
    bool visible_ = false;
    std::vector<std::shared_ptr<View>> parts_;
};

} // namespace ui
