#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace testing {

// A request as the loopback shop server has read it (GuardedHttpServer): its request line, its target's path and
// query decoded, its header fields, and once read its body, decoded from its chunks where it came chunked.
struct HttpRequest {
    // How the head declares the body.
    enum class Framing {
        None,
        Length, // `declaredLength` bytes
        Chunked,
    };

    std::string method;
    // The request target as sent, and its path and query parameters percent-decoded (the query's "+" a space).
    std::string target;
    std::string path;
    std::vector<std::pair<std::string, std::string>> query;
    // Field names in lower case, in the order sent.
    std::vector<std::pair<std::string, std::string>> headers;
    Framing framing = Framing::None;
    std::uint64_t declaredLength = 0;
    std::string body;

    // The first value of the field `lowerCaseName`.
    std::optional<std::string_view> header(std::string_view lowerCaseName) const {
        for (const auto& [name, value] : headers) {
            if (name == lowerCaseName) return value;
        }
        return std::nullopt;
    }
    // Whether the head declares a body that is not empty.
    bool hasBody() const { return framing == Framing::Chunked || (framing == Framing::Length && declaredLength > 0); }
};

} // namespace testing
