#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace ui {

// An RGBA colour, each component 0-1 (out-of-range values are clamped when the colour is made).
struct Color {
    double r = 0;
    double g = 0;
    double b = 0;
    double a = 0;

    Color() = default;
    Color(double red, double green, double blue, double alpha = 1.0);

    static Color fromRGB255(int red, int green, int blue, double alpha = 1.0);
    static Color fromWhite(double white, double alpha = 1.0);
    // "#RRGGBB", "RRGGBB", "#RRGGBBAA" or "RRGGBBAA" (also "0x" prefixed); anything else gives nothing.
    static std::optional<Color> fromHex(std::string_view text);

    Color withAlpha(double alpha) const;
    bool isClear() const { return a <= 0; }
    // Components as 0-255 integers (rounded), handy for drawing and tests.
    std::uint8_t red255() const;
    std::uint8_t green255() const;
    std::uint8_t blue255() const;
    std::uint8_t alpha255() const;
    // "#RRGGBB" or "#RRGGBBAA" when not opaque.
    std::string hexString() const;

    // The toolkit's named colours.
    static Color clear() { return {0, 0, 0, 0}; }
    static Color black() { return {0, 0, 0, 1}; }
    static Color white() { return {1, 1, 1, 1}; }
    static Color darkGray() { return fromWhite(1.0 / 3.0); }
    static Color gray() { return fromWhite(0.5); }
    static Color lightGray() { return fromWhite(2.0 / 3.0); }
    static Color red() { return {1, 0, 0, 1}; }
    static Color green() { return {0, 1, 0, 1}; }
    static Color blue() { return {0, 0, 1, 1}; }
    static Color yellow() { return {1, 1, 0, 1}; }
    static Color orange() { return {1, 0.5, 0, 1}; }
    static Color purple() { return {0.5, 0, 0.5, 1}; }
    static Color brown() { return {0.6, 0.4, 0.2, 1}; }
    static Color cyan() { return {0, 1, 1, 1}; }
    static Color magenta() { return {1, 0, 1, 1}; }
    // Tint of system buttons and default link colour.
    static Color systemBlue() { return fromRGB255(0, 122, 255); }
    // Text colour of placeholders.
    static Color placeholderGray() { return fromRGB255(199, 199, 205); }

    friend bool operator==(const Color&, const Color&) = default;
};

} // namespace ui
