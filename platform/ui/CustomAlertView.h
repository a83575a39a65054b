#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/ui/View.h"

namespace ui {

class Button;
class Label;

// A two-button alert drawn over the key window: a dimmed backdrop and a white box with a title, a text and one or
// two buttons along its bottom. Either button closes it and then calls its block. No left button gives one button
// across the whole width.
class CustomAlertView : public View {
public:
    using Block = std::function<void()>;
    static constexpr double kBoxWidth = 270;

    explicit CustomAlertView(const Rect& frame = {});
    std::string typeName() const override { return "CustomAlertView"; }

    static std::shared_ptr<CustomAlertView> create(const std::string& title, const std::string& message,
                                                   std::optional<std::string> leftButtonTitle,
                                                   const std::string& rightButtonTitle, Block leftBlock = {},
                                                   Block rightBlock = {});
    // Creates the alert and shows it on the key window; nullptr without a key window.
    static std::shared_ptr<CustomAlertView> show(const std::string& title, const std::string& message,
                                                 std::optional<std::string> leftButtonTitle,
                                                 const std::string& rightButtonTitle, Block leftBlock = {},
                                                 Block rightBlock = {});

    void showInView(const std::shared_ptr<View>& host);
    void dismiss();

    const std::shared_ptr<Label>& titleLabel() const { return titleLabel_; }
    const std::shared_ptr<Label>& messageLabel() const { return messageLabel_; }
    const std::shared_ptr<Button>& leftButton() const { return leftButton_; }
    const std::shared_ptr<Button>& rightButton() const { return rightButton_; }

    void layoutSubviews() override;

private:
    void tapped(bool left);

    std::shared_ptr<View> box_;
    std::shared_ptr<Label> titleLabel_;
    std::shared_ptr<Label> messageLabel_;
    std::shared_ptr<Button> leftButton_;
    std::shared_ptr<Button> rightButton_;
    std::shared_ptr<View> lines_;
    Block leftBlock_;
    Block rightBlock_;
};

} // namespace ui
