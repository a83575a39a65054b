#pragma once

#include <functional>
#include <string>

#include "app/kit/TTBaseViewController.h"

// The sign-in screen (mobile code or WeChat), presented modally by the login gate. It calls LoginMannger exactly once when it
// closes: true after success (the new user already installed), false when the user goes back.
class KVRLoginViewController : public TTBaseViewController {
public:
    std::string typeName() const override { return "KVRLoginViewController"; }

    std::function<void(bool succeeded)> LoginMannger;
};
