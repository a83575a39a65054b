#pragma once

#include "platform/render/CairoImage.h"
#include "platform/ui/Color.h"
#include "platform/ui/Geometry.h"
#include "platform/ui/Image.h"
#include "platform/ui/View.h"

#include <cairo.h>

#include <map>
#include <optional>
#include <memory>
#include <utility>

namespace render {

// Draws ui::Image pictures. Converted surfaces are kept while their bitmap lives, so a window redrawn every frame
// does not convert the same pictures again.
class ImageDrawing {
public:
    // Where an image of `imageSize` points goes inside `bounds` for a content mode.
    static ui::Rect rectForContentMode(ui::Size imageSize, const ui::Rect& bounds, ui::ContentMode mode);

    // Draws the image (turned upright) stretched into `destination`, at `alpha`. A `shade` is laid over the
    // picture's own pixels only (a pressed button darkens its image, not the rectangle around it).
    void draw(cairo_t* cr, const ui::Image& image, const ui::Rect& destination, double alpha = 1.0,
              std::optional<ui::Color> shade = std::nullopt);
    // Draws the image into `bounds` as `mode` places it.
    void draw(cairo_t* cr, const ui::Image& image, const ui::Rect& bounds, ui::ContentMode mode, double alpha = 1.0,
              std::optional<ui::Color> shade = std::nullopt);

    std::size_t cachedSurfaceCount() const { return cache_.size(); }

private:
    SurfacePtr surfaceFor(const ui::Image& image);
    void dropDeadEntries();

    struct Entry {
        std::weak_ptr<const base::Bitmap> bitmap;
        SurfacePtr surface;
    };
    std::map<std::pair<const base::Bitmap*, int>, Entry> cache_;
};

} // namespace render
