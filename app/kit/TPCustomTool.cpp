/*
 * Measures text for cell layout through the platform's text metrics and draws dashed lines as
 * separate shape layers. It keeps no state; a drawn line lives on in the view it was added to.
 */
#include "app/kit/TPCustomTool.h"

#include "platform/ui/BezierPath.h"
#include "platform/ui/ShapeLayer.h"
#include "platform/ui/TextMetrics.h"
#include "platform/ui/View.h"

float TPCustomTool::heightForString(std::string_view text, float fontSize, float width) {
    // The height of 0 sets no limit, as the zero width does in widthForString; only the width
    // makes the text wrap.
    return static_cast<float>(
        ui::TextMetrics::boundingSize(text, ui::Font::systemFont(fontSize), {width, 0}, ui::LineBreakMode::CharWrap)
            .height);
}

float TPCustomTool::widthForString(std::string_view text, const ui::Font& font) {
    return static_cast<float>(ui::TextMetrics::boundingSize(text, font, {0, 0}, ui::LineBreakMode::CharWrap).width);
}

std::shared_ptr<ui::ShapeLayer> TPCustomTool::drawDashLine(const std::shared_ptr<ui::View>& view, std::int32_t dashLength,
                                                           std::int32_t gapLength, const ui::Color& color,
                                                           ui::Point start, ui::Point end) {
    if (!view) return nullptr;
    auto layer = std::make_shared<ui::ShapeLayer>();
    // The two sizes can differ, for example under a scaling transform: a frame 200 wide over
    // bounds 100 wide puts the layer at x = 50, equal sizes at 0.
    const ui::Size bounds = view->bounds().size;
    const ui::Size frame = view->frame().size;
    // Bounds of the view's size, positioned at the middle of its frame size.
    layer->frame = {frame.width / 2 - bounds.width / 2, frame.height / 2 - bounds.height / 2, bounds.width,
                    bounds.height};
    layer->fillColor = ui::Color::clear();
    layer->strokeColor = color;
    layer->lineWidth = 1;
    layer->lineJoin = ui::LineJoin::Round;
    layer->lineDashPattern = {static_cast<double>(dashLength), static_cast<double>(gapLength)};
    layer->path = ui::BezierPath::withLine(start, end);
    // The returned pointer is the caller's handle for changing or removing this line before
    // drawing another.
    view->addSublayer(layer);
    return layer;
}
