#pragma once

#include "platform/base/Bitmap.h"

#include <functional>
#include <optional>
#include <string>

typedef struct _cairo cairo_t;

namespace render {

// Writes an opaque picture to PNG while it is being drawn: the picture is drawn band by band into a few band
// surfaces, and other threads compress the bands drawn (each on its own, as a part of the picture's compressed
// stream) while the next is drawn. A screenshot so costs about its drawing rather than drawing and compressing one
// after the other, and a few bands of memory rather than the whole picture. Compression is fast (level 1, no
// filter), as screenshots want.
class BandedPngWriter {
public:
    // Draws the rows of one band: `cr` is a context on the band's surface, already moved so that its origin is the
    // picture's origin in device pixels (rows outside the band are cut away), and painted black.
    using DrawBand = std::function<void(cairo_t* cr)>;

    // The PNG (RGB, no alpha) of a `width` × `height` picture drawn `bandRows` rows at a time; nothing for an invalid
    // size or when encoding fails.
    static std::optional<std::string> encode(int width, int height, int bandRows, const DrawBand& draw);
};

} // namespace render
