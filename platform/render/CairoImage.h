#pragma once

#include "platform/base/Bitmap.h"
#include "platform/base/PageBlock.h"

#include <cairo.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace render {

// Owns a cairo surface and destroys it with the last reference.
using SurfacePtr = std::shared_ptr<cairo_surface_t>;

// Conversions between our RGBA bitmaps (straight alpha) and cairo's premultiplied ARGB32 surfaces.
class CairoImage {
public:
    // A new image surface holding the bitmap's pixels; nullptr for an empty bitmap or when cairo fails.
    static SurfacePtr surfaceFromBitmap(const base::Bitmap& bitmap);
    // An empty (transparent) surface of the size; nullptr for an invalid or oversized size. A large one has its
    // pixels in a page block.
    static SurfacePtr createSurface(int width, int height);
    // An ARGB32 surface of the size whose pixels are the block's from `offset` on (which must hold them); the
    // surface keeps the block alive. nullptr when they do not fit.
    static SurfacePtr surfaceInBlock(std::shared_ptr<base::PageBlock> block, std::size_t offset, int width,
                                     int height);
    // The surface a bitmap's drawing form holds (the renderer makes every drawing form a cairo surface), sharing
    // the form's ownership; nullptr for none.
    static SurfacePtr surfaceOf(const base::Bitmap::DrawingForm& form);
    // An RGB24 surface over the pixels of an opaque ARGB32 one (which it keeps alive): the same picture, which
    // cairo draws without blending. Nothing for any other surface.
    static SurfacePtr opaqueView(cairo_surface_t* argb);
    // Premultiplies the colour of every pixel of an ARGB32 surface filled with straight alpha.
    static void premultiplyInPlace(cairo_surface_t* surface);
    // The surface's pixels as a bitmap (un-premultiplied); empty for a surface that is not ARGB32.
    static base::Bitmap bitmapFromSurface(cairo_surface_t* surface);
    // The same pixels into `rgba`, for a surface of exactly `width` × `height` (ARGB32, or RGB24 read as opaque);
    // false for any other surface.
    static bool rgbaFromSurface(cairo_surface_t* surface, int width, int height, base::PixelBuffer& rgba);
    // The surface as a PNG file's bytes, converted a row at a time (no bitmap of the whole picture is made);
    // nothing for a surface that is not ARGB32 or when encoding fails. A surface the caller knows to be opaque
    // (a screen, painted over black) is written without an alpha channel: a quarter less to compress.
    enum class Opacity { MayBeTransparent, Opaque };
    // One row of an opaque ARGB32 surface as `width` × 3 bytes of RGB.
    static void rgbFromOpaqueRow(const std::uint32_t* row, std::uint8_t* out, int width);
    static std::optional<std::string> encodePng(cairo_surface_t* surface, base::Bitmap::PngCompression compression,
                                                Opacity opacity = Opacity::MayBeTransparent);
};

} // namespace render
