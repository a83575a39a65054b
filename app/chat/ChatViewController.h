#pragma once

#include <string>

#include "app/kit/TTBaseViewController.h"

// The one-to-one chat screen with a chatter (a merchant or the shop's service account).
class ChatViewController : public TTBaseViewController {
public:
    explicit ChatViewController(std::string chatter) : chatter_(std::move(chatter)) {}
    std::string typeName() const override { return "ChatViewController"; }

    const std::string& chatter() const { return chatter_; }

    void viewDidLoad() override;

private:
    std::string chatter_;
};
