#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

#include "platform/base/Json.h"
#include "platform/base/LogMasking.h"

// Debug printing of requests and replies, through the rule every log of the app follows (base::LogMasking): no
// credential in clear wherever it appears in a logged value or line, at any depth (tokens, passwords, one-time
// codes, captcha answers, invitation and voucher codes, signatures, payment ids, sessions, secrets), phone numbers
// only with their first three and last four digits, people's names and addresses left out, and every address of any
// scheme without its user info, query and fragment. The keys stay, so a reader still sees the shape of what went
// over the wire. Every line is cut at kMaxLoggedBytes before it is masked, saying how many bytes were left out.
class ApiLog {
public:
    using Sink = std::function<void(const std::string& line)>;

    // Writes one line to the sink (standard error by default), cut and masked as in base::LogMasking::cappedText.
    static void write(std::string_view line);
    // Writes `text` followed by the request's parameters, or by a reply envelope, as `summary` and `replySummary`
    // show them: the text is cut and masked like a line, the value's masked JSON follows as it is (a line of text
    // would mask the envelope's status "code" as a one-time code).
    static void writeRequest(std::string_view text, const base::Json& parameters);
    static void writeReply(std::string_view text, const base::Json& reply);
    // Replaces the sink; nullptr restores standard error. For tests and benchmarks.
    static void setSink(Sink sink);

    // `value` as logs show it (base::LogMasking::masked). `reply` says the value is a reply envelope, whose own
    // top-level "code" is its status, not a one-time code.
    static base::Json masked(const base::Json& value, bool reply = false);
    // Compact JSON text of the masked value, whole.
    static std::string describeMasked(const base::Json& value, bool reply = false);
    // The masked JSON text of request parameters, cut after the first kMaxLoggedBytes of their JSON text with the
    // number of bytes left out noted: only what is kept is masked, so a large request costs the log a short line.
    static std::string summary(const base::Json& parameters);
    // The same for a reply envelope.
    static std::string replySummary(const base::Json& reply);
    // `text` cut after kMaxLoggedBytes (at a character), followed by "… (N bytes left out)".
    static std::string truncated(std::string text);
    static constexpr std::size_t kMaxLoggedBytes = base::LogMasking::kMaxLoggedBytes;
};
