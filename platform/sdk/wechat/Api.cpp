/*
 * Checks outgoing requests before handing them to the simulated WeChat, and turns its answer URLs
 * back into typed responses. The registered app id is the only state kept here and ties both
 * directions together: sendReq passes it on as the scheme of the answer, and handleOpenURL accepts
 * only URLs with that scheme. A registerApp call must therefore succeed before either can return
 * true. All three record their outcome in the event log, refusals included.
 */
#include "platform/sdk/wechat/Api.h"

#include <cctype>
#include <nlohmann/json.hpp>

#include "platform/sdk/CallbackUrl.h"
#include "platform/sdk/EventLog.h"
#include "platform/sdk/wechat/Partner.h"

namespace sdk::wechat {

namespace {

// WeChat's own limits on what a request may carry.
constexpr std::size_t kMaxStateBytes = 1024;
constexpr std::size_t kMaxTextBytes = 10 * 1024;
constexpr std::size_t kMaxTitleBytes = 512;
constexpr std::size_t kMaxDescriptionBytes = 1024;
constexpr std::size_t kMaxThumbBytes = 32 * 1024;
constexpr std::size_t kMaxTagBytes = 64;
constexpr std::size_t kMaxWebpageUrlBytes = 10 * 1024;
constexpr std::size_t kMaxImageBytes = 10 * 1024 * 1024;

// An empty id means nothing is registered. Callers get the stored string itself, so registration
// and reset write through this reference.
std::string& appId() {
    static std::string id;
    return id;
}

bool isValidScheme(const std::string& text) {
    // The casts matter: passing a negative char, such as a UTF-8 byte above 127, to the ctype
    // functions is undefined. The empty check must come before text[0] is read.
    if (text.empty() || text.size() > 64 || !std::isalpha(static_cast<unsigned char>(text[0]))) return false;
    for (char c : text) {
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '+' && c != '-' && c != '.') return false;
    }
    return true;
}

// URL schemes ignore case, so handleOpenURL compares the parsed scheme with the id in lower case:
// "wxAB" is matched as "wxab".
std::string lowercase(std::string text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

void record(EventLog::Name operation, base::Json arguments) {
    EventLog::shared().record("wechat", operation, std::move(arguments));
}

// The request as the event log shows it: every field, binary data by size only.
base::Json describe(const BaseReq& req) {
    if (const auto* auth = dynamic_cast<const SendAuthReq*>(&req)) {
        return {{"type", "SendAuthReq"}, {"scope", auth->scope}, {"state", auth->state}, {"openID", auth->openID}};
    }
    if (const auto* pay = dynamic_cast<const PayReq*>(&req)) {
        return {{"type", "PayReq"},         {"partnerId", pay->partnerId}, {"prepayId", pay->prepayId},
                {"package", pay->package},  {"nonceStr", pay->nonceStr},   {"timeStamp", pay->timeStamp},
                {"sign", pay->sign}};
    }
    if (const auto* send = dynamic_cast<const SendMessageToWXReq*>(&req)) {
        base::Json json = {{"type", "SendMessageToWXReq"}, {"bText", send->bText},
                           {"scene", static_cast<int>(send->scene)}};
        if (send->bText) {
            json["text"] = send->text;
            return json;
        }
        // Reached only when bText is false, so the log entry of a text message has no media keys
        // even if `message` was filled in.
        const MediaMessage& message = send->message;
        json["title"] = message.title;
        json["description"] = message.description;
        json["thumbDataLength"] = message.thumbData.size();
        json["mediaTagName"] = message.mediaTagName;
        if (const auto* page = std::get_if<WebpageObject>(&message.mediaObject)) {
            json["mediaObject"] = {{"type", "webpage"}, {"webpageUrl", page->webpageUrl}};
        } else if (const auto* image = std::get_if<ImageObject>(&message.mediaObject)) {
            json["mediaObject"] = {{"type", "image"}, {"imageDataLength", image->imageData.size()}};
        } else {
            json["mediaObject"] = nullptr;
        }
        return json;
    }
    return {{"type", "unknown"}};
}

// Why WeChat would refuse the request, or empty when it is acceptable.
std::string problemWith(const BaseReq& req) {
    // The first problem found is the one reported. Limits are inclusive and count bytes, not
    // characters: a title of 170 three-byte Chinese characters (510 bytes) passes, while 171 (513
    // bytes) is refused.
    if (const auto* auth = dynamic_cast<const SendAuthReq*>(&req)) {
        if (auth->scope.empty()) return "missing scope";
        if (auth->state.size() > kMaxStateBytes) return "state too long";
        return {};
    }
    // Payments are not checked here. One with an empty prepayId or sign is still sent, and its
    // refusal arrives later as an answer with ErrCode::Common.
    if (dynamic_cast<const PayReq*>(&req)) return {};
    if (const auto* send = dynamic_cast<const SendMessageToWXReq*>(&req)) {
        if (send->bText) {
            if (send->text.empty()) return "empty text";
            return send->text.size() > kMaxTextBytes ? "text too long" : "";
        }
        const MediaMessage& message = send->message;
        if (message.title.size() > kMaxTitleBytes) return "title too long";
        if (message.description.size() > kMaxDescriptionBytes) return "description too long";
        if (message.thumbData.size() > kMaxThumbBytes) return "thumbnail too large";
        if (message.mediaTagName.size() > kMaxTagBytes) return "media tag too long";
        if (const auto* page = std::get_if<WebpageObject>(&message.mediaObject)) {
            if (page->webpageUrl.empty()) return "missing web page URL";
            return page->webpageUrl.size() > kMaxWebpageUrlBytes ? "web page URL too long" : "";
        }
        if (const auto* image = std::get_if<ImageObject>(&message.mediaObject)) {
            if (image->imageData.empty()) return "missing image data";
            return image->imageData.size() > kMaxImageBytes ? "image too large" : "";
        }
        return "missing media object";
    }
    return "unknown request";
}

int retOf(const CallbackUrl& url, int missing) {
    const auto ret = url.queryValue("ret");
    // Eleven characters is the length of "-2147483648", the longest plain 32-bit value.
    if (!ret || ret->empty() || ret->size() > 11) return missing;
    try {
        std::size_t used = 0;
        const int value = std::stoi(*ret, &used);
        // std::stoi stops at the first character it cannot use, so "12abc" gives 12 with `used` 2;
        // comparing with the full length of 5 rejects it.
        return used == ret->size() ? value : missing;
    } catch (...) { // not a number, or out of range
        return missing;
    }
}

} // namespace

bool Api::registerApp(const std::string& id) {
    const bool valid = isValidScheme(id);
    record("registerApp", {{"appId", id}, {"accepted", valid}});
    // A rejected id leaves an earlier registration in force.
    if (valid) appId() = id;
    return valid;
}

const std::string& Api::registeredAppId() {
    return appId();
}

bool Api::isWXAppInstalled() {
    return Partner::shared().isInstalled();
}

bool Api::isWXAppSupportApi() {
    return Partner::shared().isInstalled() && Partner::shared().supportsApi();
}

bool Api::sendReq(const BaseReq& req) {
    std::string refusal;
    // The checks run in order and the first failure becomes the logged reason, so the request's
    // content is examined only once WeChat could take it.
    if (appId().empty()) {
        refusal = "no app id registered";
    } else if (!isWXAppInstalled()) {
        refusal = "WeChat not installed";
    } else if (!isWXAppSupportApi()) {
        refusal = "WeChat does not support the interface";
    } else {
        refusal = problemWith(req);
    }
    base::Json arguments = {{"request", describe(req)}, {"sent", refusal.empty()}};
    if (!refusal.empty()) arguments["refusal"] = refusal;
    record("sendReq", std::move(arguments));
    if (!refusal.empty()) return false;
    // True means handed over, not approved by the user. Partner keeps its own clone, so the caller
    // may discard `req` afterwards.
    Partner::shared().receive(req, appId());
    return true;
}

bool Api::handleOpenURL(const std::string& text, ApiDelegate* delegate) {
    const auto url = CallbackUrl::parse(text);
    const bool ours = url && !appId().empty() && url->scheme == lowercase(appId());
    std::unique_ptr<BaseResp> response;
    if (ours && url->host == "oauth") {
        auto auth = std::make_unique<SendAuthResp>();
        auth->code = url->queryValue("code").value_or("");
        auth->state = url->queryValue("state").value_or("");
        // An answer without "ret" is a success exactly when it carries a code.
        auth->errCode = retOf(*url, auth->code.empty() ? ErrCode::Common : ErrCode::Success);
        // A failed answer must not deliver a usable code: "code=abc&ret=-2" reaches the delegate
        // with errCode -2 and an empty code.
        if (auth->errCode != ErrCode::Success) auth->code.clear();
        response = std::move(auth);
    } else if (ours && url->host == "pay") {
        auto pay = std::make_unique<PayResp>();
        pay->returnKey = url->queryValue("returnKey").value_or("");
        // Nothing else in a payment answer shows success, so a missing or unreadable "ret" counts
        // as a failure.
        pay->errCode = retOf(*url, ErrCode::Common);
        response = std::move(pay);
    } else if (ours && url->host == "message") {
        auto message = std::make_unique<SendMessageToWXResp>();
        message->errCode = retOf(*url, ErrCode::Common);
        response = std::move(message);
    }
    base::Json arguments = {{"url", text}, {"handled", response != nullptr}};
    if (response) arguments["errCode"] = response->errCode;
    record("handleOpenURL", std::move(arguments));
    if (!response) return false;
    // The response is destroyed when this function returns, so a delegate must copy what it wants
    // to keep. Without a delegate the URL still counts as handled.
    if (delegate) delegate->onResp(*response);
    return true;
}

void Api::resetForTesting() {
    appId().clear();
    // Partner's reset also disarms answers still pending, so none arrives for the id just cleared.
    Partner::shared().resetForTesting();
}

} // namespace sdk::wechat
