/*
 * Signs requests to the app's server and sends them as forms or multipart uploads. Parameters pass
 * through commonParameters, which adds the user, device and platform fields, then signedForm,
 * which turns them into text and appends the signature; the common fields must therefore be in
 * place before signing. The request methods differ in the token rule they apply. Replies and
 * failures are logged before the caller's block runs, and a request whose values cannot be signed
 * fails through that same block without reaching the network.
 */
#include "app/api/APIClient.h"

#include <cmath>
#include <cstdlib>

#include <nlohmann/json.hpp>

#include "app/api/ApiLog.h"
#include "app/api/records/KVRUser.h"
#include "app/kit/AppDelegate.h"
#include "app/kit/UIDeviceExtensions.h"
#include "platform/base/Crypto.h"
#include "platform/base/DeviceIdentifiers.h"
#include "platform/base/RunLoop.h"
#include "platform/base/ValueReading.h"

namespace {

constexpr const char* kAccessToken = "access_token";
constexpr const char* kDeviceId = "device_id";
constexpr const char* kPlatformName = "platform_name";
constexpr const char* kSignature = "secret_kvr";

// A slot rather than a static client, so that resetForTesting can empty it and the next
// sharedClient call builds a new one.
std::unique_ptr<APIClient>& sharedSlot() {
    static std::unique_ptr<APIClient> client;
    return client;
}

std::shared_ptr<KVRUser> currentUser() {
    auto delegate = AppDelegate::appDelegate();
    return delegate ? delegate->user() : nullptr;
}

// A missing value leaves the name out, so a user without a token sends no `access_token` at all.
void setOrRemove(base::Json& parameters, const char* key, const std::optional<std::string>& value) {
    if (value) {
        parameters[key] = *value;
    } else {
        parameters.erase(key);
    }
}

} // namespace

APIClient::APIClient(std::string baseUrl) : net::HttpClient(std::move(baseUrl)) {}

APIClient& APIClient::sharedClient() {
    auto& client = sharedSlot();
    // The base address and the deadline are read from the environment at creation, so later
    // changes to the variables do not reach an existing client.
    if (!client) {
        client = std::make_unique<APIClient>(defaultBaseUrl());
        client->setDeadline(defaultDeadline());
    }
    return *client;
}

// References handed out by sharedClient before this call dangle after it.
void APIClient::resetForTesting() { sharedSlot().reset(); }

std::string APIClient::defaultBaseUrl() {
    const char* overridden = std::getenv("KELVORA_API_BASE_URL");
    // An empty variable counts as unset, which keeps the base address from becoming empty.
    if (overridden != nullptr && *overridden != '\0') return overridden;
    return KELVORA_API_BASE_URL_DEFAULT;
}

double APIClient::defaultDeadline() {
    const char* overridden = std::getenv("KELVORA_REQUEST_DEADLINE");
    if (overridden != nullptr) {
        const double seconds = base::doubleValue(std::string_view(overridden));
        // Zero, negative, infinite and NaN values fall back to the built-in deadline.
        if (std::isfinite(seconds) && seconds > 0) return seconds;
    }
    return kDefaultDeadlineSeconds;
}

std::string APIClient::platformName() { return "apple_" + base::DeviceIdentifiers::advertisingIdentifier(); }

std::optional<std::string> APIClient::AES256EncryptWithKey(std::string_view text, std::string_view key) {
    auto cipher = base::crypto::aes256EcbEncrypt(text, key);
    if (!cipher) return std::nullopt;
    // The cipher text is raw bytes, so it is written as uppercase hex, two characters a byte, to
    // travel as a form field.
    return hexString(*cipher);
}

std::string APIClient::hexString(std::string_view bytes) { return base::crypto::hexUpper(bytes); }

// Used both for the signed text and for the form fields, so what is signed is what is sent. True
// becomes "1" and false "0", arrays and objects become JSON text, and nothing means that the value
// cannot be signed.
std::optional<std::string> APIClient::parameterText(const base::Json& value) {
    switch (value.type()) {
    case base::Json::value_t::string:
        return value.get_ref<const std::string&>();
    case base::Json::value_t::boolean:
        return value.get<bool>() ? "1" : "0";
    case base::Json::value_t::number_integer:
    case base::Json::value_t::number_unsigned:
        return base::describe(value);
    case base::Json::value_t::number_float:
        if (!std::isfinite(value.get<double>())) return std::nullopt;
        return base::describe(value);
    case base::Json::value_t::array:
    case base::Json::value_t::object:
        return base::writeJson(value);
    case base::Json::value_t::null:
    case base::Json::value_t::binary:
    case base::Json::value_t::discarded:
        break;
    }
    return std::nullopt;
}

// Joins the parameters as name=value pairs with & between them. {"page_size": "1000", "last_id":
// "0", "x": null} gives last_id=0&page_size=1000, sorted by name and with the null left out. An
// empty object gives an empty text, while a single value without a text form gives nothing for the
// whole set.
std::optional<std::string> APIClient::canonicalText(const base::Json& parameters) {
    if (!parameters.is_object()) return std::nullopt;
    // JSON objects keep their keys sorted by byte, which is the plain text order for the ASCII names in use.
    std::string text;
    bool first = true;
    for (auto it = parameters.begin(); it != parameters.end(); ++it) {
        // The signature cannot cover itself. signedForm skips by the same condition, and the two
        // must stay alike, or the form would carry fields that the signature does not cover.
        if (it.key() == kSignature || it.value().is_null()) continue;
        auto value = parameterText(it.value());
        if (!value) return std::nullopt;
        if (!first) text += '&';
        first = false;
        text += it.key();
        text += '=';
        text += *value;
    }
    return text;
}

std::optional<std::string> APIClient::getSecureKey(const base::Json& parameters) {
    auto text = canonicalText(parameters);
    if (!text) return std::nullopt;
    return AES256EncryptWithKey(*text, kSigningKey);
}

// The rule decides whose identity goes along. User accepts an anonymous user's record, SignedIn
// needs isLogin, and both otherwise send the token "0" with the device's own identifier. CallerOwn
// leaves the caller's access_token as it is and sets the device id. Fields set here replace values
// the caller passed under the same names.
base::Json APIClient::commonParameters(const base::Json& parameters, TokenRule rule) {
    base::Json all = parameters.is_object() ? parameters : base::Json::object();
    auto user = currentUser();
    switch (rule) {
    case TokenRule::User:
    case TokenRule::SignedIn:
        // For SignedIn an anonymous user's record does not count: uploads need a signed-in member.
        if (user && (rule == TokenRule::User || user->isLogin)) {
            setOrRemove(all, kAccessToken, user->access_token);
            setOrRemove(all, kDeviceId, user->device_id);
        } else {
            all[kAccessToken] = "0";
            all[kDeviceId] = UIDeviceExtensions::uniqueIdentifier();
        }
        break;
    case TokenRule::CallerOwn:
        if (user) {
            setOrRemove(all, kDeviceId, user->device_id);
        } else {
            all[kDeviceId] = UIDeviceExtensions::uniqueIdentifier();
        }
        break;
    }
    all[kPlatformName] = platformName();
    // Drops a signature passed in by the caller, which constructParameters would otherwise keep
    // when signing fails.
    all.erase(kSignature);
    return all;
}

// Puts the signature into the JSON itself instead of building a form. When signing fails, the
// parameters come back without one.
base::Json APIClient::constructParameters(const base::Json& parameters) {
    base::Json all = commonParameters(parameters, TokenRule::SignedIn);
    if (auto signature = getSecureKey(all)) all[kSignature] = *signature;
    return all;
}

// Expects the common fields to be present already. Nothing means that a value had no text form,
// which callers turn into a local failure.
std::optional<net::HttpClient::Form> APIClient::signedForm(const base::Json& parameters) {
    auto text = canonicalText(parameters);
    if (!text) return std::nullopt;
    net::HttpClient::Form form;
    for (auto it = parameters.begin(); it != parameters.end(); ++it) {
        if (it.key() == kSignature || it.value().is_null()) continue;
        // Signable, so every remaining value has a text.
        form.emplace_back(it.key(), *parameterText(it.value()));
    }
    // Should the encryption itself fail, the request goes without `secret_kvr` and the server judges it.
    if (auto signature = AES256EncryptWithKey(*text, kSigningKey)) form.emplace_back(kSignature, *signature);
    return form;
}

// Reports through the caller's block with a null task, since none was created, so failure blocks
// must check the task before using it.
void APIClient::failLocally(const std::string& url, FailureBlock failure) {
    ApiLog::write(base::LogLine("request not sent, a value cannot be signed:").address(url));
    net::HttpError error{net::HttpError::Kind::Transport, 0, "the request could not be signed"};
    // Like every other outcome, on a later turn of the main run loop, never inside the call.
    base::RunLoop::main().post([failure = std::move(failure), error] {
        if (failure) failure(nullptr, error);
    });
}

void APIClient::logRequest(const std::string& url, const net::HttpClient::Form& form) {
    base::Json fields = base::Json::object();
    for (const auto& [name, value] : form) fields[name] = value;
    ApiLog::writeRequest(url, fields);
}

// The lines name the server that answered last (after the redirects followed within the origin), not the first.
net::HttpClient::JsonBlock APIClient::replyBlock(SuccessBlock success) {
    // Success means that the exchange worked, not that the server agreed: the reply's own code is
    // left to the caller. An empty block is allowed, and the reply is still logged.
    return [success = std::move(success)](const net::HttpTask& task, const base::Json& reply) {
        // The HTTP client has refused replies nested too deeply before they reach this block.
        ApiLog::writeReply(task.finalUrl(), reply);
        if (success) success(&task, reply);
    };
}

net::HttpClient::FailureBlock APIClient::failureBlock(FailureBlock failure) {
    return [failure = std::move(failure)](const net::HttpTask& task, const net::HttpError& error) {
        // The message is libcurl's, or one the network layer composed with an address in it: an outside text.
        ApiLog::write(base::LogLine("failed").address(task.finalUrl()).text(error.message));
        if (failure) failure(&task, error);
    };
}

std::shared_ptr<net::HttpTask> APIClient::post(std::string_view pathOrUrl, const base::Json& parameters,
                                               TokenRule rule, SuccessBlock success, FailureBlock failure) {
    // Resolved first, because both the local failure and the request log need the full address.
    const std::string url = resolve(pathOrUrl);
    auto form = signedForm(commonParameters(parameters, rule));
    if (!form) {
        failLocally(url, std::move(failure));
        return nullptr;
    }
    logRequest(url, *form);
    // Signed, with the user's token: never sent to another origin.
    return postForm(url, *form, replyBlock(std::move(success)), failureBlock(std::move(failure)),
                    net::Credentials::Carried);
}

std::shared_ptr<net::HttpTask> APIClient::request(std::string_view pathOrUrl, const base::Json& parameters,
                                                  SuccessBlock success, FailureBlock failure) {
    return post(pathOrUrl, parameters, TokenRule::User, std::move(success), std::move(failure));
}

// For calls that bring their own access_token; when the parameters hold none, none is sent.
std::shared_ptr<net::HttpTask> APIClient::requestWithAccessTocken(std::string_view pathOrUrl,
                                                                  const base::Json& parameters, SuccessBlock success,
                                                                  FailureBlock failure) {
    return post(pathOrUrl, parameters, TokenRule::CallerOwn, std::move(success), std::move(failure));
}

std::shared_ptr<net::HttpTask> APIClient::requestLogout(std::string_view pathOrUrl, const base::Json& parameters,
                                                        SuccessBlock success, FailureBlock failure) {
    return post(pathOrUrl, parameters, TokenRule::CallerOwn, std::move(success), std::move(failure));
}

std::shared_ptr<net::HttpTask> APIClient::requestPath(std::string_view pathOrUrl, const base::Json& parameters,
                                                      const BodyBlock& body, SuccessBlock success,
                                                      FailureBlock failure) {
    const std::string url = resolve(pathOrUrl);
    auto form = signedForm(commonParameters(parameters, TokenRule::SignedIn));
    if (!form) {
        failLocally(url, std::move(failure));
        return nullptr;
    }
    std::vector<net::FilePart> parts;
    // The body block runs here, inside the call, so it need not outlive it, and a request that
    // cannot be signed never asks for its files. The signature is made from the form fields, so
    // the parts can be collected after it.
    if (body) body(parts);
    logRequest(url, *form);
    return postMultipart(url, *form, std::move(parts), replyBlock(std::move(success)),
                         failureBlock(std::move(failure)), net::Credentials::Carried);
}
