/*
 * Paints the parts of controls that subviews do not supply onto the caller's cairo context, each
 * method reading the control's current state and keeping nothing between calls. Shapes are built
 * from a few shared helpers for rounded paths, filled rectangles and hairlines, while text is
 * measured by TextMetrics and painted by TextDrawing. Later strokes cover earlier ones, so the
 * order of steps inside a method decides what lies on top. Only the text field and text view save
 * and restore the context, around their clip. The other methods leave source colour, line width
 * and caps changed, so a caller must not count on these afterwards.
 */
#include "platform/render/ControlDrawing.h"
#include "platform/render/CairoColor.h"

#include "platform/render/ImageDrawing.h"
#include "platform/render/TextDrawing.h"
#include "platform/ui/ActivityIndicatorView.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/BezierPath.h"
#include "platform/ui/Button.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/ProgressHud.h"
#include "platform/ui/Switch.h"
#include "platform/ui/TabBar.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TableViewCell.h"
#include "platform/ui/TextField.h"
#include "platform/ui/TextMetrics.h"
#include "platform/ui/TextView.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace render {

namespace {
const ui::Color kHairline = ui::Color::fromRGB255(200, 199, 204);
// Track colour of a switch that is on and has no onTintColor of its own.
const ui::Color kSwitchOn = ui::Color::fromRGB255(76, 217, 100);
const ui::Color kSwitchBorder = ui::Color::fromRGB255(229, 229, 234);

// cairo_rectangle adds to the current path and cairo_fill paints and clears all of it, so no
// half-built path may be pending when this is called.
void fillRect(cairo_t* cr, const ui::Rect& rect, const ui::Color& color) {
    setColor(cr, color);
    cairo_rectangle(cr, rect.x(), rect.y(), rect.width(), rect.height());
    cairo_fill(cr);
}

// A hairline is one device pixel at scale 2 and above.
constexpr double kHairlineWidth = 0.5;

// The line lies above `y` with its lower edge on it: for y = 44 it covers 43.5 to 44. Passing a
// view's bottom edge therefore keeps the line inside that view.
void horizontalHairline(cairo_t* cr, double x0, double x1, double y, const ui::Color& color = kHairline) {
    fillRect(cr, {x0, y - kHairlineWidth, x1 - x0, kHairlineWidth}, color);
}
} // namespace

// Leaves one closed outline in the current path for the caller to fill, stroke or clip.
void ControlDrawing::roundedRectPath(cairo_t* cr, const ui::Rect& rect, double radius, std::uint32_t corners) {
    const ui::Rect r = rect.standardized();
    const double limit = std::min(r.width(), r.height()) / 2;
    // A NaN or infinite radius counts as 0, and a large one shrinks to what fits: a 100 × 20
    // rectangle asked for 15 gets 10. std::clamp needs `limit` to be at least 0, so the sizes must
    // be non-negative by now.
    const double rad = std::clamp(std::isfinite(radius) ? radius : 0.0, 0.0, limit);
    const double pi = std::numbers::pi;
    // Adds one corner, either a quarter circle starting at angle `from` or the sharp point (x, y).
    // cairo joins each piece to the previous one with a straight line, so the sides need no calls
    // of their own.
    auto corner = [&](std::uint32_t flag, double cx, double cy, double from, double x, double y) {
        if (rad > 0 && (corners & flag)) cairo_arc(cr, cx, cy, rad, from, from + pi / 2);
        else cairo_line_to(cr, x, y);
    };
    // Without a fresh sub-path the first arc would be joined by a line to whatever point an
    // earlier path ended on.
    cairo_new_sub_path(cr);
    // The corners must follow each other around the rectangle, or the joining lines would cross
    // it. With y pointing down, angle 0 is right and pi / 2 is down, so for a 100 × 40 rectangle
    // at the origin and radius 10 this arc runs from (90, 0) to (100, 10).
    corner(ui::RectCorner::TopRight, r.maxX() - rad, r.minY() + rad, -pi / 2, r.maxX(), r.minY());
    corner(ui::RectCorner::BottomRight, r.maxX() - rad, r.maxY() - rad, 0, r.maxX(), r.maxY());
    corner(ui::RectCorner::BottomLeft, r.minX() + rad, r.maxY() - rad, pi / 2, r.minX(), r.maxY());
    corner(ui::RectCorner::TopLeft, r.minX() + rad, r.minY() + rad, pi, r.minX(), r.minY());
    cairo_close_path(cr);
}

void ControlDrawing::roundedRectPath(cairo_t* cr, const ui::Rect& rect, double radius) {
    const ui::Rect r = rect.standardized();
    const double limit = std::min(r.width(), r.height()) / 2;
    const double rad = std::clamp(std::isfinite(radius) ? radius : 0.0, 0.0, limit);
    // With no radius to round, a plain rectangle gives the same outline without four empty arcs.
    if (rad <= 0) {
        cairo_rectangle(cr, r.x(), r.y(), r.width(), r.height());
        return;
    }
    const double pi = std::numbers::pi;
    cairo_new_sub_path(cr);
    cairo_arc(cr, r.maxX() - rad, r.minY() + rad, rad, -pi / 2, 0);
    cairo_arc(cr, r.maxX() - rad, r.maxY() - rad, rad, 0, pi / 2);
    cairo_arc(cr, r.minX() + rad, r.maxY() - rad, rad, pi / 2, pi);
    cairo_arc(cr, r.minX() + rad, r.minY() + rad, rad, pi, 3 * pi / 2);
    cairo_close_path(cr);
}

void ControlDrawing::drawSwitch(cairo_t* cr, const ui::Switch& control) {
    const ui::Rect b = control.bounds();
    const double h = std::min(b.height(), ui::Switch::kSize.height);
    const double w = std::min(b.width(), ui::Switch::kSize.width);
    // The track never grows past kSize. In a larger view it is centred vertically but stays at the
    // left edge.
    const ui::Rect track{b.x(), b.y() + (b.height() - h) / 2, w, h};
    const double alpha = control.isEnabled() ? 1.0 : 0.5;
    // A radius of half the height turns the track's ends into half circles.
    roundedRectPath(cr, track, h / 2);
    if (control.isOn()) {
        setColor(cr, control.onTintColor().value_or(kSwitchOn), alpha);
        cairo_fill(cr);
    } else {
        setColor(cr, ui::Color::white(), alpha);
        // The path is kept so that the border strokes the same outline. The border comes second
        // because half of its width lies inside the fill.
        cairo_fill_preserve(cr);
        setColor(cr, kSwitchBorder, alpha);
        cairo_set_line_width(cr, 1.5);
        cairo_stroke(cr);
    }
    // The thumb leaves a gap of 2 on each side. On a 51 × 31 track starting at x = 0 it is 27
    // across, with its centre at 35.5 when on and 15.5 when off.
    const double thumb = h - 4;
    const double cx = control.isOn() ? track.maxX() - 2 - thumb / 2 : track.minX() + 2 + thumb / 2;
    cairo_arc(cr, cx, track.midY(), thumb / 2, 0, 2 * std::numbers::pi);
    setColor(cr, control.thumbTintColor().value_or(ui::Color::white()), alpha);
    cairo_fill_preserve(cr);
    // Scaling by `alpha` fades the thumb's outline along with the rest of a disabled switch.
    setColor(cr, ui::Color::black(), 0.12 * alpha);
    cairo_set_line_width(cr, 0.5);
    cairo_stroke(cr);
}

// Draws a still picture: no time is read here, so repeated calls with the same indicator give the
// same spokes.
void ControlDrawing::drawActivityIndicator(cairo_t* cr, const ui::ActivityIndicatorView& indicator) {
    const ui::Rect b = indicator.bounds();
    const double radius = std::min(b.width(), b.height()) / 2;
    if (radius <= 0) return;
    constexpr int kSpokes = 12;
    const double inner = radius * 0.45;
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_set_line_width(cr, std::max(1.0, radius * 0.18));
    for (int i = 0; i < kSpokes; ++i) {
        // Spoke 0 points straight up and the others follow clockwise, 30 degrees apart.
        const double angle = 2 * std::numbers::pi * i / kSpokes - std::numbers::pi / 2;
        // Opacity falls from 1 at spoke 0 to 0.65 at spoke 6 and about 0.36 at spoke 11.
        const double fade = 1.0 - 0.7 * static_cast<double>(i) / kSpokes;
        // Round caps reach half a line width past the end point, so the spoke stops short by that
        // much. For radius 10 the line is 1.8 wide and ends at 9.1, and its cap touches 10.
        const double edge = radius - cairo_get_line_width(cr) / 2;
        cairo_move_to(cr, b.midX() + std::cos(angle) * inner, b.midY() + std::sin(angle) * inner);
        cairo_line_to(cr, b.midX() + std::cos(angle) * edge, b.midY() + std::sin(angle) * edge);
        setColor(cr, indicator.color(), fade);
        cairo_stroke(cr);
    }
}

// The border is drawn first and unclipped. Text or placeholder and then the caret follow, clipped
// to the text area.
void ControlDrawing::drawTextField(cairo_t* cr, const ui::TextField& field) {
    const ui::Rect b = field.bounds();
    switch (field.borderStyle()) {
    case ui::TextBorderStyle::None: break;
    case ui::TextBorderStyle::Line:
        // A stroke straddles its path, so the inset of half the line width keeps all of it within
        // the bounds.
        cairo_rectangle(cr, b.x() + 0.5, b.y() + 0.5, b.width() - 1, b.height() - 1);
        setColor(cr, ui::Color::black());
        cairo_set_line_width(cr, 1);
        cairo_stroke(cr);
        break;
    case ui::TextBorderStyle::Bezel:
        cairo_rectangle(cr, b.x() + 0.5, b.y() + 0.5, b.width() - 1, b.height() - 1);
        setColor(cr, ui::Color::gray());
        cairo_set_line_width(cr, 1);
        cairo_stroke(cr);
        break;
    case ui::TextBorderStyle::RoundedRect:
        roundedRectPath(cr, b.insetBy(0.25, 0.25), 5);
        setColor(cr, ui::Color::white());
        cairo_fill_preserve(cr);
        setColor(cr, kHairline);
        cairo_set_line_width(cr, 0.5);
        cairo_stroke(cr);
        break;
    }

    const std::string shown = field.displayedText();
    // Editing takes precedence over the empty check, so an empty field being edited uses the
    // editing rectangle even while its placeholder shows.
    const ui::Rect area = field.isEditing() ? field.editingRectForBounds(b)
                                            : (shown.empty() ? field.placeholderRectForBounds(b) : field.textRectForBounds(b));
    // Leaves before cairo_save, which keeps save and restore paired. The border is already drawn.
    if (area.width() <= 0 || area.height() <= 0) return;
    cairo_save(cr);
    cairo_rectangle(cr, area.x(), area.y(), area.width(), area.height());
    cairo_clip(cr);
    const double lineHeight = field.font().lineHeight();
    TextDrawing::Style style{field.font(), field.textColor(), field.textAlignment(), std::nullopt, {}};
    double caretX = area.x();
    if (!shown.empty()) {
        // The measured width decides both where the line goes and whether it overflows. Alignment
        // applies only to text that fits.
        const double width = ui::TextMetrics::width(shown, field.font());
        ui::Rect box{area.x(), area.midY() - lineHeight / 2, width, lineHeight};
        if (width > area.width()) {
            // While typing the end of a long text stays in sight; otherwise its start does.
            if (field.isEditing()) box.origin.x = area.maxX() - width;
        } else if (style.alignment == ui::TextAlignment::Center) {
            // For an area at x = 10 that is 100 wide and text 40 wide, the box starts at 40.
            box.origin.x = area.x() + (area.width() - width) / 2;
        } else if (style.alignment == ui::TextAlignment::Right) {
            box.origin.x = area.maxX() - width;
        }
        // The box is exactly as wide as the text and already in place, so the alignment has been
        // used up.
        style.alignment = ui::TextAlignment::Left;
        TextDrawing::drawLine(cr, shown, box, style);
        // The caret goes after the last character; no cursor position inside the text is
        // consulted.
        caretX = box.maxX();
    } else if (!field.isEditing() || !field.placeholder().empty() || field.attributedPlaceholder()) {
        // An attributed placeholder wins over a plain one. Either is laid out as a single line
        // with its tail cut, and centred vertically by the height of its layout.
        if (const auto& attributed = field.attributedPlaceholder()) {
            const auto layout = ui::TextMetrics::layout(*attributed, field.font(), {area.width(), 0},
                                                        ui::LineBreakMode::TruncateTail, 1);
            style.color = ui::Color::placeholderGray();
            TextDrawing::drawLayout(cr, layout, {area.x(), area.midY() - layout.size.height / 2, area.width(),
                                                 layout.size.height},
                                    style, &*attributed);
        } else if (!field.placeholder().empty()) {
            const auto layout = ui::TextMetrics::layout(field.placeholder(), field.font(), {area.width(), 0},
                                                        ui::LineBreakMode::TruncateTail, 1);
            style.color = ui::Color::placeholderGray();
            TextDrawing::drawLayout(cr, layout, {area.x(), area.midY() - layout.size.height / 2, area.width(),
                                                 layout.size.height},
                                    style);
        }
        // With no text to follow, the caret takes the place where aligned text would begin; for
        // other alignments it stays at the left edge.
        if (field.textAlignment() == ui::TextAlignment::Center) caretX = area.midX();
        if (field.textAlignment() == ui::TextAlignment::Right) caretX = area.maxX() - 2;
    }
    if (field.isEditing()) {
        // The caret is 2 wide and held inside the clip. When a long text ends exactly at the right
        // edge, it would otherwise be cut away.
        fillRect(cr, {std::min(caretX, area.maxX() - 2), area.midY() - lineHeight / 2, 2, lineHeight},
                 field.tintColor());
    }
    cairo_restore(cr);
}

void ControlDrawing::drawTextView(cairo_t* cr, const ui::TextView& view) {
    constexpr double kLinePadding = 5;
    const ui::Rect b = view.bounds();
    // The line padding narrows the left and right sides only; top and bottom come from the
    // container inset alone.
    const ui::Rect area = b.insetBy(view.textContainerInset()).insetBy(kLinePadding, 0);
    if (area.width() <= 0 || area.height() <= 0) return;
    const auto layout = ui::TextMetrics::layout(view.text(), view.font(), {area.width(), 0}, ui::LineBreakMode::WordWrap);
    cairo_save(cr);
    // The clip is the whole bounds rather than `area`, so lines taller than the inset area may
    // still run into the lower inset.
    cairo_rectangle(cr, b.x(), b.y(), b.width(), b.height());
    cairo_clip(cr);
    TextDrawing::Style style{view.font(), view.textColor(), view.textAlignment(), std::nullopt, {}};
    TextDrawing::drawLayout(cr, layout, {area.x(), area.y(), area.width(), layout.size.height}, style);
    if (view.isEditing()) {
        const double lineHeight = view.font().lineHeight();
        double x = area.x();
        double y = area.y();
        // The caret follows the last line. With three lines of 20 in a layout 60 high it starts 40
        // below the top, and a layout without lines leaves it in the top left corner.
        if (!layout.lines.empty()) {
            x += layout.lines.back().width;
            y += layout.size.height - layout.lines.back().height;
        }
        fillRect(cr, {std::min(x, area.maxX() - 2), y, 2, lineHeight}, view.tintColor());
    }
    cairo_restore(cr);
}

void ControlDrawing::drawTableSeparators(cairo_t* cr, const ui::TableView& table) {
    if (table.separatorStyle() == ui::TableViewCellSeparatorStyle::None) return;
    for (const auto& subview : table.subviews()) {
        auto cell = std::dynamic_pointer_cast<ui::TableViewCell>(subview);
        // Only direct subviews that are cells count; other subviews and hidden cells get no line.
        if (!cell || cell->isHidden()) continue;
        const ui::Rect f = cell->frame();
        // The line starts after the cell's left margin but runs to its right edge, inside the
        // lowest half point of the cell.
        horizontalHairline(cr, f.minX() + ui::TableViewCell::kHorizontalMargin, f.maxX(), f.maxY());
    }
}

void ControlDrawing::drawCellAccessory(cairo_t* cr, const ui::TableViewCell& cell) {
    // An accessory view takes the place whatever accessoryType says.
    if (cell.accessoryView()) return;
    const ui::Rect b = cell.bounds();
    const double right = b.maxX() - ui::TableViewCell::kHorizontalMargin;
    const double cy = b.midY();
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    switch (cell.accessoryType()) {
    case ui::TableViewCellAccessoryType::None: return;
    case ui::TableViewCellAccessoryType::DisclosureIndicator:
        // The tip stops 1.5 short of the margin, leaving room for the rounded stroke, which
        // reaches 1 beyond its path.
        cairo_move_to(cr, right - 8, cy - 6.5);
        cairo_line_to(cr, right - 1.5, cy);
        cairo_line_to(cr, right - 8, cy + 6.5);
        setColor(cr, ui::Color::fromRGB255(199, 199, 204));
        cairo_set_line_width(cr, 2);
        cairo_stroke(cr);
        return;
    case ui::TableViewCellAccessoryType::Checkmark:
        cairo_move_to(cr, right - 14, cy);
        cairo_line_to(cr, right - 9, cy + 5);
        cairo_line_to(cr, right, cy - 6);
        setColor(cr, cell.tintColor());
        cairo_set_line_width(cr, 2);
        cairo_stroke(cr);
        return;
    case ui::TableViewCellAccessoryType::DetailDisclosureButton:
    case ui::TableViewCellAccessoryType::DetailButton:
        // Both detail types share this picture. The centre is 11 from the margin, so radius 10
        // plus half the stroke ends 0.25 inside it.
        cairo_arc(cr, right - 11, cy, 10, 0, 2 * std::numbers::pi);
        setColor(cr, cell.tintColor());
        cairo_set_line_width(cr, 1.5);
        cairo_stroke(cr);
        // The stem and the dot above it are both 2 wide and centred on the circle's x.
        fillRect(cr, {right - 12, cy - 2, 2, 7}, cell.tintColor());
        fillRect(cr, {right - 12, cy - 6, 2, 2}, cell.tintColor());
        return;
    }
}

void ControlDrawing::drawNavigationBar(cairo_t* cr, const ui::NavigationBar& bar, ImageDrawing& images) {
    const ui::Rect b = bar.bounds();
    // Without a tint or the black style no colour is painted, and what lies behind the bar stays
    // visible.
    if (bar.barTintColor()) fillRect(cr, b, *bar.barTintColor());
    else if (bar.barStyle() == ui::BarStyle::Black) fillRect(cr, b, ui::Color::fromWhite(0.1));
    if (auto image = bar.backgroundImage()) images.draw(cr, *image, b);
    if (auto shadow = bar.shadowImage()) {
        // The shadow hangs below the bar, outside its bounds, so a clip to the bar would remove
        // it. The hairline used otherwise stays inside the bottom edge.
        images.draw(cr, *shadow, ui::Rect{b.x(), b.maxY(), b.width(), shadow->size().height});
    } else {
        horizontalHairline(cr, b.minX(), b.maxX(), b.maxY(), ui::Color::black().withAlpha(0.3));
    }
}

void ControlDrawing::drawTabBar(cairo_t* cr, const ui::TabBar& bar) {
    const ui::Rect b = bar.bounds();
    if (bar.barTintColor()) fillRect(cr, b, *bar.barTintColor());
    // Filled directly because horizontalHairline would put the line above `y`, outside the bar.
    fillRect(cr, {b.x(), b.y(), b.width(), kHairlineWidth}, ui::Color::black().withAlpha(0.3));
}

void ControlDrawing::drawAlertSeparators(cairo_t* cr, const ui::AlertView& alert) {
    const ui::Rect b = alert.bounds();
    for (const auto& subview : alert.subviews()) {
        if (!std::dynamic_pointer_cast<ui::Button>(subview) || subview->isHidden()) continue;
        const ui::Rect f = subview->frame();
        // Adding the line's width makes it start exactly at the button's top edge instead of above
        // it.
        horizontalHairline(cr, f.minX(), f.maxX(), f.minY() + kHairlineWidth);
        // Only a button starting more than 1 right of the alert's edge has a neighbour on its left
        // to be divided from. With buttons at x = 0 and x = 135, just the second gets this line.
        if (f.minX() > b.minX() + 1) fillRect(cr, {f.minX(), f.minY(), kHairlineWidth, f.height()}, kHairline);
    }
}

void ControlDrawing::drawHudProgress(cairo_t* cr, const ui::ProgressHud& hud) {
    if (hud.mode() != ui::ProgressHudMode::Determinate) return;
    constexpr double kIndicatorSize = 37;
    const ui::Rect box = hud.boxFrame();
    const double cx = box.midX();
    const double cy = box.minY() + hud.margin() + kIndicatorSize / 2;
    // Half of the 2 wide ring lies outside its path, so radius 17.5 makes it fill the 37 wide
    // indicator exactly.
    const double radius = kIndicatorSize / 2 - 1;
    // A NaN or infinite progress shows as 0, and values outside 0 to 1 are cut to that range.
    const double progress = std::clamp(std::isfinite(hud.progress()) ? hud.progress() : 0.0, 0.0, 1.0);
    setColor(cr, ui::Color::white());
    cairo_set_line_width(cr, 2);
    cairo_arc(cr, cx, cy, radius, 0, 2 * std::numbers::pi);
    cairo_stroke(cr);
    // At 0 the empty ring remains.
    if (progress <= 0) return;
    const double start = -std::numbers::pi / 2;
    cairo_move_to(cr, cx, cy);
    // The wedge grows clockwise from the top: progress 0.25 ends pointing right. Its radius of
    // 14.5 leaves a gap of 2 to the ring's inner edge at 16.5.
    cairo_arc(cr, cx, cy, radius - 3, start, start + progress * 2 * std::numbers::pi);
    cairo_close_path(cr);
    cairo_fill(cr);
}

} // namespace render
