/*
 * Describes an outline by a rectangle, a set of rounded corners and one radius, or else an open
 * line by its two points. The constructor normalises its input, so contains can rely on a
 * standardized rectangle and a radius no larger than half the shorter side. A line starts as an
 * empty outline and gets its points and spanned rectangle afterwards.
 */
#include "platform/ui/BezierPath.h"

#include <algorithm>
#include <cmath>

namespace ui {

BezierPath::BezierPath(const Rect& rect, RectCorners corners, double radius)
    : rect_(rect.standardized()), corners_(corners & RectCorner::AllCorners) {
    const double limit = std::min(rect_.width(), rect_.height()) / 2;
    // A radius of 30 on a 100 by 40 rectangle becomes 20.
    radius_ = std::isfinite(radius) && radius > 0 ? std::min(radius, limit) : 0;
    // Without a radius no corner counts as rounded, which lets contains stop after the rectangle
    // test. An empty rectangle ends here too, since its limit is 0.
    if (radius_ <= 0) corners_ = RectCorner::None;
}

std::shared_ptr<BezierPath> BezierPath::withRect(const Rect& rect) {
    return std::shared_ptr<BezierPath>(new BezierPath(rect, RectCorner::None, 0));
}

std::shared_ptr<BezierPath> BezierPath::withRoundedRect(const Rect& rect, RectCorners corners, double radius) {
    return std::shared_ptr<BezierPath>(new BezierPath(rect, corners, radius));
}

std::shared_ptr<BezierPath> BezierPath::withLine(Point from, Point to) {
    auto path = std::shared_ptr<BezierPath>(new BezierPath({}, RectCorner::None, 0));
    const bool finite = std::isfinite(from.x) && std::isfinite(from.y) && std::isfinite(to.x) && std::isfinite(to.y);
    // The path returned here has no points, so isLine() is false for it and its bounds are empty.
    if (!finite) return path;
    path->line_ = {from, to};
    path->rect_ = Rect{std::min(from.x, to.x), std::min(from.y, to.y), std::abs(to.x - from.x),
                       std::abs(to.y - from.y)};
    return path;
}

bool BezierPath::contains(Point point) const {
    // Must come before the rectangle test, because a slanted line spans a rectangle with an area.
    if (isLine()) return false;
    if (!rect_.contains(point)) return false;
    if (corners_ == RectCorner::None) return true;
    const double r = radius_;
    // As the radius is at most half of either side, the corner squares do not overlap and a point
    // belongs to one at most. For a 100 by 40 rectangle at the origin with radius 20, the point
    // (2, 2) is about 25.5 from the centre (20, 20) and so lies outside.
    const bool left = point.x < rect_.minX() + r;
    const bool right = point.x > rect_.maxX() - r;
    const bool top = point.y < rect_.minY() + r;
    const bool bottom = point.y > rect_.maxY() - r;
    // Inside a rounded corner's square, the point must also lie within that corner's circle.
    auto insideArc = [&](double cx, double cy) { return std::hypot(point.x - cx, point.y - cy) <= r; };
    if (top && left && (corners_ & RectCorner::TopLeft)) return insideArc(rect_.minX() + r, rect_.minY() + r);
    if (top && right && (corners_ & RectCorner::TopRight)) return insideArc(rect_.maxX() - r, rect_.minY() + r);
    if (bottom && left && (corners_ & RectCorner::BottomLeft)) return insideArc(rect_.minX() + r, rect_.maxY() - r);
    if (bottom && right && (corners_ & RectCorner::BottomRight)) return insideArc(rect_.maxX() - r, rect_.maxY() - r);
    return true;
}

} // namespace ui
