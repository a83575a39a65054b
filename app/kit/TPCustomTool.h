#pragma once

#include <string_view>

#include "platform/ui/Font.h"

// Text sizes for hand-laid-out cells, wrapped by characters.
struct TPCustomTool {
    // Height of the text in the system font of that size within the width.
    static float heightForString(std::string_view text, float fontSize, float width);
    // Width of the text in the font, unbounded.
    static float widthForString(std::string_view text, const ui::Font& font);
};
