#pragma once

#include <functional>
#include <string>

#include "app/kit/TTBaseViewController.h"

// The phone-binding screen, presented modally by the bound-phone gate. It calls LoginMannger exactly once when it
// closes: true after success (the new user already installed), false when the user goes back.
class KVRBindingPhoneNumVController : public TTBaseViewController {
public:
    std::string typeName() const override { return "KVRBindingPhoneNumVController"; }

    std::function<void(bool succeeded)> LoginMannger;
};
