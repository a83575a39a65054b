#pragma once

#include "platform/base/Bitmap.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

typedef struct _cairo cairo_t;
typedef struct _cairo_surface cairo_surface_t;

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

    // The band surfaces a picture is drawn into. Made ahead (makeBands), or kept from one picture for the next, they
    // spare the picture their allocation: fresh memory costs a page fault per page on its first use.
    // A picture's bands share one page block where that pays.
    using Bands = std::vector<std::shared_ptr<cairo_surface_t>>;
    static Bands makeBands(int width, int height, int bandRows);
    // How many sets of band surfaces this process has made (makeBands, and encode without fitting bands).
    static std::size_t setsMade();
    // The rows per band for a `width` × `height` picture: `preferredRows`, or fewer (down to half as many) when
    // that lets all its band surfaces share one huge page.
    static int bandRowsFor(int width, int height, int preferredRows);

    // The PNG (RGB, no alpha) of a `width` × `height` picture drawn `bandRows` rows at a time; nothing for an invalid
    // size or when encoding fails. With `bands`, the band surfaces are taken from there when they fit the picture,
    // and left there afterwards.
    static std::optional<std::string> encode(int width, int height, int bandRows, const DrawBand& draw,
                                             Bands* bands = nullptr);
};

} // namespace render
