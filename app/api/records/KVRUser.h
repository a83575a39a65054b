#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/base/Coder.h"
#include "platform/base/Json.h"

// The person using the app: an anonymous user that the server hands out for this device, or a signed-in member.
// The app delegate holds the current one and keeps it in a keyed archive between launches.
class KVRUser : public base::Codable {
public:
    // A user read from a reply object; anything but a dictionary gives an empty user.
    static std::shared_ptr<KVRUser> userWithDict(const base::Json& dict);

    void encode(base::Coder& coder) const override;
    void decode(const base::Coder& coder) override;

    std::int64_t userID = 0;
    std::optional<std::string> access_token; // sign-in token the HTTP client sends
    std::optional<std::string> nickName;
    std::optional<std::string> headImageUrl; // avatar URL
    std::optional<std::string> birthday; // yyyyMMdd as the decimal text of the number sent
    std::int64_t gender = 0;
    std::optional<std::string> device_id; // device id the server assigned
    std::optional<std::string> mobile;
    std::int64_t status = 0;
    std::int64_t type = 0;
    std::optional<std::string> userIMID; // chat account
    std::optional<std::string> userIMPassword; // chat password
    std::optional<std::string> weixin_unionid;
    std::optional<std::string> weixin_openid;
    bool isLogin = false; // signed-in member; set by whoever obtains the user, never by reading
};
