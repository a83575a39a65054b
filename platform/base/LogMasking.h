#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "platform/base/Json.h"

namespace base {

// The one rule for what every log of the app may show: the request and reply log, system lines and the SDK event
// log all write through it. No credential reaches a log in clear, wherever it stands:
// - under a key that names one (kindOfKey), at any depth of a JSON value, in any case and spelling;
// - as a key-value pair inside any text: "sign=…", sign="…", "token": "…", \"token\":\"…\" (JSON held in a
//   string), "Authorization: Bearer …" at the start of a line, and "Bearer <token>" anywhere;
// - in an address: every address keeps its scheme, host and path and loses its user info, query and fragment
//   (base::loggedAddresses).
// Phone numbers under a phone key show their first three and last four characters; names, postal addresses and
// chat texts are left out. Keys always stay, so a reader still sees the shape of what went by.
// Everything logged is cut first, at a fixed size, saying how many bytes were left out; only what is kept is
// masked, and every step is one pass over its text whatever the text's shape.
class LogMasking {
public:
    // What a person reading a request or a reply needs; a longer body is cut here.
    static constexpr std::size_t kMaxLoggedBytes = 64 * 1024;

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

    // A copy of `value` as logs show it: every value under a secret or personal key replaced by "<masked N>" (a
    // text of N bytes) or "<masked>" (any other value; null stays null), every value under a phone key shortened
    // (maskedMobile), every other text and every key masked as maskedText does (a key is judged as it is shown: an
    // address used as a key by its scheme, host and path). `envelope` says the value is a
    // reply envelope, whose own top-level "code" is its status, not a one-time code. Anything nested deeper than
    // parseJson accepts reads "<nested too deeply>".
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
