/*
 * Builds colours from components, 0-255 integers or hex text, and converts them back to bytes and
 * hex. The factories all end in the four-argument constructor, which clamps, so they need no range
 * checks of their own.
 */
#include "platform/ui/Color.h"

#include "platform/base/HexDigits.h"
#include <algorithm>
#include <cmath>
#include <cstdio>

namespace ui {

namespace {
// Every non-finite value becomes 0, including positive infinity, which is not clamped to 1.
double clamp01(double v) { return std::isfinite(v) ? std::clamp(v, 0.0, 1.0) : 0.0; }
// Rounds to nearest instead of truncating: 0.5 gives 127.5 and so 128.
std::uint8_t to255(double v) { return static_cast<std::uint8_t>(std::lround(clamp01(v) * 255.0)); }
} // namespace

Color::Color(double red, double green, double blue, double alpha)
    : r(clamp01(red)), g(clamp01(green)), b(clamp01(blue)), a(clamp01(alpha)) {}

Color Color::fromRGB255(int red, int green, int blue, double alpha) {
    return {red / 255.0, green / 255.0, blue / 255.0, alpha};
}

Color Color::fromWhite(double white, double alpha) { return {white, white, white, alpha}; }

std::optional<Color> Color::fromHex(std::string_view text) {
    if (!text.empty() && text.front() == '#') {
        text.remove_prefix(1);
    } else if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        text.remove_prefix(2);
    }
    if (text.size() != 6 && text.size() != 8) return std::nullopt;
    // Alpha starts opaque for the six-digit form. "#FF8000" fills in 255, 128 and 0 and leaves the
    // fourth byte at 255.
    int bytes[4] = {0, 0, 0, 255};
    for (std::size_t i = 0; i < text.size(); i += 2) {
        int hi = base::hexDigitValue(text[i]), lo = base::hexDigitValue(text[i + 1]);
        if (hi < 0 || lo < 0) return std::nullopt;
        bytes[i / 2] = hi * 16 + lo;
    }
    return fromRGB255(bytes[0], bytes[1], bytes[2], bytes[3] / 255.0);
}

Color Color::withAlpha(double alpha) const { return {r, g, b, alpha}; }

std::uint8_t Color::red255() const { return to255(r); }
std::uint8_t Color::green255() const { return to255(g); }
std::uint8_t Color::blue255() const { return to255(b); }
std::uint8_t Color::alpha255() const { return to255(a); }

std::string Color::hexString() const {
    char buffer[16];
    // Tests the rounded byte, so an alpha of 0.999 also gives the short form.
    if (alpha255() == 255) {
        std::snprintf(buffer, sizeof buffer, "#%02X%02X%02X", red255(), green255(), blue255());
    } else {
        std::snprintf(buffer, sizeof buffer, "#%02X%02X%02X%02X", red255(), green255(), blue255(), alpha255());
    }
    return buffer;
}

} // namespace ui
