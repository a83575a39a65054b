/*
 * Draws the icons and the glasses illustration as vector shapes on a Canvas. An icon's points are
 * fractions of the box it is given, so it scales with that box, and y grows downwards. Curves that
 * go beyond the Canvas helpers are built on its cairo context, starting from a fresh path. The
 * glasses are put together from a sampled lens outline and a rim width that follows the overall
 * width, painted in order: lens fill, rim or thin edge, then bridge and temples over them.
 */
#include "tools/image-gen/Glyphs.h"

#include <cairo.h>

#include <cmath>
#include <numbers>

namespace imagegen::glyph {

namespace {

// A twelfth of the size, but at least 1 so that small icons keep a visible line. The icons
// multiply it by 1.2: size 24 gives 2 and then 2.4, and sizes up to 12 give 1.2.
double strokeFor(double size) { return std::max(1.0, size / 12); }

// The outline of one lens of the given shape, as a closed list of points around (cx, cy).
std::vector<Point> lensOutline(FrameShape shape, double cx, double cy, double rx, double ry) {
    // Point 0 is the right end, and as y grows downwards the points run through the bottom (12)
    // and the left end (24) to the top (36). The start is not repeated at the end. The half rim in
    // glasses() picks its points by this order.
    std::vector<Point> points;
    constexpr int kSteps = 48;
    for (int i = 0; i < kSteps; ++i) {
        double t = 2 * std::numbers::pi * i / kSteps;
        double c = std::cos(t), s = std::sin(t);
        double x = c, y = s;
        switch (shape) {
        case FrameShape::Round: break;
        // The power takes the absolute value because a negative base with a fractional exponent
        // gives NaN; copysign puts the sign back. At 45 degrees 0.707 becomes about 0.886, which
        // pushes the corner outwards.
        case FrameShape::Square: {
            // A superellipse: square with softened corners.
            x = std::copysign(std::pow(std::abs(c), 0.35), c);
            y = std::copysign(std::pow(std::abs(s), 0.35), s);
            break;
        }
        case FrameShape::Aviator:
            // Flat top, deep rounded bottom that leans towards the nose.
            y = s < 0 ? s * 0.55 : s * 1.1;
            // Only the lower half is skewed: at c = 0.5 x is 0.48, at c = -0.5 it is -0.44. The
            // outline thus leans to the right, which is the nose side of the left lens; the right
            // lens is mirrored later.
            x = c * (s > 0 ? 0.92 + 0.08 * c : 1.0);
            break;
        // The lift grows with the square of c, so it is nothing at the middle of the top and
        // strongest near the ends: at s = -0.5 y goes from -0.4 to about -0.66. The lower half is
        // only flattened.
        case FrameShape::CatEye:
            // Upswept outer corners.
            y = s * 0.8 - (s < 0 ? 0.35 * std::abs(c) * std::abs(c) : 0.0);
            break;
        case FrameShape::Polygon: {
            // A hexagon with flat top and bottom: the unit circle's point pulled in onto the hexagon's edge.
            const double sector = std::numbers::pi / 3;
            // The angle from the middle of the current edge, between -30 and 30 degrees. The
            // factor below is 1 at a corner and cos 30, about 0.866, at mid-edge. With 48 steps a
            // corner falls on every eighth point, so none is cut off.
            const double within = std::fmod(t, sector) - sector / 2;
            const double onEdge = std::cos(sector / 2) / std::cos(within);
            x = c * onEdge;
            y = s * onEdge;
            break;
        }
        }
        points.push_back({cx + rx * x, cy + ry * y});
    }
    return points;
}

} // namespace

Rgba shopRed() { return Rgba::hex("#c62424"); }

Rgba shopLightRed() { return Rgba::hex("#fd6262"); }

void house(Canvas& canvas, double x, double y, double size, const Rgba& color) {
    double s = size, lw = strokeFor(size) * 1.2;
    canvas.polyline({{x + s * 0.1, y + s * 0.48}, {x + s * 0.5, y + s * 0.12}, {x + s * 0.9, y + s * 0.48}}, lw, color);
    canvas.polyline({{x + s * 0.22, y + s * 0.4}, {x + s * 0.22, y + s * 0.88}, {x + s * 0.78, y + s * 0.88},
                     {x + s * 0.78, y + s * 0.4}},
                    lw, color);
    // The door's bottom, 0.62 + 0.26, lands on the floor line at 0.88.
    canvas.rect(x + s * 0.42, y + s * 0.62, s * 0.16, s * 0.26, color);
}

void bag(Canvas& canvas, double x, double y, double size, const Rgba& color) {
    double s = size, lw = strokeFor(size) * 1.2;
    canvas.strokeRoundedRect(x + s * 0.15, y + s * 0.32, s * 0.7, s * 0.58, s * 0.08, lw, color);
    cairo_t* cr = canvas.context();
    // Without a fresh path, cairo would join the arc by a line to any point left over from earlier
    // drawing.
    cairo_new_path(cr);
    // With y downwards, the angles from pi to 2 pi trace the upper half of the circle. Its centre
    // sits just below the bag's top edge at 0.32, so the handle's ends meet that edge.
    cairo_arc(cr, x + s * 0.5, y + s * 0.34, s * 0.17, std::numbers::pi, 2 * std::numbers::pi);
    cairo_set_source_rgba(cr, color.red, color.green, color.blue, color.alpha);
    cairo_set_line_width(cr, lw);
    cairo_stroke(cr);
    canvas.circle(x + s * 0.36, y + s * 0.5, lw * 0.7, color);
    canvas.circle(x + s * 0.64, y + s * 0.5, lw * 0.7, color);
}

void cart(Canvas& canvas, double x, double y, double size, const Rgba& color) {
    double s = size, lw = strokeFor(size) * 1.2;
    canvas.polyline({{x + s * 0.06, y + s * 0.18},
                     {x + s * 0.2, y + s * 0.18},
                     {x + s * 0.3, y + s * 0.66},
                     {x + s * 0.82, y + s * 0.66},
                     {x + s * 0.92, y + s * 0.3},
                     {x + s * 0.24, y + s * 0.3}},
                    lw, color);
    canvas.circle(x + s * 0.36, y + s * 0.82, s * 0.07, color);
    canvas.circle(x + s * 0.76, y + s * 0.82, s * 0.07, color);
}

void person(Canvas& canvas, double x, double y, double size, const Rgba& color) {
    double s = size, lw = strokeFor(size) * 1.2;
    canvas.strokeCircle(x + s * 0.5, y + s * 0.32, s * 0.18, lw, color);
    cairo_t* cr = canvas.context();
    cairo_new_path(cr);
    // Slightly less than a half circle, so the shoulders end a little above the arc's centre, at
    // about 0.87 of the size, and their top at 0.58 stays clear of the head.
    cairo_arc(cr, x + s * 0.5, y + s * 0.92, s * 0.34, std::numbers::pi * 1.05, std::numbers::pi * 1.95);
    cairo_set_source_rgba(cr, color.red, color.green, color.blue, color.alpha);
    cairo_set_line_width(cr, lw);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_stroke(cr);
}

void chevronLeft(Canvas& canvas, double x, double y, double w, double h, double lineWidth, const Rgba& color) {
    double inset = lineWidth / 2 + 0.5;
    canvas.polyline({{x + w - inset, y + inset}, {x + inset, y + h / 2}, {x + w - inset, y + h - inset}}, lineWidth,
                    color);
}

void check(Canvas& canvas, double x, double y, double size, double lineWidth, const Rgba& color) {
    double s = size;
    canvas.polyline({{x + s * 0.18, y + s * 0.52}, {x + s * 0.42, y + s * 0.74}, {x + s * 0.84, y + s * 0.28}},
                    lineWidth, color);
}

void cross(Canvas& canvas, double x, double y, double size, double lineWidth, const Rgba& color) {
    double s = size;
    canvas.polyline({{x + s * 0.22, y + s * 0.22}, {x + s * 0.78, y + s * 0.78}}, lineWidth, color);
    canvas.polyline({{x + s * 0.78, y + s * 0.22}, {x + s * 0.22, y + s * 0.78}}, lineWidth, color);
}

void star(Canvas& canvas, double cx, double cy, double radius, const Rgba& color) {
    std::vector<Point> points;
    // Tips and notches alternate every 36 degrees, starting with a tip straight up. A five-pointed
    // star reaches less far down than up, so it is shifted down by 0.08 of the radius: with radius
    // 100 it spans from 92 above cy to about 89 below.
    for (int i = 0; i < 10; ++i) {
        double r = i % 2 == 0 ? radius : radius * 0.45;
        double t = -std::numbers::pi / 2 + i * std::numbers::pi / 5;
        points.push_back({cx + r * std::cos(t), cy + r * std::sin(t) + radius * 0.08});
    }
    canvas.polygon(points, color);
}

void bubble(Canvas& canvas, double x, double y, double size, const Rgba& color) {
    double s = size, lw = strokeFor(size) * 1.2;
    canvas.strokeRoundedRect(x + s * 0.1, y + s * 0.14, s * 0.8, s * 0.58, s * 0.14, lw, color);
    // The tail starts at 0.68, above the outline's bottom edge at 0.72, so that the two join
    // without a gap.
    canvas.polygon({{x + s * 0.3, y + s * 0.68}, {x + s * 0.3, y + s * 0.9}, {x + s * 0.52, y + s * 0.68}}, color);
    for (int i = 0; i < 3; ++i) canvas.circle(x + s * (0.32 + 0.18 * i), y + s * 0.43, lw * 0.8, color);
}

void share(Canvas& canvas, double x, double y, double size, const Rgba& color) {
    double s = size, lw = strokeFor(size) * 1.2;
    canvas.polyline({{x + s * 0.32, y + s * 0.42}, {x + s * 0.2, y + s * 0.42}, {x + s * 0.2, y + s * 0.88},
                     {x + s * 0.8, y + s * 0.88}, {x + s * 0.8, y + s * 0.42}, {x + s * 0.68, y + s * 0.42}},
                    lw, color);
    canvas.polyline({{x + s * 0.5, y + s * 0.62}, {x + s * 0.5, y + s * 0.1}}, lw, color);
    canvas.polyline({{x + s * 0.34, y + s * 0.26}, {x + s * 0.5, y + s * 0.1}, {x + s * 0.66, y + s * 0.26}}, lw, color);
}

void funnel(Canvas& canvas, double x, double y, double size, const Rgba& color) {
    double s = size, lw = strokeFor(size) * 1.2;
    canvas.polyline({{x + s * 0.1, y + s * 0.15}, {x + s * 0.9, y + s * 0.15}, {x + s * 0.58, y + s * 0.52},
                     {x + s * 0.58, y + s * 0.85}, {x + s * 0.42, y + s * 0.75}, {x + s * 0.42, y + s * 0.52}},
                    lw, color, true);
}

void clock(Canvas& canvas, double x, double y, double size, const Rgba& color) {
    double s = size, lw = strokeFor(size) * 1.2;
    canvas.strokeCircle(x + s / 2, y + s / 2, s * 0.4, lw, color);
    canvas.polyline({{x + s * 0.5, y + s * 0.26}, {x + s * 0.5, y + s * 0.5}, {x + s * 0.68, y + s * 0.62}}, lw, color);
}

void twoFrames(Canvas& canvas, double x, double y, double size, const Rgba& color) {
    double s = size, lw = strokeFor(size) * 1.2;
    canvas.strokeRoundedRect(x + s * 0.1, y + s * 0.1, s * 0.5, s * 0.5, s * 0.08, lw, color);
    canvas.strokeRoundedRect(x + s * 0.4, y + s * 0.4, s * 0.5, s * 0.5, s * 0.08, lw, color);
}

void triangle(Canvas& canvas, double x, double y, double w, double h, bool pointsUp, const Rgba& color) {
    if (pointsUp) {
        canvas.polygon({{x, y + h}, {x + w / 2, y}, {x + w, y + h}}, color);
    } else {
        canvas.polygon({{x, y}, {x + w, y}, {x + w / 2, y + h}}, color);
    }
}

double rimWidth(double width, RimWeight weight) {
    // At width 200 the weights give 7 for regular, 2.8 for thin, 9.45 for thick and 11.9 for soft.
    // At small widths the floor of 1 applies, so at width 20 thin and regular are the same.
    const double regular = std::max(1.0, width * 0.035);
    switch (weight) {
    case RimWeight::Thin: return std::max(1.0, regular * 0.4);
    case RimWeight::Regular: break;
    case RimWeight::Thick: return regular * 1.35;
    case RimWeight::Soft: return regular * 1.7;
    }
    return regular;
}

void glasses(Canvas& canvas, double cx, double cy, double width, FrameShape shape, const Rgba& frame,
             const Rgba& lens, const GlassesStyle& style) {
    double lensRx = width * 0.2, lensRy = width * (shape == FrameShape::Round ? 0.2 : 0.15);
    double gap = width * 0.06;
    const double regular = rimWidth(width, RimWeight::Regular);
    const double lw = rimWidth(width, style.weight);
    // The gap is half the distance between the lenses. At width 100 the lens centres lie 26 from
    // cx, the outer lens edges 46 and the temple ends 54, so the drawing is 108 across, a little
    // more than `width`.
    double leftCx = cx - gap - lensRx, rightCx = cx + gap + lensRx;
    // The thin line of a lens edge the frame does not rim.
    const Rgba edge = Rgba::grey(150, 0.8);
    const double edgeWidth = std::max(1.0, regular * 0.25);
    // Silicone is soft and a little translucent: its rims are lighter along their middle.
    const Rgba softCore = {frame.red + (1 - frame.red) * 0.35, frame.green + (1 - frame.green) * 0.35,
                           frame.blue + (1 - frame.blue) * 0.35, frame.alpha};
    // The soft core is a second, narrower line over the first, so it has to be drawn after it.
    auto rimLine = [&](const std::vector<Point>& line, double lineWidth, bool closed) {
        canvas.polyline(line, lineWidth, frame, closed);
        if (style.weight == RimWeight::Soft) canvas.polyline(line, lineWidth * 0.35, softCore, closed);
    };
    double lensTop = cy;
    for (int side = 0; side < 2; ++side) {
        double lensCx = side == 0 ? leftCx : rightCx;
        auto outline = lensOutline(shape, lensCx, cy, lensRx, lensRy);
        // Collects the highest point of the outlines (the smallest y), where the double bridge's
        // bar goes after the loop. Mirroring changes x alone, so taking it beforehand is fine.
        for (const auto& point : outline) lensTop = std::min(lensTop, point.y);
        if (side == 1) {
            // Mirror the right lens so asymmetric shapes face the nose.
            for (auto& point : outline) point.x = 2 * lensCx - point.x;
        }
        // The lens is filled before its rim so that the rim covers the edge of the fill. A fading
        // tint ends at a fifth of the lens's alpha, for example 0.5 down to 0.1.
        if (style.tint == LensTint::Gradient) {
            canvas.polygon(outline, lens, lens.withAlpha(lens.alpha * 0.2));
        } else {
            canvas.polygon(outline, lens);
        }
        switch (style.rim) {
        case Rim::Full: rimLine(outline, lw, true); break;
        case Rim::Half: {
            canvas.polyline(outline, edgeWidth, edge, true);
            // The upper half of the outline, from its left end over the top to its right end (the outline starts
            // at the right and runs through the bottom first); the bar is at least as strong as a usual rim.
            std::vector<Point> upper;
            const std::size_t n = outline.size();
            // Takes points 24 to 48, where 48 wraps round to point 0 so that the bar reaches the
            // other end. Mirroring keeps the order of the points, so the same range is the upper
            // half of the right lens too.
            for (std::size_t i = n / 2; i <= n; ++i) upper.push_back(outline[i % n]);
            // A thin weight does not thin this bar: at width 200 it is 7 * 1.3 = 9.1, not 2.8 *
            // 1.3.
            rimLine(upper, std::max(lw, regular) * 1.3, false);
            break;
        }
        case Rim::None: canvas.polyline(outline, edgeWidth, edge, true); break;
        }
    }
    // Bridge and temples, as heavy as the rims; a double bridge's lower one sits below the bar across the tops.
    const double bridgeEnds = style.doubleBridge ? 0.15 : 0.45;
    // Both factors are heights above cy in lens half heights. The curve rises three quarters of
    // the way from its ends to its control points, so a single bridge peaks at 0.675 and a double
    // one's lower bridge at about 0.34, leaving room for the bar.
    const double bridgeBow = style.doubleBridge ? 0.4 : 0.75;
    cairo_t* cr = canvas.context();
    cairo_new_path(cr);
    // The ends reach 0.3 of the line's width past the gap into the lenses, so that the bridge
    // overlaps the rims.
    cairo_move_to(cr, cx - gap - lw * 0.3, cy - lensRy * bridgeEnds);
    cairo_curve_to(cr, cx - gap * 0.3, cy - lensRy * bridgeBow, cx + gap * 0.3, cy - lensRy * bridgeBow,
                   cx + gap + lw * 0.3, cy - lensRy * bridgeEnds);
    cairo_set_source_rgba(cr, frame.red, frame.green, frame.blue, frame.alpha);
    cairo_set_line_width(cr, lw);
    cairo_stroke(cr);
    if (style.doubleBridge) {
        canvas.polyline({{leftCx + lensRx * 0.4, lensTop}, {rightCx - lensRx * 0.4, lensTop}}, lw, frame);
    }
    double outer = lensRx * 2 + gap;
    // Each temple is a short stub that starts slightly inside the lens's outer end and rises
    // outwards by 8% of the width.
    canvas.polyline({{cx - outer + lw * 0.2, cy - lensRy * 0.55}, {cx - outer - width * 0.08, cy - lensRy * 0.7}},
                    lw, frame);
    canvas.polyline({{cx + outer - lw * 0.2, cy - lensRy * 0.55}, {cx + outer + width * 0.08, cy - lensRy * 0.7}},
                    lw, frame);
}

} // namespace imagegen::glyph
