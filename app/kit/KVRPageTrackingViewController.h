#pragma once

#include <optional>
#include <string>

#include "platform/ui/ViewController.h"

// The thin base of most screens: dismisses any keyboard when its view loads and reports page views.
// Subclasses call the base implementation first in viewDidLoad, viewWillAppear and viewWillDisappear.
class KVRPageTrackingViewController : public ui::ViewController {
public:
    // The page name reported to analytics; the class name when left unset.
    std::optional<std::string> pageTrackingID;

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
};
