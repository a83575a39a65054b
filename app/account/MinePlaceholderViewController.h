#pragma once

#include <string>

#include "app/kit/TTBaseViewController.h"

// A titled, empty screen standing in for a screen of a subsystem not built yet, so a row of the user centre opens
// something instead of nothing. The subsystem's own registration replaces it.
class MinePlaceholderViewController : public TTBaseViewController {
public:
    explicit MinePlaceholderViewController(std::string title) : title_(std::move(title)) {}
    std::string typeName() const override { return "MinePlaceholderViewController"; }
    void viewDidLoad() override;

    // Registers the placeholder under the scene unless the storyboard already holds that scene.
    static void registerIfMissing(const std::string& storyboardName, const std::string& identifier,
                                  const std::string& title);

private:
    std::string title_;
};
