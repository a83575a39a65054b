#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

#include "platform/base/Json.h"

// Debug printing of requests and replies. What no log may hold never reaches it in clear, wherever it appears in a
// logged value, at any depth: access tokens, passwords, one-time codes, captcha answers, invitation and voucher
// codes and request signatures are masked, phone numbers show only their first three and last four digits,
// people's names and addresses are left out, and every address of any scheme (a banner's link, a share page, a
// payment app's URL), wherever it stands in a key, a value or a line, loses its user info, query and fragment. The
// keys stay, so a reader still sees the shape of what went over the wire.
class ApiLog {
public:
    using Sink = std::function<void(const std::string& line)>;

    // Writes one line to the sink (standard error by default), its addresses masked as in `masked`.
    static void write(std::string_view line);
    // Replaces the sink; nullptr restores standard error. For tests and benchmarks.
    static void setSink(Sink sink);

    // What a key says about the value it holds.
    enum class KeyKind { Plain, Secret, Mobile, Personal };
    static KeyKind kindOfKey(std::string_view key);
    static bool isSecretKey(std::string_view key) { return kindOfKey(key) == KeyKind::Secret; }

    // `value` with every value under a secret or personal key replaced by a mask that keeps only its length, every
    // mobile number shortened to its first three and last four digits, and every address in a text or a key
    // without its user info, query and fragment (base::loggedAddresses). `reply` says the value is a reply envelope, whose own top-level "code" is its status, not a
    // one-time code.
    static base::Json masked(const base::Json& value, bool reply = false);
    // Compact JSON text of the masked value.
    static std::string describeMasked(const base::Json& value, bool reply = false);
    // The masked text of request parameters cut to its first kMaxLoggedBytes (at a character boundary) with the
    // whole text's size noted, so that a large request costs the log a short line.
    static std::string summary(const base::Json& parameters);
    // The same for a reply envelope.
    static std::string replySummary(const base::Json& reply);
    // `text` cut that way.
    static std::string truncated(std::string text);
    static constexpr std::size_t kMaxLoggedBytes = 4096;
    // A mobile number as logs show it: "138****5678"; texts of fewer than eight characters are masked whole.
    static std::string maskedMobile(std::string_view number);
};
