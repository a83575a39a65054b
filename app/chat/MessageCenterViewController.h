#pragma once

#include "app/kit/TTBaseViewController.h"

// The message centre: logistics messages and chat conversations. Storyboard "Message", identifier
// "MessageCenterViewController".
class MessageCenterViewController : public TTBaseViewController {
public:
    static constexpr const char* kStoryboardName = "Message";
    static constexpr const char* kIdentifier = "MessageCenterViewController";
    static constexpr const char* kTitle = "消息中心";

    std::string typeName() const override { return "MessageCenterViewController"; }
    void viewDidLoad() override;
};
