#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <variant>

namespace sdk::wechat {

// Where a message goes in WeChat.
enum class Scene {
    Session = 0,  // a chat with a friend
    Timeline = 1, // Moments
    Favorite = 2,
};

// A request the app hands to WeChat with Api::sendReq. Requests are plain values; copies are independent.
struct BaseReq {
    virtual ~BaseReq() = default;
    virtual std::shared_ptr<BaseReq> clone() const = 0;

    std::string openID; // optional: the account the request is for
};

// Asks WeChat for an authorisation code (sign in with WeChat).
struct SendAuthReq final : BaseReq {
    std::shared_ptr<BaseReq> clone() const override { return std::make_shared<SendAuthReq>(*this); }

    std::string scope; // e.g. "snsapi_userinfo"; required
    std::string state; // handed back unchanged with the answer; at most 1 KB
};

// A WeChat Pay request built from the shop server's payment data.
struct PayReq final : BaseReq {
    std::shared_ptr<BaseReq> clone() const override { return std::make_shared<PayReq>(*this); }

    std::string partnerId;
    std::string prepayId;
    std::string package;
    std::string nonceStr;
    std::uint32_t timeStamp = 0; // seconds since 1970
    std::string sign;
};

// Media objects a message can carry.
struct WebpageObject {
    std::string webpageUrl; // required; at most 10 KB
};

struct ImageObject {
    std::string imageData; // encoded picture bytes (PNG or JPEG); required; at most 10 MB
};

struct MediaMessage {
    std::string title;        // at most 512 bytes
    std::string description;  // at most 1 KB
    std::string thumbData;    // encoded thumbnail bytes; at most 32 KB
    std::string mediaTagName; // at most 64 bytes
    std::variant<std::monostate, WebpageObject, ImageObject> mediaObject;
};

// Shares a text or a media message to a chat, Moments or favourites.
struct SendMessageToWXReq final : BaseReq {
    std::shared_ptr<BaseReq> clone() const override { return std::make_shared<SendMessageToWXReq>(*this); }

    bool bText = false;   // true: send `text`; false: send `message`
    std::string text;     // at most 10 KB
    MediaMessage message;
    Scene scene = Scene::Session;
};

} // namespace sdk::wechat
