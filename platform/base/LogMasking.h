#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "platform/base/Json.h"

namespace base {

// The one rule for what every log of the app may show: the request and reply log, system lines and the SDK event
// log all write through it. A value is shown only where it is known to be safe: under a key of one allow-list
// written from the app's own records (ids, amounts, counts, states and types, times, the texts a screen shows, the
// reply envelope's code, message and has_more), matched as the key is spelt, and only when it has the shape its key
// promises (an id looks like an id). Every other value is shown by its kind and size ("<text 17>", "<number>",
// "<bool>", "<list 3>", "<object 4>"), its key still shown (cut at kMaxLoggedKeyBytes), so the shape of what went by
// stays readable. No list of names to hide can be complete; a list of what may show can.
// - An address shows as scheme, host, port and path only when libcurl's URL parser (the one the requests use) reads
//   it cleanly, else as "<address N>"; user info, query and fragment never show.
// - A free text under an allowed key (a reply's message, a product's title) shows its plain words; what it holds
//   that has a shape of its own (JSON, key-value pairs, header lines, XML elements, addresses) shows by this same
//   rule, key by key.
// - A phone number under a phone key shows its first three and last four digits.
// Everything logged is cut first, at a fixed size, saying how many bytes were left out; only what is kept is read,
// and every step costs what its text weighs whatever the text's shape.
class LogMasking {
public:
    // What a person reading a request or a reply needs; a longer body is cut here.
    static constexpr std::size_t kMaxLoggedBytes = 64 * 1024;
    // A key longer than this shows its first bytes (at a character) and "…".
    static constexpr std::size_t kMaxLoggedKeyBytes = 64;

    // An outside text that stands under `key` (a field of a line the app writes, see base::LogLine), shown as
    // masked() shows a text under that key: the text itself (through the free-text rule for text keys, the phone
    // rule for phone keys) only when the key is allowed and the text has its shape, else "<text N>".
    static std::string value(std::string_view key, std::string_view text);
    // The same for a number: shown only under an allowed key, else "<number>".
    static std::string value(std::string_view key, double number);
    // An address from outside: "scheme://host:port/path" when libcurl's URL parser reads it cleanly (a port only
    // when it has one, each path segment as a free text's word shows), else "<address N>" (N bytes).
    static std::string address(std::string_view text);
    // An outside text with no key of its own (an error's message, a line another library wrote): as a free text
    // under an allowed text key shows, cut first at `limit` bytes with a note of what was left out.
    static std::string text(std::string_view text, std::size_t limit = kMaxLoggedBytes);

    // Being retired: the list of what to hide, until every log writes through the API above.
    // What a key says about the value it holds. Decided on the key normalised: ASCII letters in lower case, digits
    // and letters of other scripts kept, separators ("_", "-", ".", blanks …) dropped, so "prepay_id", "prepayId"
    // and "Prepay-Id" are one key.
    // - Secret: "code", "sign", "signature", "prepayid", "authorization", "cookie", "otp", "pin", "captcha", the
    //   app's own code keys ("verify_code", "code_verificate", "invitation_code", "promotion_code" …) and secret
    //   key names ("api_key", "private_key" …); any key ending in "token" or "tokens", "pwd" or "authorization";
    //   any key holding "password", "passwd", "secret", "session", "sessid", "captcha", "prepay", "credential",
    //   "密码" or "验证码"; and any key whose last word is "sign" or "signature" ("pay_sign", "paySign"; not
    //   "design", nor "sign_type").
    // - Mobile: "mobile", "phone", "tel", and keys ending in "mobile", "phone", "phonenu", "phoneno", "phonenum",
    //   "phonenumber", "mobileno", "mobilenumber" or "telephone" ("user_phone"; not "phone_nu_type").
    // - Personal: keys ending in "nickname", "realname", "username", "truename", "fullname", "firstname",
    //   "lastname", "consignee", "address", "addressdetail", "street", "streetnumber", "pcd", "chattext",
    //   "chatcontent", "chatmessage", "msgcontent" or "messagecontent" ("from_user_name"; not "address_id",
    //   "product_name" or a reply's "message").
    // - Plain: every other key: ids, amounts, codes of a status or a place ("zip_code", "errCode"), messages.
    enum class KeyKind { Plain, Secret, Mobile, Personal };
    static KeyKind kindOfKey(std::string_view key);

    // `text` with every credential, phone number and personal value of its key-value pairs masked and every
    // address in it masked. `cut` says the text was cut short at its end (see base::loggedAddresses).
    static std::string maskedText(std::string_view text, bool cut = false);
    // `text` cut to its first `limit` bytes (at a character), then masked, then "… (N bytes left out)".
    static std::string cappedText(std::string_view text, std::size_t limit = kMaxLoggedBytes);

    // A copy of `value` as logs show it: objects and lists under allowed keys (and the value itself) are walked, an
    // element of a list standing under the list's key; every scalar is shown by its key's rule (above), every other
    // list or object as "<list N>" or "<object N>"; keys past kMaxLoggedKeyBytes are cut. `envelope` says the value
    // is a reply envelope, whose own top-level "code", "message" and "has_more" are its status. Anything nested
    // deeper than parseJson accepts reads as its kind and size.
    static Json masked(const Json& value, bool envelope = false);

    // Compact JSON text of the masked value, cut after the first `limit` bytes of the value's own JSON text: only
    // what comes before the cut is masked and written, then "… (N bytes left out)", N counted in the value's own
    // JSON text (a fraction counted in its shortest form). `leftOut`, when given, receives N (0 when nothing was
    // cut).
    static std::string cappedJson(const Json& value, bool envelope = false, std::size_t limit = kMaxLoggedBytes,
                                  std::size_t* leftOut = nullptr);

    // A phone number as logs show it: "138****5678"; texts of fewer than eight characters are masked whole.
    static std::string maskedMobile(std::string_view number);
    // Where a text of more than `limit` bytes is cut: at most `limit`, never inside a UTF-8 sequence.
    static std::size_t cutPoint(std::string_view text, std::size_t limit);
    // What a cut log says after what it kept: "… (N bytes left out)".
    static std::string leftOutNote(std::size_t bytes);
};

} // namespace base
