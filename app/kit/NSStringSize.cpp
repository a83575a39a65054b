/*
 * Leaves text measuring to the platform and shortens printed numbers by cutting characters off the
 * end.
 */
#include "app/kit/NSStringSize.h"

#include "platform/base/Format.h"
#include "platform/ui/TextMetrics.h"

ui::Size NSStringSize::sizeWithfont(std::string_view text, const ui::Font& font, ui::Size maxSize) {
    return ui::TextMetrics::boundingSize(text, font, maxSize);
}

std::string NSStringSize::stringDisposeWithFloat(float value) {
    // "%f" always prints six decimals, so 10 starts as "10.000000" and the loop stops at the
    // point, before the zero of 10.
    std::string text = base::format("%f", value);
    while (!text.empty() && text.back() == '0') text.pop_back();
    if (!text.empty() && text.back() == '.') text.pop_back();
    return text;
}
