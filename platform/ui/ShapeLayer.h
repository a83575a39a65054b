#pragma once

#include <memory>

#include "platform/ui/BezierPath.h"
#include "platform/ui/Color.h"
#include "platform/ui/Geometry.h"

namespace ui {

// A layer that draws one outline: what a view keeps as its mask shape. Only the filled outline shows through a
// mask; points are in the layer's own coordinates.
struct ShapeLayer {
    Rect frame;
    std::shared_ptr<BezierPath> path;
    Color fillColor = Color::black();
    Color backgroundColor = Color::clear();

    // Whether `point` lies in the filled outline (nothing is filled without a path).
    bool contains(Point point) const { return path && path->contains(point); }
};

} // namespace ui
