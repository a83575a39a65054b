#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

namespace testing {

// A request's head (its request line and header fields, to the empty line that ends them) read by the rules of
// HTTP/1.1 (RFC 9112), strictly where the rules allow a choice, so that no other reader could read it otherwise. The
// request line is `method SP request-target SP HTTP-version` with single spaces, the method a token, the target
// without spaces and the version "HTTP/" digit "." digit (§3). Every field line is `name: value`, the name a token,
// and neither a field nor the request line holds a control byte (a NUL, a CR or LF other than the line's end);
// anything else is malformed. A field line longer than `fieldLineBytes` (its CR LF included), or more than `fields` of
// them, is too large. The body's framing is read from the same bytes: a Content-Length of plain digits, or
// Transfer-Encoding "chunked" alone, never both, each at most once (§6.1, §6.3).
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
        // The whole head, its empty line included, however it arrived (one read with the previous request's body
        // passes no reader's bound of its own).
        std::size_t headBytes = std::numeric_limits<std::size_t>::max();
    };
    // A field as it was sent: its name in the case it came in, its value without the spaces around it.
    struct Field {
        std::string name;
        std::string value;
    };

    // `head` runs from the request line to the CR LF of the empty line, both included.
    static RequestHead read(std::string_view head, const Limits& limits);

    Verdict verdict() const { return verdict_; }
    Body body() const { return body_; }
    std::uint64_t length() const { return length_; }
    // The request line of a readable head.
    const std::string& method() const { return method_; }
    const std::string& target() const { return target_; }
    int majorVersion() const { return majorVersion_; }
    int minorVersion() const { return minorVersion_; }
    // The fields of a readable head, in order.
    const std::vector<Field>& fields() const { return fields_; }
    // The values of the fields named `lowerCaseName` (in any case), in order.
    std::vector<std::string_view> values(std::string_view lowerCaseName) const;

private:
    explicit RequestHead(Verdict verdict) : verdict_(verdict) {}

    Verdict verdict_;
    Body body_ = Body::None;
    std::uint64_t length_ = 0;
    std::string method_;
    std::string target_;
    int majorVersion_ = 0;
    int minorVersion_ = 0;
    std::vector<Field> fields_;
};

} // namespace testing
