#include "app/kit/TPCustomTool.h"

#include "platform/ui/TextMetrics.h"

float TPCustomTool::heightForString(std::string_view text, float fontSize, float width) {
    return static_cast<float>(
        ui::TextMetrics::boundingSize(text, ui::Font::systemFont(fontSize), {width, 0}, ui::LineBreakMode::CharWrap)
            .height);
}

float TPCustomTool::widthForString(std::string_view text, const ui::Font& font) {
    return static_cast<float>(ui::TextMetrics::boundingSize(text, font, {0, 0}, ui::LineBreakMode::CharWrap).width);
}
