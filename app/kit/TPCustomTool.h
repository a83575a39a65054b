#pragma once

#include <cstdint>
#include <memory>
#include <string_view>

#include "platform/ui/Color.h"
#include "platform/ui/Font.h"
#include "platform/ui/Geometry.h"

namespace ui {
struct ShapeLayer;
class View;
} // namespace ui

// Text sizes for hand-laid-out cells, wrapped by characters, and dashed separator lines.
struct TPCustomTool {
    // Height of the text in the system font of that size within the width.
    static float heightForString(std::string_view text, float fontSize, float width);
    // Width of the text in the font, unbounded.
    static float widthForString(std::string_view text, const ui::Font& font);
    // Adds a layer over the view (as big as its bounds, centred in it) that strokes one dashed segment from
    // `start` to `end` (view coordinates): 1 point wide, round joins, `dashLength` drawn and `gapLength` left out
    // in turn. Every call adds one more layer. Returns the layer; nullptr without a view.
    static std::shared_ptr<ui::ShapeLayer> drawDashLine(const std::shared_ptr<ui::View>& view, std::int32_t dashLength,
                                                        std::int32_t gapLength, const ui::Color& color,
                                                        ui::Point start, ui::Point end);
};
