#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/AlertView.h"

// A system alert that reports the tapped button to a block instead of a delegate.
class EMAlertView {
public:
    using CompletionBlock = std::function<void(int buttonIndex, ui::AlertView& alertView)>;

    // Shows an alert with the cancel button (index 0 when given) and the other buttons in order, and calls
    // `completion` with the tapped index. With neither a cancel title nor a first other title the alert is shown
    // without buttons. Returns the alert.
    static std::shared_ptr<ui::AlertView> showAlertWithTitle(const std::string& title, const std::string& message,
                                                             CompletionBlock completion,
                                                             const std::optional<std::string>& cancelButtonTitle,
                                                             const std::vector<std::string>& otherButtonTitles = {});
};
