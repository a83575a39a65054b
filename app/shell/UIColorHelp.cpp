/*
 * Turns hex text, with or without one leading '#', into a colour from the low 24 bits of its
 * value.
 */
#include "app/shell/UIColorHelp.h"

#include <cstdint>
#include <limits>

namespace {

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

} // namespace

ui::Color UIColorHelp::colorFromHexString(std::string_view text, double alpha) {
    if (!text.empty() && text.front() == '#') text.remove_prefix(1);
    std::uint64_t value = 0;
    for (char c : text) {
        int digit = hexDigit(c);
        // Keeps what was read so far: "12G4" gives 0x12, which is blue 18 with no red or green;
        // empty text gives black.
        if (digit < 0) break;
        // Too many digits saturate, as a 32-bit hex scan does.
        value = std::min<std::uint64_t>(value * 16 + static_cast<std::uint64_t>(digit),
                                        std::numeric_limits<std::uint32_t>::max());
    }
    // Short forms are not widened: "#FFF" is 0x000FFF, so red 0, green 15, blue 255.
    return ui::Color::fromRGB255(static_cast<int>((value >> 16) & 0xFF), static_cast<int>((value >> 8) & 0xFF),
                                 static_cast<int>(value & 0xFF), alpha);
}
