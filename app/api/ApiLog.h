#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

#include "platform/base/Json.h"

// Debug printing of requests and replies. Secrets never reach the log in clear: access tokens, chat passwords and
// request signatures are masked wherever they appear in a logged value, at any depth.
class ApiLog {
public:
    using Sink = std::function<void(const std::string& line)>;

    // Writes one line to the sink (standard error by default).
    static void write(std::string_view line);
    // Replaces the sink; nullptr restores standard error. For tests and benchmarks.
    static void setSink(Sink sink);

    // `value` with the secret keys' values replaced by a mask that keeps only their length.
    static base::Json masked(const base::Json& value);
    // Compact JSON text of the masked value.
    static std::string describeMasked(const base::Json& value);
    // The same text cut to its first kMaxLoggedBytes (at a character boundary) with the whole text's size noted,
    // so that a large request or reply costs the log a short line.
    static std::string summary(const base::Json& value);
    // `text` cut that way.
    static std::string truncated(std::string text);
    static constexpr std::size_t kMaxLoggedBytes = 4096;
    static bool isSecretKey(std::string_view key);
};
