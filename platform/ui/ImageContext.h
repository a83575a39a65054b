#pragma once

#include "platform/base/Bitmap.h"
#include "platform/ui/Color.h"
#include "platform/ui/Geometry.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace ui {

class Image;

// A software drawing surface for making images: a transparent bitmap of a size in points at a scale, with
// source-over drawing. Coordinates are points, origin top left.
class ImageContext {
public:
    ImageContext(Size size, double scale = 1.0);

    bool isValid() const { return width_ > 0 && height_ > 0; }
    Size size() const { return size_; }
    double scale() const { return scale_; }

    void fillRect(const Rect& rect, const Color& color);
    // Fills a rounded rectangle with anti-aliased edges.
    void fillRoundedRect(const Rect& rect, double cornerRadius, const Color& color);
    // A border of `width` inside the rounded rectangle's edge.
    void strokeRoundedRect(const Rect& rect, double cornerRadius, double width, const Color& color);
    // Draws the image stretched into `rect` (bilinear sampling), upright; parts outside the context are cut.
    void drawImage(const Image& image, const Rect& rect, double alpha = 1.0);

    // Nothing when the size was empty or too large.
    std::shared_ptr<Image> makeImage() const;
    std::optional<base::Bitmap> makeBitmap() const;

private:
    // Blends `color` with `coverage` (0-1) over the pixel.
    void blend(int x, int y, const Color& color, double coverage);
    // Coverage of a pixel by the rounded rectangle (in pixel units), sampled 4 × 4.
    static double roundedCoverage(const Rect& r, double radius, double px, double py);

    Size size_;
    double scale_ = 1.0;
    int width_ = 0;
    int height_ = 0;
    std::vector<std::uint8_t> pixels_; // RGBA, not premultiplied
};

} // namespace ui
