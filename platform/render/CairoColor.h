#pragma once

#include <cairo.h>

#include "platform/ui/Color.h"

namespace render {

// Makes `color`, with its alpha scaled by `alpha`, the source of the next cairo drawing operation.
inline void setColor(cairo_t* cr, const ui::Color& color, double alpha = 1.0) {
    cairo_set_source_rgba(cr, color.r, color.g, color.b, color.a * alpha);
}

} // namespace render
