#pragma once

#include <string>

namespace sdk::wechat {

// Error codes WeChat answers with.
namespace ErrCode {
inline constexpr int Success = 0;
inline constexpr int Common = -1;     // failed
inline constexpr int UserCancel = -2; // the user went back without finishing
inline constexpr int SentFail = -3;
inline constexpr int AuthDeny = -4;
inline constexpr int Unsupport = -5;
} // namespace ErrCode

// WeChat's answer to a request, decoded from the URL WeChat reopens the app with (see Api::handleOpenURL).
// Receivers tell the kinds apart with dynamic_cast.
struct BaseResp {
    virtual ~BaseResp() = default;

    int errCode = ErrCode::Success;
    std::string errStr;
};

struct SendAuthResp final : BaseResp {
    std::string code;  // the authorisation code; empty unless errCode is Success
    std::string state; // the request's state, unchanged
    std::string lang;
    std::string country;
};

struct PayResp final : BaseResp {
    std::string returnKey;
};

struct SendMessageToWXResp final : BaseResp {
    std::string lang;
    std::string country;
};

} // namespace sdk::wechat
