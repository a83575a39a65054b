#include "app/api/ApiLog.h"

#include <array>
#include <iostream>
#include <mutex>

#include <nlohmann/json.hpp>

#include "platform/base/LoggedAddresses.h"
#include "platform/base/PhoneNumberMask.h"

namespace {

// Tokens, passwords, push tokens, the request signature, and every code a user types or redeems: the sign-in and
// binding code ("code", also WeChat's sign-in grant), the picture captcha's answer ("code_verificate"), invitation
// codes and voucher codes.
constexpr std::array<std::string_view, 14> kSecretKeys = {
    "access_token", "user_im_password", "secret_kvr",      "userIMPassword", "password",        "code",
    "verify_code",  "device_token",     "refresh_token",   "im_password",    "code_verificate", "code_invite",
    "invitation_code", "promotion_code"};
// Phone numbers: the member's (sign-in, binding), an address's, a traffic extraction's target number.
constexpr std::array<std::string_view, 4> kMobileKeys = {"mobile", "user_phone", "phone", "phone_nu"};
// People's names and delivery addresses.
constexpr std::array<std::string_view, 9> kPersonalKeys = {"real_name", "nick_name", "nickname", "user_name",
                                                           "from_user_name", "weixin_nickname", "address_detail",
                                                           "address", "pcd"};

template <std::size_t N>
bool apiLogListed(const std::array<std::string_view, N>& keys, std::string_view key) {
    for (auto listed : keys)
        if (key == listed) return true;
    return false;
}

std::mutex& sinkLock() {
    static std::mutex mutex;
    return mutex;
}

ApiLog::Sink& currentSink() {
    static ApiLog::Sink sink;
    return sink;
}

base::Json maskedValue(const base::Json& value) {
    if (value.is_string()) return "<masked " + std::to_string(value.get_ref<const std::string&>().size()) + ">";
    if (value.is_null()) return value;
    return "<masked>";
}

base::Json maskedMobileValue(const base::Json& value) {
    if (value.is_string()) return ApiLog::maskedMobile(value.get_ref<const std::string&>());
    if (value.is_number_integer() || value.is_number_unsigned()) return ApiLog::maskedMobile(value.dump());
    return maskedValue(value);
}

// Deep copy with the secrets masked; anything nested deeper than parseJson accepts is left out, so neither the
// copy nor the text written from it can recurse without bound.
base::Json maskedCopy(const base::Json& value, bool envelope, std::size_t depth = 0) {
    if (value.is_structured() && depth >= base::kMaxJsonDepth) return "<nested too deeply>";
    if (value.is_object()) {
        base::Json copy = base::Json::object();
        for (auto it = value.begin(); it != value.end(); ++it) {
            // The envelope's own status code is no secret; a "code" inside its data may be.
            const auto kind = envelope && depth == 0 && it.key() == "code" ? ApiLog::KeyKind::Plain
                                                                             : ApiLog::kindOfKey(it.key());
            // A key may be an address too.
            auto& masked = copy[base::loggedAddresses(it.key())];
            switch (kind) {
            case ApiLog::KeyKind::Secret:
            case ApiLog::KeyKind::Personal: masked = maskedValue(it.value()); break;
            case ApiLog::KeyKind::Mobile: masked = maskedMobileValue(it.value()); break;
            case ApiLog::KeyKind::Plain: masked = maskedCopy(it.value(), envelope, depth + 1); break;
            }
        }
        return copy;
    }
    if (value.is_array()) {
        base::Json copy = base::Json::array();
        for (const auto& element : value) copy.push_back(maskedCopy(element, envelope, depth + 1));
        return copy;
    }
    // Every address in a text keeps its scheme, host and path, as the system's own log lines show one; its user
    // info, query and fragment may carry a password, a token or a payment string.
    if (value.is_string()) return base::loggedAddresses(value.get_ref<const std::string&>());
    return value;
}

} // namespace

void ApiLog::write(std::string_view line) {
    // Whatever a line was made of (a request's address, an error's text), no address in it keeps its secrets.
    std::string logged = base::loggedAddresses(line);
    std::lock_guard guard(sinkLock());
    if (currentSink()) {
        currentSink()(std::move(logged));
    } else {
        std::clog << logged << '\n';
    }
}

void ApiLog::setSink(Sink sink) {
    std::lock_guard guard(sinkLock());
    currentSink() = std::move(sink);
}

ApiLog::KeyKind ApiLog::kindOfKey(std::string_view key) {
    if (apiLogListed(kSecretKeys, key)) return KeyKind::Secret;
    if (apiLogListed(kMobileKeys, key)) return KeyKind::Mobile;
    if (apiLogListed(kPersonalKeys, key)) return KeyKind::Personal;
    return KeyKind::Plain;
}

std::string ApiLog::maskedMobile(std::string_view number) {
    return base::maskedPhoneNumber(number).value_or("<masked " + std::to_string(number.size()) + ">");
}

base::Json ApiLog::masked(const base::Json& value, bool reply) { return maskedCopy(value, reply); }

std::string ApiLog::describeMasked(const base::Json& value, bool reply) {
    return base::writeJson(maskedCopy(value, reply));
}

std::string ApiLog::summary(const base::Json& parameters) { return truncated(describeMasked(parameters)); }

std::string ApiLog::replySummary(const base::Json& reply) { return truncated(describeMasked(reply, true)); }

std::string ApiLog::truncated(std::string text) {
    if (text.size() <= kMaxLoggedBytes) return text;
    const std::size_t total = text.size();
    std::size_t cut = kMaxLoggedBytes;
    // Back to the first byte of a UTF-8 sequence, so the line stays valid text.
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
    text.resize(cut);
    text += "… (" + std::to_string(total) + " bytes in all)";
    return text;
}
