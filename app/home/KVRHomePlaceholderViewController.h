#pragma once

#include <map>
#include <string>

#include "app/account/MinePlaceholderViewController.h"
#include "app/kit/KVRHomeRouteTarget.h"

// A titled, empty screen standing in for a screen the home feed opens before its own subsystem registers it; it
// keeps the values it was opened with.
class KVRHomePlaceholderViewController : public MinePlaceholderViewController, public KVRHomeRouteTarget {
public:
    KVRHomePlaceholderViewController(std::string title, std::string identifier)
        : MinePlaceholderViewController(std::move(title)), identifier_(std::move(identifier)) {}
    std::string typeName() const override { return "KVRHomePlaceholderViewController"; }

    void setHomeRouteValue(const std::string& setter, const std::string& value) override { values_[setter] = value; }
    const std::map<std::string, std::string>& routeValues() const { return values_; }
    // The storyboard identifier of the screen it stands in for.
    const std::string& identifier() const { return identifier_; }

private:
    std::string identifier_;
    std::map<std::string, std::string> values_;
};
