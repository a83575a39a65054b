#include "platform/render/CairoImage.h"

#include <cstdint>
#include <vector>

namespace render {

namespace {
SurfacePtr adopt(cairo_surface_t* surface) {
    if (!surface) return nullptr;
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(surface);
        return nullptr;
    }
    return SurfacePtr(surface, cairo_surface_destroy);
}

std::uint8_t premultiply(std::uint8_t channel, std::uint8_t alpha) {
    return static_cast<std::uint8_t>((channel * alpha + 127) / 255);
}

std::uint8_t unpremultiply(std::uint8_t channel, std::uint8_t alpha) {
    if (alpha == 0) return 0;
    const int value = (channel * 255 + alpha / 2) / alpha;
    return static_cast<std::uint8_t>(value > 255 ? 255 : value);
}
} // namespace

SurfacePtr CairoImage::createSurface(int width, int height) {
    if (width <= 0 || height <= 0) return nullptr;
    if (static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height) > base::Bitmap::kMaxPixels) {
        return nullptr;
    }
    return adopt(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height));
}

SurfacePtr CairoImage::surfaceFromBitmap(const base::Bitmap& bitmap) {
    if (bitmap.isEmpty()) return nullptr;
    SurfacePtr surface = createSurface(bitmap.width(), bitmap.height());
    if (!surface) return nullptr;
    cairo_surface_flush(surface.get());
    unsigned char* data = cairo_image_surface_get_data(surface.get());
    const int stride = cairo_image_surface_get_stride(surface.get());
    const std::vector<std::uint8_t>& pixels = bitmap.pixels();
    for (int y = 0; y < bitmap.height(); ++y) {
        auto* row = reinterpret_cast<std::uint32_t*>(data + static_cast<std::ptrdiff_t>(y) * stride);
        const std::uint8_t* source = pixels.data() + static_cast<std::size_t>(y) * bitmap.width() * 4;
        for (int x = 0; x < bitmap.width(); ++x) {
            const std::uint8_t r = source[x * 4], g = source[x * 4 + 1], b = source[x * 4 + 2], a = source[x * 4 + 3];
            // ARGB32 is a native-endian 32-bit word with alpha in the top byte.
            row[x] = (std::uint32_t{a} << 24) | (std::uint32_t{premultiply(r, a)} << 16) |
                     (std::uint32_t{premultiply(g, a)} << 8) | std::uint32_t{premultiply(b, a)};
        }
    }
    cairo_surface_mark_dirty(surface.get());
    return surface;
}

base::Bitmap CairoImage::bitmapFromSurface(cairo_surface_t* surface) {
    if (!surface || cairo_surface_get_type(surface) != CAIRO_SURFACE_TYPE_IMAGE ||
        cairo_image_surface_get_format(surface) != CAIRO_FORMAT_ARGB32) {
        return {};
    }
    cairo_surface_flush(surface);
    const int width = cairo_image_surface_get_width(surface);
    const int height = cairo_image_surface_get_height(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    const unsigned char* data = cairo_image_surface_get_data(surface);
    if (!data || width <= 0 || height <= 0) return {};
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4);
    for (int y = 0; y < height; ++y) {
        const auto* row = reinterpret_cast<const std::uint32_t*>(data + static_cast<std::ptrdiff_t>(y) * stride);
        std::uint8_t* out = pixels.data() + static_cast<std::size_t>(y) * width * 4;
        for (int x = 0; x < width; ++x) {
            const std::uint32_t p = row[x];
            const auto a = static_cast<std::uint8_t>(p >> 24);
            out[x * 4] = unpremultiply(static_cast<std::uint8_t>(p >> 16), a);
            out[x * 4 + 1] = unpremultiply(static_cast<std::uint8_t>(p >> 8), a);
            out[x * 4 + 2] = unpremultiply(static_cast<std::uint8_t>(p), a);
            out[x * 4 + 3] = a;
        }
    }
    return base::Bitmap::fromRgba(width, height, std::move(pixels)).value_or(base::Bitmap{});
}

} // namespace render
