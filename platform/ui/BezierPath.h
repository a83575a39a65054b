#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/ui/Geometry.h"

namespace ui {

// Corners of a rectangle, combined with `|`.
using RectCorners = std::uint32_t;
namespace RectCorner {
inline constexpr RectCorners None = 0;
inline constexpr RectCorners TopLeft = 1u << 0;
inline constexpr RectCorners TopRight = 1u << 1;
inline constexpr RectCorners BottomLeft = 1u << 2;
inline constexpr RectCorners BottomRight = 1u << 3;
inline constexpr RectCorners AllCorners = TopLeft | TopRight | BottomLeft | BottomRight;
} // namespace RectCorner

// An outline for masks and hit tests: a rectangle whose chosen corners are quarter circles of one radius.
// The radius is limited to half the shorter side, as the toolkit draws it; a negative or non-finite radius
// counts as 0. A path can also be an open line, which a shape layer strokes and which encloses nothing.
class BezierPath {
public:
    static std::shared_ptr<BezierPath> withRect(const Rect& rect);
    static std::shared_ptr<BezierPath> withRoundedRect(const Rect& rect, RectCorners corners, double radius);
    // One straight segment; a non-finite end gives an empty line.
    static std::shared_ptr<BezierPath> withLine(Point from, Point to);

    bool isLine() const { return !line_.empty(); }
    // The line's points in order (empty for an outline).
    const std::vector<Point>& linePoints() const { return line_; }

    // The rectangle the outline fills (for a line, the rectangle its points span).
    Rect bounds() const { return rect_; }
    RectCorners roundedCorners() const { return corners_; }
    // The radius the corners are drawn with (after limiting).
    double cornerRadius() const { return radius_; }

    // Whether `point` lies inside the outline (never for a line). Like Rect::contains, the far edges lie outside.
    bool contains(Point point) const;

private:
    BezierPath(const Rect& rect, RectCorners corners, double radius);

    Rect rect_;
    RectCorners corners_ = RectCorner::None;
    double radius_ = 0;
    std::vector<Point> line_;
};

} // namespace ui
