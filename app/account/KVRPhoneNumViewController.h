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

    // The first three characters, "****", then the characters from the eighth on (none for a number of seven); a
    // shorter number (or none) is shown as it is, since the mask has no place for it.
    static std::string maskedNumber(const std::optional<std::string>& mobile);
};
