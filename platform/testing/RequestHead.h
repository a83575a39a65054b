#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace testing {

// A request's head (its request line and header fields, to the empty line that ends them) checked by the rules of
// HTTP/1.1 (RFC 9112) before the HTTP library reads it. The library reads some heads otherwise than the rules: it
// skips a line it cannot read, drops a field whose value is empty, passes NUL bytes on, and answers a field line
// longer than it reads as a bad request. So here every field line is `name: value`, the name a token, and neither a
// field nor the request line holds a control byte (a NUL, a CR or LF other than the line's end); anything else is
// malformed. A field line longer than `fieldLineBytes` (its CR LF included), or more than `fields` of them, is too
// large. The body's framing is read from the same bytes: a Content-Length of plain digits, or Transfer-Encoding
// "chunked" alone, never both, each at most once (RFC 9112 §6.1, §6.3). The Range fields are noted where they lie, so
// that the server can keep them from the library (GuardedHttpServer).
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
    // A field line of the head: where it starts, its size (its CR LF included) and its value without the spaces
    // around it.
    struct FieldLine {
        std::size_t at = 0;
        std::size_t size = 0;
        std::string value;
    };

    // `head` runs from the request line to the CR LF of the empty line, both included.
    static RequestHead read(std::string_view head, const Limits& limits);

    Verdict verdict() const { return verdict_; }
    Body body() const { return body_; }
    std::uint64_t length() const { return length_; }
    // The Range field lines of a readable head, in order.
    const std::vector<FieldLine>& ranges() const { return ranges_; }

private:
    explicit RequestHead(Verdict verdict) : verdict_(verdict) {}

    Verdict verdict_;
    Body body_ = Body::None;
    std::uint64_t length_ = 0;
    std::vector<FieldLine> ranges_;
};

} // namespace testing
