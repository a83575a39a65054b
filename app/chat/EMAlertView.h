#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/AlertView.h"

// A system alert that reports the tapped button to a block instead of a delegate (it is its own delegate). Button
// indexes follow the order the buttons were added: the cancel button first (index 0, the alert's cancel index)
// when there is one, then the other titles in order. The block lives as long as the alert.
class EMAlertView : public ui::AlertView, public ui::AlertViewDelegate {
public:
    using CompletionBlock = std::function<void(int buttonIndex, EMAlertView& alertView)>;

    EMAlertView(const std::string& title, const std::string& message, CompletionBlock completion,
                const std::optional<std::string>& cancelButtonTitle, const std::vector<std::string>& otherButtonTitles);
    std::string typeName() const override { return "EMAlertView"; }

    // The alert, shown; nothing (and nothing shown) when there is neither a cancel title nor another title.
    static std::shared_ptr<EMAlertView> showAlertWithTitle(const std::string& title, const std::string& message,
                                                           CompletionBlock completion,
                                                           const std::optional<std::string>& cancelButtonTitle,
                                                           const std::vector<std::string>& otherButtonTitles = {});
    // The alert, not yet shown.
    static std::shared_ptr<EMAlertView> initWithTitle(const std::string& title, const std::string& message,
                                                      CompletionBlock completion,
                                                      const std::optional<std::string>& cancelButtonTitle,
                                                      const std::vector<std::string>& otherButtonTitles = {});

    void clickedButtonAtIndex(ui::AlertView& alertView, int buttonIndex) override;

private:
    CompletionBlock blockCallback_;
};
