#pragma once

#include <string_view>

#include "platform/ui/Color.h"

// Colours from the "#rrggbb" texts the design uses.
struct UIColorHelp {
    // The first character (the "#") is skipped, whatever it is; the hex digits that follow are read as one number whose low 24 bits
    // are red, green and blue (so "#fff" is (0, 15, 255) and two extra leading digits are ignored). No digits
    // give black.
    static ui::Color colorFromHexString(std::string_view text, double alpha = 1.0);
};
