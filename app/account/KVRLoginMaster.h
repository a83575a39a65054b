#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace ui {
class ViewController;
}

// The one entry through which a screen demands a signed-in user (the login gate) or a user with a bound mobile
// number (the bound-phone gate). Either the block runs at once, or the login or binding screen is presented
// modally from the given controller and the block runs when that screen closes. The value passed is the current
// user's isLogin at that moment, not the screen's outcome. Main thread only.
class KVRLoginMaster {
public:
    using Block = std::function<void(bool isLogin)>;
    // Must match in full (ICU): 130–139, 145, 147, 150–153, 155–159, 170, 176–178, 180–189, then 8 digits.
    static constexpr const char* kPhonePattern =
        "^((13[0-9])|(14[5,7])|(15[^(4,\\D)])|(17[0,6,7,8])|(18[0-9]))\\d{8}$";
    static constexpr const char* kMineLoadViewInfoNotification = "KVRMineLoadViewInfo";

    static void executionWithCurrentVC(const std::shared_ptr<ui::ViewController>& current, Block block);
    static void bingdingPhoneNumWithCurrentVC(const std::shared_ptr<ui::ViewController>& current, Block block);

    bool isLogin() const;
    bool isBingdingPhoneNum() const;
    static bool judgmentUserPhoneNum(const std::optional<std::string>& text);

private:
    static KVRLoginMaster& privateInstance();
};
