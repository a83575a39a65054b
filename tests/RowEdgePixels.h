#pragma once

// Whether a line is drawn along the bottom edge of a table row, read from the rendered window: separator lines the
// screens turn off must not show between two rows.

#include <cmath>

#include "platform/base/Bitmap.h"
#include "platform/ui/Geometry.h"

namespace rowedge {

// The pixels of a row's last point (from its left to its right edge, in window points) that differ from the pixel
// three points above them in the same column. A line along the bottom edge shows as such pixels; a plain bottom
// edge (whatever its colour) has none.
inline int pixelsLinedUnderRow(const base::Bitmap& picture, double scale, const ui::Rect& rowInWindow) {
    const int left = static_cast<int>(std::ceil(rowInWindow.minX() * scale));
    const int right = static_cast<int>(std::floor(rowInWindow.maxX() * scale));
    const int bottom = static_cast<int>(std::floor(rowInWindow.maxY() * scale));
    const int band = static_cast<int>(std::ceil(scale));
    const int reference = bottom - static_cast<int>(std::lround(3 * scale));
    int lined = 0;
    for (int y = bottom - band; y < bottom; ++y) {
        if (y < 0 || y >= picture.height() || reference < 0) continue;
        for (int x = left; x < right && x < picture.width(); ++x) {
            if (picture.pixelAt(x, y) != picture.pixelAt(x, reference)) ++lined;
        }
    }
    return lined;
}

} // namespace rowedge
