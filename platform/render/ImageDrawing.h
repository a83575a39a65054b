#pragma once

#include "platform/render/CairoImage.h"
#include "platform/ui/Color.h"
#include "platform/ui/Geometry.h"
#include "platform/ui/Image.h"
#include "platform/ui/View.h"

#include <cairo.h>

#include <cstddef>
#include <list>
#include <map>
#include <optional>
#include <memory>
#include <utility>

namespace render {

// Draws ui::Image pictures. Converted surfaces are kept, keyed by the image's bitmap and orientation, while that
// bitmap lives and within a bound of bytes (least recently drawn first out), so a window redrawn every frame does
// not convert the same pictures again and a long scroll through pictures does not keep them all.
class ImageDrawing {
public:
    static constexpr std::size_t kDefaultByteLimit = 48u * 1024 * 1024;

    explicit ImageDrawing(std::size_t byteLimit = kDefaultByteLimit) : byteLimit_(byteLimit) {}

    // Where an image of `imageSize` points goes inside `bounds` for a content mode.
    static ui::Rect rectForContentMode(ui::Size imageSize, const ui::Rect& bounds, ui::ContentMode mode);

    // Draws the image (turned upright) stretched into `destination`, at `alpha`. A `shade` is laid over the
    // picture's own pixels only (a pressed button darkens its image, not the rectangle around it).
    void draw(cairo_t* cr, const ui::Image& image, const ui::Rect& destination, double alpha = 1.0,
              std::optional<ui::Color> shade = std::nullopt);
    // Draws the image into `bounds` as `mode` places it.
    void draw(cairo_t* cr, const ui::Image& image, const ui::Rect& bounds, ui::ContentMode mode, double alpha = 1.0,
              std::optional<ui::Color> shade = std::nullopt);

    // Lets go of the surfaces of pictures that are gone (no later picture can be drawn from them); the renderer
    // does it after every frame.
    void dropSurfacesOfGonePictures() { dropDeadEntries(); }

    std::size_t cachedSurfaceCount() const { return cache_.size(); }
    // Bytes of pixels of the kept surfaces.
    std::size_t cachedSurfaceBytes() const { return cachedBytes_; }
    // Pictures converted into surfaces so far (a cached one is not converted again).
    std::size_t conversionCount() const { return conversions_; }

private:
    using Key = std::pair<const base::Bitmap*, int>;
    struct Entry {
        std::weak_ptr<const base::Bitmap> bitmap;
        SurfacePtr surface;
        std::size_t bytes = 0;
        std::list<Key>::iterator recency;
    };

    SurfacePtr surfaceFor(const ui::Image& image);
    void forget(std::map<Key, Entry>::iterator entry);
    void dropDeadEntries();

    std::size_t byteLimit_;
    std::size_t cachedBytes_ = 0;
    std::size_t conversions_ = 0;
    std::map<Key, Entry> cache_;
    std::list<Key> recency_; // most recently drawn first
};

} // namespace render
