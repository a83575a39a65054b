#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/Json.h"
#include "platform/net/HttpClient.h"

// The one way to the shop's API server. Every call copies the caller's parameters (a JSON object of texts and
// numbers), adds the common parameters that identify the user, the device and the platform, signs the whole set
// into `secret_kvr` and posts it. Blocks run on the main run loop, exactly once per call; the success block gets
// the decoded reply whatever its "code" (judging it is the caller's business).
//
// Parameter values: texts and numbers are sent in the same text in the form body and in the signed canonical
// text (numbers in the platform's text form, booleans as 1 and 0); arrays and objects as their compact JSON text;
// JSON null leaves the name out. A value the signature cannot carry (binary data, a number that is not finite)
// makes the request fail at once, without sending it. Should the encryption itself fail, the request is sent
// without `secret_kvr`.
class APIClient : public net::HttpClient {
public:
    // The task is nullptr for a request that failed before it was sent.
    using SuccessBlock = std::function<void(const net::HttpTask* task, const base::Json& reply)>;
    using FailureBlock = std::function<void(const net::HttpTask* task, const net::HttpError& error)>;
    // Appends the file parts of a multipart body.
    using BodyBlock = std::function<void(std::vector<net::FilePart>& parts)>;

    // The signing key shared with the server (a build setting).
    static constexpr std::string_view kSigningKey = KELVORA_SIGNING_KEY_VALUE;

    explicit APIClient(std::string baseUrl);

    // The shared client, made on first use with `defaultBaseUrl()` and `defaultDeadline()`.
    static APIClient& sharedClient();
    // Drops the shared client (cancelling its requests without calling their blocks); the next use makes a new
    // one, reading the base URL again.
    static void resetForTesting();
    // $KELVORA_API_BASE_URL when set and not empty, else the build's base URL.
    static std::string defaultBaseUrl();
    // The shared client's deadline per request in seconds: $KELVORA_REQUEST_DEADLINE when it is a positive number,
    // else net::HttpClient::kDefaultDeadlineSeconds.
    static double defaultDeadline();

    // User rule: `access_token` and `device_id` from the current user, or "0" and the device identifier when
    // there is none; they replace the caller's entries of the same names.
    std::shared_ptr<net::HttpTask> request(std::string_view pathOrUrl, const base::Json& parameters,
                                           SuccessBlock success, FailureBlock failure);
    // No `access_token` is added (the caller's own, if any, is sent); `device_id` by the user rule.
    std::shared_ptr<net::HttpTask> requestWithAccessTocken(std::string_view pathOrUrl, const base::Json& parameters,
                                                           SuccessBlock success, FailureBlock failure);
    // The same as requestWithAccessTocken; used when signing out.
    std::shared_ptr<net::HttpTask> requestLogout(std::string_view pathOrUrl, const base::Json& parameters,
                                                 SuccessBlock success, FailureBlock failure);
    // Multipart POST of constructParameters(parameters) as text fields plus the parts `body` appends.
    std::shared_ptr<net::HttpTask> requestPath(std::string_view pathOrUrl, const base::Json& parameters,
                                               const BodyBlock& body, SuccessBlock success, FailureBlock failure);

    // The caller's entries plus `access_token` and `device_id` by the signed-in rule (from the user only when it
    // is signed in, else "0" and the device identifier), `platform_name` and `secret_kvr` (left out when the
    // signature cannot be computed).
    static base::Json constructParameters(const base::Json& parameters);
    // The signature of a parameter object: its canonical text encrypted under the signing key, upper-case hex;
    // nothing when it cannot be computed.
    static std::optional<std::string> getSecureKey(const base::Json& parameters);
    // Sorted "key=value" pairs joined by "&", values unescaped; `secret_kvr` and null values left out. Nothing
    // when a value cannot be written (see above) or `parameters` is not an object.
    static std::optional<std::string> canonicalText(const base::Json& parameters);
    // The form-body text of one parameter value; nothing for null and for values the signature cannot carry.
    static std::optional<std::string> parameterText(const base::Json& value);
    // "apple_" followed by the advertising identifier.
    static std::string platformName();

    // Upper-case hex of `text` encrypted with AES-256-ECB/PKCS#7 under the key's first 32 bytes; nothing on failure.
    static std::optional<std::string> AES256EncryptWithKey(std::string_view text, std::string_view key);
    // Upper-case hex, two characters per byte.
    static std::string hexString(std::string_view bytes);

private:
    enum class TokenRule { User, CallerOwn, SignedIn };
    static base::Json commonParameters(const base::Json& parameters, TokenRule rule);
    static std::optional<net::HttpClient::Form> signedForm(const base::Json& parameters);
    std::shared_ptr<net::HttpTask> post(std::string_view pathOrUrl, const base::Json& parameters, TokenRule rule,
                                        SuccessBlock success, FailureBlock failure);
    static void failLocally(const std::string& url, FailureBlock failure);
    static void logRequest(const std::string& url, const net::HttpClient::Form& form);
    static net::HttpClient::JsonBlock replyBlock(SuccessBlock success);
    static net::HttpClient::FailureBlock failureBlock(FailureBlock failure);
};
