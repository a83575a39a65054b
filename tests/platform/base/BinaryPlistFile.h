#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace binary_plist_testing {

inline void appendBigEndian(std::string& out, std::uint64_t value, unsigned size) {
    for (unsigned i = size; i-- > 0;) out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

// A binary property list of the given objects, each already encoded (its marker and contents, with references
// `width` bytes wide), object 0 at the top; offsets are `width` bytes wide too.
inline std::string binaryPlistOf(const std::vector<std::string>& objects, unsigned width = 1,
                                 const std::string& magic = "bplist00") {
    std::string out = magic;
    std::vector<std::uint64_t> offsets;
    for (const auto& object : objects) {
        offsets.push_back(out.size());
        out += object;
    }
    const std::uint64_t table = out.size();
    for (const auto offset : offsets) appendBigEndian(out, offset, width);
    out.append(6, '\0');
    out.push_back(static_cast<char>(width)); // offset size
    out.push_back(static_cast<char>(width)); // reference size
    appendBigEndian(out, objects.size(), 8);
    appendBigEndian(out, 0, 8); // top object
    appendBigEndian(out, table, 8);
    return out;
}

} // namespace binary_plist_testing
