#pragma once

#include <string>
#include <string_view>

#include "platform/ui/Font.h"
#include "platform/ui/Geometry.h"

// Measuring texts, and printing numbers without trailing zeros.
struct NSStringSize {
    // The bounding size of the text in the font within the maximum size (not rounded).
    static ui::Size sizeWithfont(std::string_view text, const ui::Font& font, ui::Size maxSize);
    // "%f" of the number with trailing zeros and then a trailing "." removed: 12.5, 10, 0.25.
    static std::string stringDisposeWithFloat(float value);
};
