#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace testing {

// The one range of a reply's body that a request's Range field asks for (RFC 9110 §14.1.2): "bytes=first-last",
// "bytes=first-" or "bytes=-suffix", cut to the body. A field that names several ranges, another unit or none the
// body holds asks for no range of it: such a request gets the whole body, as a server may answer any Range, and no
// field makes a reply larger than its body.
struct ByteRange {
    std::size_t offset = 0;
    std::size_t length = 0;

    // The range `field` asks for of a body of `size` bytes; nothing when it asks for none that can be given.
    static std::optional<ByteRange> of(std::string_view field, std::size_t size);
    // The reply's Content-Range: "bytes first-last/size".
    std::string contentRange(std::size_t size) const;
};

} // namespace testing
