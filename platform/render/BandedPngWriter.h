#pragma once

#include "platform/base/Bitmap.h"

#include <functional>
#include <optional>
#include <string>

typedef struct _cairo cairo_t;

namespace render {

// Writes an opaque picture to PNG while it is being drawn: the picture is drawn band by band into two band
// surfaces, and a second thread compresses one band while the next is drawn. A screenshot so costs the longer of
// drawing and compressing rather than both, and two bands of memory rather than the whole picture.
class BandedPngWriter {
public:
    // Draws the rows of one band: `cr` is a context on the band's surface, already moved so that its origin is the
    // picture's origin in device pixels (rows outside the band are cut away), and painted black.
    using DrawBand = std::function<void(cairo_t* cr)>;

    // The PNG (RGB, no alpha) of a `width` × `height` picture drawn `bandRows` rows at a time; nothing for an invalid
    // size or when encoding fails.
    static std::optional<std::string> encode(int width, int height, int bandRows, const DrawBand& draw,
                                             base::Bitmap::PngCompression compression);
};

} // namespace render
