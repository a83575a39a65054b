#pragma once

#include "platform/ui/AttributedString.h"
#include "platform/ui/Color.h"
#include "platform/ui/Font.h"
#include "platform/ui/Geometry.h"
#include "platform/ui/TextMetrics.h"

#include <cairo.h>

#include <optional>
#include <string>
#include <string_view>

namespace render {

// Draws text with pango into the boxes the deterministic text model (ui::TextMetrics) gives: each laid-out line
// is drawn in its own box, narrowed horizontally when the real glyphs are wider than the model's line, and
// centred vertically in the line's height. Blanks at a line's ends keep the model's widths, whatever the font's
// blanks measure: only the glyphs between them are fitted into what is left. One CJK-capable family is used for everything so Chinese shows as
// Chinese on any machine that has the font.
class TextDrawing {
public:
    static constexpr const char* kPreferredFamily = "WenQuanYi Micro Hei";
    static constexpr const char* kFallbackFamily = "Sans";

    struct Style {
        ui::Font font;
        ui::Color color;
        ui::TextAlignment alignment = ui::TextAlignment::Left;
        std::optional<ui::Color> shadowColor;
        ui::Size shadowOffset;
    };

    // Whether the preferred CJK family is installed (checked once).
    static bool hasPreferredFamily();

    // Looks up the font that text in `font` is drawn with on `cr` (at its current scale), so that drawing such text
    // later finds it ready: done for the labels on screen while start-up waits for its replies.
    static void loadFont(cairo_t* cr, const ui::Font& font);

    // Draws `layout`'s lines top down from `textRect`'s top, each placed within `textRect` by the alignment.
    // With `attributed`, fonts, colours and decorations of its runs apply to the characters each line shows.
    static void drawLayout(cairo_t* cr, const ui::TextLayout& layout, const ui::Rect& textRect, const Style& style,
                           const ui::AttributedString* attributed = nullptr);

    // One line of plain text in `box` (vertically centred, placed by the alignment, narrowed if too wide).
    static void drawLine(cairo_t* cr, std::string_view text, const ui::Rect& box, const Style& style);
};

} // namespace render
