#include "app/kit/UIColorHelp.h"

#include "platform/base/HexDigits.h"
#include <cstdint>
#include <limits>

ui::Color UIColorHelp::colorFromHexString(std::string_view text, double alpha) {
    // The first character is the "#" of a colour text and is skipped whatever it is.
    if (!text.empty()) text.remove_prefix(1);
    std::uint64_t value = 0;
    for (char c : text) {
        int digit = base::hexDigitValue(c);
        if (digit < 0) break;
        // Too many digits saturate, as a 32-bit hex scan does.
        value = std::min<std::uint64_t>(value * 16 + static_cast<std::uint64_t>(digit),
                                        std::numeric_limits<std::uint32_t>::max());
    }
    return ui::Color::fromRGB255(static_cast<int>((value >> 16) & 0xFF), static_cast<int>((value >> 8) & 0xFF),
                                 static_cast<int>(value & 0xFF), alpha);
}
