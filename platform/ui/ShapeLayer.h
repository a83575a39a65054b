#pragma once

#include <memory>
#include <vector>

#include "platform/ui/BezierPath.h"
#include "platform/ui/Color.h"
#include "platform/ui/Geometry.h"

namespace ui {

enum class LineJoin { Miter, Round, Bevel };

// A layer that draws one path: what a view keeps as its mask shape, or a drawing added over a view (a dashed
// line, say). Only the filled outline shows through a mask; points are in the layer's own coordinates, whose
// origin is the frame's origin.
struct ShapeLayer {
    Rect frame;
    std::shared_ptr<BezierPath> path;
    Color fillColor = Color::black();
    Color backgroundColor = Color::clear();
    // The path's stroke; nothing is stroked while the colour is clear.
    Color strokeColor = Color::clear();
    double lineWidth = 1;
    LineJoin lineJoin = LineJoin::Miter;
    // Lengths of dash and gap, repeated along the stroke; empty for a solid stroke.
    std::vector<double> lineDashPattern;

    // Whether `point` lies in the filled outline (nothing is filled without a path).
    bool contains(Point point) const { return path && path->contains(point); }
};

} // namespace ui
