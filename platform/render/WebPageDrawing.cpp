/*
 * Paints the boxes, ellipses, text and pictures of a web page onto a borrowed cairo context, in
 * its current coordinates. Shapes become a path first, which the fill or stroke then uses up; text
 * goes through TextDrawing and pictures through the given ImageDrawing. Clips nest on cairo's
 * stack of saved states, so each pushClip needs its popClip, and the destructor undoes those still
 * open.
 */
#include "platform/render/WebPageDrawing.h"

#include <algorithm>
#include <cmath>

#include "platform/render/CairoColor.h"
#include "platform/render/ImageDrawing.h"
#include "platform/render/TextDrawing.h"
#include "platform/ui/Image.h"

namespace render {

namespace {

// Infinity would pass the size tests alone, and a zero size would give ellipsePath a scale that
// puts a cairo context into a lasting error state.
bool drawable(const ui::Rect& rect) {
    return std::isfinite(rect.x()) && std::isfinite(rect.y()) && std::isfinite(rect.width()) &&
           std::isfinite(rect.height()) && rect.width() > 0 && rect.height() > 0;
}

// A rectangle with a radius for each corner, each no more than half the shorter side.
void cornerPath(cairo_t* cr, const ui::Rect& rect, const web::CornerRadii& radii) {
    // A radius of 80 on a 100 × 40 box becomes 20, so neighbouring arcs meet but never overlap. A
    // radius that is not finite gives a square corner.
    const double limit = std::min(rect.width(), rect.height()) / 2;
    auto clamp = [limit](double r) { return std::clamp(std::isfinite(r) ? r : 0.0, 0.0, limit); };
    const double tl = clamp(radii.topLeft);
    const double tr = clamp(radii.topRight);
    const double br = clamp(radii.bottomRight);
    const double bl = clamp(radii.bottomLeft);
    const double x0 = rect.x();
    const double y0 = rect.y();
    const double x1 = rect.maxX();
    const double y1 = rect.maxY();
    // Adds to the current path instead of replacing it, which lets strokeRect combine two
    // outlines.
    cairo_new_sub_path(cr);
    cairo_move_to(cr, x0 + tl, y0);
    cairo_line_to(cr, x1 - tr, y0);
    // Angles grow clockwise here, as y points down: from the top of the corner's circle to its
    // right side.
    if (tr > 0) cairo_arc(cr, x1 - tr, y0 + tr, tr, -M_PI / 2, 0);
    cairo_line_to(cr, x1, y1 - br);
    if (br > 0) cairo_arc(cr, x1 - br, y1 - br, br, 0, M_PI / 2);
    cairo_line_to(cr, x0 + bl, y1);
    if (bl > 0) cairo_arc(cr, x0 + bl, y1 - bl, bl, M_PI / 2, M_PI);
    cairo_line_to(cr, x0, y0 + tl);
    if (tl > 0) cairo_arc(cr, x0 + tl, y0 + tl, tl, M_PI, 3 * M_PI / 2);
    cairo_close_path(cr);
}

void ellipsePath(cairo_t* cr, const ui::Rect& rect) {
    cairo_save(cr);
    cairo_translate(cr, rect.midX(), rect.midY());
    cairo_scale(cr, rect.width() / 2, rect.height() / 2);
    cairo_new_sub_path(cr);
    cairo_arc(cr, 0, 0, 1, 0, 2 * M_PI);
    // Undoes the scale but keeps the path, so a later stroke has the same width all round.
    cairo_restore(cr);
}

} // namespace

WebPageDrawing::WebPageDrawing(cairo_t* cr, ImageDrawing& images) : cr_(cr), images_(images) {}

WebPageDrawing::~WebPageDrawing() {
    while (clips_ > 0) popClip();
}

void WebPageDrawing::fillRect(const ui::Rect& rect, const ui::Color& color, const web::CornerRadii& radii) {
    if (!drawable(rect) || color.isClear()) return;
    cornerPath(cr_, rect, radii);
    setColor(cr_, color);
    cairo_fill(cr_);
}

void WebPageDrawing::strokeRect(const ui::Rect& rect, double width, const ui::Color& color,
                                const web::CornerRadii& radii) {
    if (!drawable(rect) || color.isClear() || !std::isfinite(width) || width <= 0) return;
    // The outline lies inside the rectangle: a filled ring between the outer and the inner path.
    const double inset = std::min(width, std::min(rect.width(), rect.height()) / 2);
    cairo_save(cr_);
    // Both outlines run the same way round, so the default winding rule would fill the middle as
    // well.
    cairo_set_fill_rule(cr_, CAIRO_FILL_RULE_EVEN_ODD);
    cornerPath(cr_, rect, radii);
    // A width of 30 on a 100 × 40 box is cut to 20, which leaves no inside: the whole rectangle is
    // filled.
    const ui::Rect inner = rect.insetBy(inset, inset);
    if (inner.width() > 0 && inner.height() > 0) {
        // Smaller inner radii keep the ring even round the corners: radius 10 with width 4 gives 6
        // inside.
        cornerPath(cr_, inner, {std::max(0.0, radii.topLeft - inset), std::max(0.0, radii.topRight - inset),
                               std::max(0.0, radii.bottomRight - inset), std::max(0.0, radii.bottomLeft - inset)});
    }
    setColor(cr_, color);
    cairo_fill(cr_);
    cairo_restore(cr_);
}

void WebPageDrawing::fillEllipse(const ui::Rect& rect, const ui::Color& color) {
    if (!drawable(rect) || color.isClear()) return;
    ellipsePath(cr_, rect);
    setColor(cr_, color);
    cairo_fill(cr_);
}

void WebPageDrawing::strokeEllipse(const ui::Rect& rect, double width, const ui::Color& color) {
    if (!drawable(rect) || color.isClear() || !std::isfinite(width) || width <= 0) return;
    // A stroke is centred on its path, so moving in by half the width keeps its outer edge on the
    // rectangle.
    ellipsePath(cr_, rect.insetBy(width / 2, width / 2));
    setColor(cr_, color);
    cairo_set_line_width(cr_, width);
    cairo_stroke(cr_);
}

void WebPageDrawing::drawText(std::string_view text, const ui::Rect& box, const web::PageFont& font,
                              const ui::Color& color) {
    if (!drawable(box) || color.isClear()) return;
    TextDrawing::Style style;
    style.font = font.font;
    style.color = color;
    TextDrawing::drawLine(cr_, text, box, style);
    // Decorations run the width of the measured box.
    const double thickness = std::max(1.0, font.font.pointSize() / 16);
    const double baseline = box.y() + font.ascent;
    // y is the bar's top edge. At 32 points the bar is 2 thick and an underline starts 2 below the
    // baseline.
    auto line = [&](double y) {
        cairo_rectangle(cr_, box.x(), y, box.width(), thickness);
        setColor(cr_, color);
        cairo_fill(cr_);
    };
    if (font.underline) line(baseline + thickness);
    if (font.lineThrough) line(box.y() + box.height() / 2);
    if (font.overline) line(box.y());
}

void WebPageDrawing::drawPicture(const ui::Image& picture, const ui::Rect& rect) {
    if (!drawable(rect)) return;
    images_.draw(cr_, picture, rect);
}

void WebPageDrawing::pushClip(const ui::Rect& rect, const web::CornerRadii& radii) {
    // A cairo clip can only shrink, so the outer one comes back only by restoring this state. It
    // is saved for an empty clip too, to keep pushes and pops paired.
    cairo_save(cr_);
    ++clips_;
    if (!std::isfinite(rect.x()) || !std::isfinite(rect.y()) || !std::isfinite(rect.width()) ||
        !std::isfinite(rect.height()) || rect.width() <= 0 || rect.height() <= 0) {
        // Nothing can show through an empty clip.
        cairo_rectangle(cr_, 0, 0, 0, 0);
    } else {
        cornerPath(cr_, rect, radii);
    }
    cairo_clip(cr_);
}

void WebPageDrawing::popClip() {
    // A restore without a push from here would undo a state the context's owner had saved.
    if (clips_ == 0) return;
    --clips_;
    cairo_restore(cr_);
}

} // namespace render
