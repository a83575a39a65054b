#include "platform/testing/ByteRange.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <limits>

#include "platform/testing/AsciiCase.h"

namespace testing {

namespace {

// A position of a range: decimal digits, a number past the largest held as the largest; nothing for no digits.
std::optional<std::uint64_t> position(std::string_view digits) {
    if (digits.empty() || !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        return std::nullopt;
    }
    std::uint64_t value = 0;
    const auto parsed = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    return parsed.ec == std::errc::result_out_of_range ? std::numeric_limits<std::uint64_t>::max() : value;
}

} // namespace

std::optional<ByteRange> ByteRange::of(std::string_view field, std::size_t size) {
    constexpr std::string_view kUnit = "bytes=";
    if (!startsWithIgnoringCase(field, kUnit) || size == 0) return std::nullopt;
    const std::string_view range = field.substr(kUnit.size());
    const std::size_t dash = range.find('-');
    // One range: a comma would name more (or an empty one beside it).
    if (dash == std::string_view::npos || range.find(',') != std::string_view::npos) return std::nullopt;
    const std::string_view firstText = range.substr(0, dash);
    const std::string_view lastText = range.substr(dash + 1);
    const auto last = position(lastText);
    if (firstText.empty()) {
        // The last `suffix` bytes, or all of a shorter body.
        if (!last || *last == 0) return std::nullopt;
        const std::size_t length = static_cast<std::size_t>(std::min<std::uint64_t>(*last, size));
        return ByteRange{size - length, length};
    }
    const auto first = position(firstText);
    if (!first || (!lastText.empty() && (!last || *last < *first)) || *first >= size) return std::nullopt;
    const std::uint64_t end = lastText.empty() ? size - 1 : std::min<std::uint64_t>(*last, size - 1);
    return ByteRange{static_cast<std::size_t>(*first), static_cast<std::size_t>(end - *first + 1)};
}

std::string ByteRange::contentRange(std::size_t size) const {
    return "bytes " + std::to_string(offset) + "-" + std::to_string(offset + length - 1) + "/" + std::to_string(size);
}

} // namespace testing
