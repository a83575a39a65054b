/*
 * Converts between bitmaps with straight alpha in RGBA bytes and cairo surfaces with premultiplied
 * alpha in 32-bit words, and encodes surfaces as PNG. Surfaces are held by shared pointers that
 * also keep alive whatever memory their pixels lie in: a page block, another surface or cairo's
 * own allocation. Code that touches pixels directly flushes the surface first and, after writing,
 * marks it dirty, so that cairo's view and the memory agree. Rows are stepped by the surface's
 * stride.
 */
#include "platform/render/CairoImage.h"

#include <cstdint>
#include <vector>

namespace render {

namespace {
// Takes over the caller's reference. Cairo reports a failed creation through a surface in an error
// state rather than a null pointer, so the status is checked, and a failed surface is destroyed
// here and becomes null.
SurfacePtr adopt(cairo_surface_t* surface) {
    if (!surface) return nullptr;
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(surface);
        return nullptr;
    }
    return SurfacePtr(surface, cairo_surface_destroy);
}

std::uint8_t premultiply(std::uint8_t channel, std::uint8_t alpha) {
    // The 127 rounds to the nearest value: channel 200 at alpha 128 is 25727 / 255 = 100. The
    // largest input, 255 at 255, stays 255.
    return static_cast<std::uint8_t>((channel * alpha + 127) / 255);
}

std::uint8_t unpremultiply(std::uint8_t channel, std::uint8_t alpha) {
    // Alpha must not be 0, which the caller handles apart. Channel 100 at alpha 128 gives 25564 /
    // 128 = 199, so a 200 that was premultiplied to 100 does not come back exactly. A channel
    // above its alpha would pass 255, such as 130 at 128 giving 259, and is capped.
    const int value = (channel * 255 + alpha / 2) / alpha;
    return static_cast<std::uint8_t>(value > 255 ? 255 : value);
}

// One row of RGBA (straight alpha) as ARGB32 (premultiplied). Opaque and clear pixels, nearly all of a picture,
// need no arithmetic.
void premultiplyRow(const std::uint8_t* source, std::uint32_t* row, int width) {
    for (int x = 0; x < width; ++x) {
        const std::uint8_t* p = source + static_cast<std::ptrdiff_t>(x) * 4;
        const std::uint8_t a = p[3];
        if (a == 255) {
            row[x] = 0xFF000000u | (std::uint32_t{p[0]} << 16) | (std::uint32_t{p[1]} << 8) | std::uint32_t{p[2]};
        } else if (a == 0) {
            // A clear pixel's colour is dropped, because premultiplied by 0 it has none.
            row[x] = 0;
        } else {
            // ARGB32 is a native-endian 32-bit word with alpha in the top byte.
            row[x] = (std::uint32_t{a} << 24) | (std::uint32_t{premultiply(p[0], a)} << 16) |
                     (std::uint32_t{premultiply(p[1], a)} << 8) | std::uint32_t{premultiply(p[2], a)};
        }
    }
}

// One row of ARGB32 (premultiplied) as RGBA (straight alpha).
void unpremultiplyRow(const std::uint32_t* row, std::uint8_t* out, int width) {
    for (int x = 0; x < width; ++x) {
        const std::uint32_t p = row[x];
        const auto a = static_cast<std::uint8_t>(p >> 24);
        std::uint8_t* o = out + static_cast<std::ptrdiff_t>(x) * 4;
        if (a == 255) {
            o[0] = static_cast<std::uint8_t>(p >> 16);
            o[1] = static_cast<std::uint8_t>(p >> 8);
            o[2] = static_cast<std::uint8_t>(p);
        } else if (a == 0) {
            // Kept apart from the general case, which would divide by zero.
            o[0] = o[1] = o[2] = 0;
        } else {
            o[0] = unpremultiply(static_cast<std::uint8_t>(p >> 16), a);
            o[1] = unpremultiply(static_cast<std::uint8_t>(p >> 8), a);
            o[2] = unpremultiply(static_cast<std::uint8_t>(p), a);
        }
        o[3] = a;
    }
}

// False for null, so callers need no check of their own.
bool isArgbImage(cairo_surface_t* surface) {
    return surface && cairo_surface_get_type(surface) == CAIRO_SURFACE_TYPE_IMAGE &&
           cairo_image_surface_get_format(surface) == CAIRO_FORMAT_ARGB32;
}
} // namespace

// With alpha 255 the channels need no arithmetic.
void CairoImage::rgbFromOpaqueRow(const std::uint32_t* row, std::uint8_t* out, int width) {
    // The top byte is ignored, and `out` must have room for three bytes per pixel.
    for (int x = 0; x < width; ++x) {
        const std::uint32_t p = row[x];
        out[0] = static_cast<std::uint8_t>(p >> 16);
        out[1] = static_cast<std::uint8_t>(p >> 8);
        out[2] = static_cast<std::uint8_t>(p);
        out += 3;
    }
}

SurfacePtr CairoImage::createSurface(int width, int height) {
    if (width <= 0 || height <= 0) return nullptr;
    // Widened before multiplying, so that a large width and height cannot overflow an int and slip
    // under the limit.
    if (static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height) > base::Bitmap::kMaxPixels) {
        return nullptr;
    }
    const int stride = cairo_format_stride_for_width(CAIRO_FORMAT_ARGB32, width);
    const std::size_t bytes = static_cast<std::size_t>(stride) * static_cast<std::size_t>(height);
    if (stride > 0 && base::PageBlock::worthwhile(bytes)) {
        // When the block or its surface cannot be had, cairo allocates the pixels itself below.
        if (SurfacePtr surface = surfaceInBlock(base::PageBlock::allocate(bytes), 0, width, height)) return surface;
    }
    return adopt(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height));
}

SurfacePtr CairoImage::surfaceInBlock(std::shared_ptr<base::PageBlock> block, std::size_t offset, int width,
                                      int height) {
    if (!block || width <= 0 || height <= 0) return nullptr;
    const int stride = cairo_format_stride_for_width(CAIRO_FORMAT_ARGB32, width);
    // The offset is compared first because the subtraction is unsigned: with a block of 1000 bytes
    // and an offset of 1200 it would wrap to a huge number.
    if (stride <= 0 || offset > block->size() ||
        static_cast<std::size_t>(stride) * static_cast<std::size_t>(height) > block->size() - offset) {
        return nullptr;
    }
    SurfacePtr surface =
        adopt(cairo_image_surface_create_for_data(block->data() + offset, CAIRO_FORMAT_ARGB32, width, height, stride));
    if (!surface) return nullptr;
    // Cairo tells user data apart by the key's address, so the key must be static; its content is
    // not used.
    static cairo_user_data_key_t blockOwner;
    // Cairo does not own the memory it is given. This heap-held pointer goes with the surface and
    // keeps the block alive, so a block shared by several surfaces lasts until the last of them is
    // destroyed.
    auto* owner = new std::shared_ptr<base::PageBlock>(std::move(block));
    if (cairo_surface_set_user_data(surface.get(), &blockOwner, owner, [](void* held) {
            delete static_cast<std::shared_ptr<base::PageBlock>*>(held);
        }) != CAIRO_STATUS_SUCCESS) {
        // Cairo does not run the destroy function when attaching fails, so the pointer is deleted
        // here.
        delete owner;
        return nullptr;
    }
    return surface;
}

SurfacePtr CairoImage::surfaceFromBitmap(const base::Bitmap& bitmap) {
    if (bitmap.isEmpty()) return nullptr;
    SurfacePtr surface = createSurface(bitmap.width(), bitmap.height());
    if (!surface) return nullptr;
    cairo_surface_flush(surface.get());
    unsigned char* data = cairo_image_surface_get_data(surface.get());
    const int stride = cairo_image_surface_get_stride(surface.get());
    const std::uint8_t* pixels = bitmap.pixels().data();
    for (int y = 0; y < bitmap.height(); ++y) {
        // The source rows are packed at four bytes per pixel, while the target rows follow cairo's
        // stride, so the two offsets are worked out separately.
        premultiplyRow(pixels + static_cast<std::size_t>(y) * bitmap.width() * 4,
                       reinterpret_cast<std::uint32_t*>(data + static_cast<std::ptrdiff_t>(y) * stride), bitmap.width());
    }
    // Tells cairo that the pixels changed behind its back, so nothing it cached from them is used.
    cairo_surface_mark_dirty(surface.get());
    return surface;
}

SurfacePtr CairoImage::surfaceOf(const base::Bitmap::DrawingForm& form) {
    if (!form) return nullptr;
    // Shares ownership with the form while pointing to the surface, so the surface lives as long
    // as either is held. No cairo reference is taken. The cast relies on the form holding a cairo
    // surface.
    return SurfacePtr(form, static_cast<cairo_surface_t*>(const_cast<void*>(form.get())));
}

SurfacePtr CairoImage::opaqueView(cairo_surface_t* argb) {
    if (!isArgbImage(argb)) return nullptr;
    cairo_surface_flush(argb);
    unsigned char* data = cairo_image_surface_get_data(argb);
    if (!data) return nullptr;
    const int width = cairo_image_surface_get_width(argb);
    const int height = cairo_image_surface_get_height(argb);
    const int stride = cairo_image_surface_get_stride(argb);
    // Covers the same memory without a copy. RGB24 has the same layout as ARGB32 but ignores the
    // top byte, so colours appear as stored, premultiplied, with no transparency.
    SurfacePtr view = adopt(cairo_image_surface_create_for_data(data, CAIRO_FORMAT_RGB24, width, height, stride));
    if (!view) return nullptr;
    static cairo_user_data_key_t pixelsOwner;
    // The view reads pixels that `argb` owns, so it holds a reference to it until the view is
    // destroyed.
    if (cairo_surface_set_user_data(view.get(), &pixelsOwner, cairo_surface_reference(argb),
                                    [](void* owner) { cairo_surface_destroy(static_cast<cairo_surface_t*>(owner)); }) !=
        CAIRO_STATUS_SUCCESS) {
        // Gives back the reference just taken, since the failed call did not take charge of it.
        cairo_surface_destroy(argb);
        return nullptr;
    }
    return view;
}

// Expects straight alpha in the words and must run once per picture: channel 200 at alpha 128
// becomes 100, and a second run would make it 50.
void CairoImage::premultiplyInPlace(cairo_surface_t* surface) {
    if (!isArgbImage(surface)) return;
    cairo_surface_flush(surface);
    unsigned char* data = cairo_image_surface_get_data(surface);
    if (!data) return;
    const int width = cairo_image_surface_get_width(surface);
    const int height = cairo_image_surface_get_height(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    for (int y = 0; y < height; ++y) {
        auto* row = reinterpret_cast<std::uint32_t*>(data + static_cast<std::ptrdiff_t>(y) * stride);
        for (int x = 0; x < width; ++x) {
            const std::uint32_t p = row[x];
            const auto a = static_cast<std::uint8_t>(p >> 24);
            // Premultiplying by 255 changes nothing, so the word is left as it is.
            if (a == 255) continue;
            if (a == 0) {
                row[x] = 0;
                continue;
            }
            row[x] = (std::uint32_t{a} << 24) |
                     (std::uint32_t{premultiply(static_cast<std::uint8_t>(p >> 16), a)} << 16) |
                     (std::uint32_t{premultiply(static_cast<std::uint8_t>(p >> 8), a)} << 8) |
                     std::uint32_t{premultiply(static_cast<std::uint8_t>(p), a)};
        }
    }
    cairo_surface_mark_dirty(surface);
}

bool CairoImage::rgbaFromSurface(cairo_surface_t* surface, int width, int height, base::PixelBuffer& rgba) {
    // RGB24 is accepted as well. Its top byte has no meaning, so the loop below writes alpha 255
    // instead of reading it.
    const bool rgb = surface && cairo_surface_get_type(surface) == CAIRO_SURFACE_TYPE_IMAGE &&
                     cairo_image_surface_get_format(surface) == CAIRO_FORMAT_RGB24;
    if ((!rgb && !isArgbImage(surface)) || width <= 0 || height <= 0) return false;
    cairo_surface_flush(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    const unsigned char* data = cairo_image_surface_get_data(surface);
    // The size must match exactly, because the buffer and row offsets are computed from the
    // caller's numbers.
    if (!data || cairo_image_surface_get_width(surface) != width || cairo_image_surface_get_height(surface) != height) {
        return false;
    }
    // Resized after all the checks, so a refused surface leaves the caller's buffer untouched.
    rgba.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4);
    for (int y = 0; y < height; ++y) {
        const auto* row = reinterpret_cast<const std::uint32_t*>(data + static_cast<std::ptrdiff_t>(y) * stride);
        std::uint8_t* out = rgba.data() + static_cast<std::size_t>(y) * width * 4;
        if (!rgb) {
            unpremultiplyRow(row, out, width);
            continue;
        }
        for (int x = 0; x < width; ++x, out += 4) {
            out[0] = static_cast<std::uint8_t>(row[x] >> 16);
            out[1] = static_cast<std::uint8_t>(row[x] >> 8);
            out[2] = static_cast<std::uint8_t>(row[x]);
            out[3] = 255;
        }
    }
    return true;
}

base::Bitmap CairoImage::bitmapFromSurface(cairo_surface_t* surface) {
    // Narrower than rgbaFromSurface: an RGB24 surface gives an empty bitmap here, as does a
    // failure further on.
    if (!isArgbImage(surface)) return {};
    const int width = cairo_image_surface_get_width(surface);
    const int height = cairo_image_surface_get_height(surface);
    base::PixelBuffer pixels;
    if (!rgbaFromSurface(surface, width, height, pixels)) return {};
    return base::Bitmap::fromRgba(width, height, std::move(pixels)).value_or(base::Bitmap{});
}

std::optional<std::string> CairoImage::encodePng(cairo_surface_t* surface, base::Bitmap::PngCompression compression,
                                                Opacity opacity) {
    if (!isArgbImage(surface)) return std::nullopt;
    cairo_surface_flush(surface);
    const int width = cairo_image_surface_get_width(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    const unsigned char* data = cairo_image_surface_get_data(surface);
    if (!data) return std::nullopt;
    auto row = [&](int y) {
        return reinterpret_cast<const std::uint32_t*>(data + static_cast<std::ptrdiff_t>(y) * stride);
    };
    // The caller vouches for the opacity. A half-transparent pixel would be written with its
    // premultiplied, darker colour, since this path does not undo the multiplication.
    if (opacity == Opacity::Opaque) {
        return base::Bitmap::encodePngRows(
            width, cairo_image_surface_get_height(surface),
            [&](int y, std::uint8_t* scratch) {
                rgbFromOpaqueRow(row(y), scratch, width);
                return static_cast<const std::uint8_t*>(scratch);
            },
            compression, base::Bitmap::PngChannels::Rgb);
    }
    return base::Bitmap::encodePngRows(
        width, cairo_image_surface_get_height(surface),
        [&](int y, std::uint8_t* scratch) {
            // PNG stores straight alpha, so the row is converted into the encoder's scratch space
            // and the surface stays unchanged.
            unpremultiplyRow(row(y), scratch, width);
            return static_cast<const std::uint8_t*>(scratch);
        },
        compression);
}

} // namespace render
