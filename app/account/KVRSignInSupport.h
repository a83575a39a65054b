#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/base/Json.h"

class KVRUser;

// What the sign-in and binding screens share: reading a sign-in reply, installing the new member, and the two
// services of subsystems above this one that a sign-in uses, reached through functions they register when the
// app's storyboards are set up (the chat sign-in and the traffic reward popup).
class KVRSignInSupport {
public:
    using ChatSignIn = std::function<void(const std::string& userIMID, const std::string& userIMPassword)>;
    // Shows the reward popup for `flowCount` MB and calls `dismissed` once when it closes.
    using FlowPopup = std::function<void(long long flowCount, std::function<void()> dismissed)>;

    // The user a sign-in (or binding) reply's data makes: only data that is an object holding a non-empty text
    // `access_token` (other than a lone blank, the rule the user restore uses) counts; nullptr otherwise.
    static std::shared_ptr<KVRUser> userFromReply(const std::shared_ptr<const base::Json>& data);

    // Marks the user signed in, installs it on the app delegate (which drops the previous member's files) and
    // signs it in to the chat service.
    static void installUser(const std::shared_ptr<KVRUser>& user);

    static void setChatSignIn(ChatSignIn signIn);
    static void setFlowPopup(FlowPopup popup);
    // Shows the popup; without a registered one, `dismissed` runs at once.
    static void showFlowPopup(long long flowCount, std::function<void()> dismissed);

    // The failure toasts of the facade calls.
    static constexpr const char* kNetworkErrorText = "网络异常，请检查网络后重试";
    static constexpr const char* kLoadFailedText = "加载失败，请稍后重试";
};
