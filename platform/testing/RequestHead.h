#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace testing {

// A request's head (its request line and header fields, to the empty line that ends them) checked by the rules of
// HTTP/1.1 (RFC 9112) before the HTTP library reads it. The library reads some heads otherwise than the rules: it
// skips a line it cannot read, drops a field whose value is empty, passes NUL bytes on, and answers a field line
// longer than it reads as a bad request. So here every field line is `name: value`, the name a token, and neither a
// field nor the request line holds a control byte (a NUL, a CR or LF other than the line's end); anything else is
// malformed. A field line longer than `fieldLineBytes` (its CR LF included), or more than `fields` of them, is too
// large. The body's framing is read from the same bytes: a Content-Length of plain digits, or Transfer-Encoding
// "chunked" alone, never both, each at most once (RFC 9112 §6.1, §6.3).
class RequestHead {
public:
    enum class Verdict {
        Readable,
        TooLarge,  // answered 431
        Malformed, // answered 400
    };
    enum class Body {
        None,
        Length, // `length()` bytes
        Chunked,
    };
    struct Limits {
        std::size_t fieldLineBytes;
        std::size_t fields;
    };

    // `head` runs from the request line to the CR LF of the empty line, both included.
    static RequestHead read(std::string_view head, const Limits& limits);

    Verdict verdict() const { return verdict_; }
    Body body() const { return body_; }
    std::uint64_t length() const { return length_; }

private:
    explicit RequestHead(Verdict verdict) : verdict_(verdict) {}

    Verdict verdict_;
    Body body_ = Body::None;
    std::uint64_t length_ = 0;
};

} // namespace testing
