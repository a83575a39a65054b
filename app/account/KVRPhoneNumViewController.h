#pragma once

#include <optional>
#include <string>

#include "app/kit/KVRPageTrackingViewController.h"

// The read-only modal screen showing the current member's bound number, masked. Main thread only.
class KVRPhoneNumViewController : public KVRPageTrackingViewController {
public:
    std::string typeName() const override { return "KVRPhoneNumViewController"; }

    void viewDidLoad() override;
    void addPhoneNumView();
    void backBtnPress();

    // The first three characters, "****", then the characters from the eighth on; a number of fewer than 8
    // characters (or none) is shown as it is, since there is nothing to hide behind the mask.
    static std::string maskedNumber(const std::optional<std::string>& mobile);
};
