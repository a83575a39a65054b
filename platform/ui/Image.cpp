/*
 * Loads, caches, transforms and encodes pictures. An Image holds either a finished bitmap or
 * encoded bytes plus the pixel size their header declares; decoded() turns the bytes into a bitmap
 * once, on whichever thread asks first. Named pictures pass through a cache bounded by pixel cost,
 * the least recently used leaving first. Cropping, stretching and encoding start from
 * uprightBitmap(), so they work on pixels as shown, not as stored. Sizes are in points: pixels
 * divided by scale, with the axes swapped for quarter turns.
 */
#include "platform/ui/Image.h"

#include "platform/base/AtomicFile.h"
#include "platform/base/Bundle.h"
#include "platform/base/Dispatch.h"
#include "platform/ui/ImageContext.h"

#include <algorithm>
#include <cmath>
#include <list>
#include <map>
#include <optional>
#include <string_view>
#include <utility>

namespace ui {

namespace {

// The quarter turns: a stored 40 x 30 picture shows as 30 x 40.
bool swapsAxes(ImageOrientation o) {
    return o == ImageOrientation::Left || o == ImageOrientation::Right || o == ImageOrientation::LeftMirrored ||
           o == ImageOrientation::RightMirrored;
}

// Unusable scales become 1 and large ones stop at 8, so size() can divide by the result.
double saneScale(double scale) { return std::isfinite(scale) && scale > 0 ? std::min(scale, 8.0) : 1.0; }

// Named pictures by name, least recently asked for out first once their pixels pass the limit. A picture still
// shown somewhere lives on with its views; only the cache lets it go.
struct NamedImageCache {
    struct Entry {
        std::shared_ptr<Image> image;
        std::size_t bytes = 0;
        // This entry's place in the recency list, so a hit or a removal needs no search through
        // the list.
        std::list<std::string>::iterator recency;
    };
    std::map<std::string, Entry> entries;
    std::list<std::string> recency; // most recent first
    // Sum of the entries' bytes; add, forget and clear keep it in step.
    std::size_t bytes = 0;
    std::size_t limit = Image::kDefaultNamedCacheLimitBytes;

    std::shared_ptr<Image> find(const std::string& name) {
        const auto it = entries.find(name);
        if (it == entries.end()) return nullptr;
        // splice moves the node itself, so the iterator stored in the entry stays valid.
        recency.splice(recency.begin(), recency, it->second.recency);
        return it->second.image;
    }
    // The map entry goes last, because the two lines before still read through `it`.
    void forget(std::map<std::string, Entry>::iterator it) {
        bytes -= it->second.bytes;
        recency.erase(it->second.recency);
        entries.erase(it);
    }
    void trimTo(std::size_t bound) {
        while (bytes > bound && !recency.empty()) forget(entries.find(recency.back()));
    }
    // Expects a name that is not cached yet: a second add would leave the old recency node behind
    // and count the bytes twice. named() calls it only after find() has missed.
    void add(const std::string& name, std::shared_ptr<Image> image) {
        // What its pixels cost once decoded (a named picture is decoded when first drawn).
        const std::size_t size = std::size_t(image->pixelWidth()) * std::size_t(image->pixelHeight()) * 4;
        if (size > limit) return; // shown, not kept
        // Makes room first, so the total never passes the limit: with a limit of 100 and a size of
        // 30, the rest is trimmed to 70. The check above keeps the subtraction from wrapping.
        trimTo(limit - size);
        // The name goes in front before the entry is made, since the entry stores recency.begin().
        recency.push_front(name);
        entries[name] = Entry{std::move(image), size, recency.begin()};
        bytes += size;
    }
    void clear() {
        entries.clear();
        recency.clear();
        bytes = 0;
    }
};

// The cache has no lock of its own, so its callers have to share one thread.
NamedImageCache& namedCache() {
    static NamedImageCache cache;
    return cache;
}

bool endsWith(const std::string& s, std::string_view suffix) {
    return s.size() >= suffix.size() && s.compare(s.size() - suffix.size(), suffix.size(), suffix) == 0;
}

} // namespace

// The bitmap must not be null. The sizes are read from bitmap_, not from the moved-from parameter,
// so bitmap_ has to be declared before them.
Image::Image(PrivateTag, std::shared_ptr<const base::Bitmap> bitmap, double scale, ImageOrientation orientation)
    : bitmap_(std::move(bitmap)), pixelWidth_(bitmap_->width()), pixelHeight_(bitmap_->height()),
      declaresOpaque_(bitmap_->declaresOpaque()), scale_(saneScale(scale)), orientation_(orientation) {
    // Uses up the once flag, so decoded() returns this bitmap and never runs its decoder over the
    // empty pending bytes.
    std::call_once(decodeOnce_, [] {}); // nothing left to decode
    isDecoded_ = true;
}

// Takes bytes that are still encoded and the size their header declares, so layout can use size()
// before any pixel is decoded. decoded() later holds the pixels to that size.
Image::Image(PrivateTag, std::string bytes, int pixelWidth, int pixelHeight, double scale,
             ImageOrientation orientation)
    : pendingBytes_(std::move(bytes)), pixelWidth_(pixelWidth), pixelHeight_(pixelHeight),
      // A JPEG has no transparency.
      declaresOpaque_(base::Bitmap::pngDeclaresOpaque(pendingBytes_) || pendingBytes_.starts_with("\xFF\xD8")),
      scale_(saneScale(scale)), orientation_(orientation) {}

// Callers that arrive during the first decode wait for it, and later ones get the same bitmap. The
// result is never null; a failed decode leaves an empty bitmap and is not tried again.
std::shared_ptr<const base::Bitmap> Image::decoded() const {
    std::call_once(decodeOnce_, [this] {
        // Ready to draw by the time it is drawn, when this runs in the background.
        auto bitmap = base::Bitmap::decodeForDrawing(pendingBytes_);
        // A corrupt file whose header looked right shows nothing rather than the wrong size.
        bitmap_ = bitmap && bitmap->width() == pixelWidth_ && bitmap->height() == pixelHeight_
                      ? std::make_shared<const base::Bitmap>(std::move(*bitmap))
                      : std::make_shared<const base::Bitmap>();
        // Swapping with a temporary gives the encoded bytes' memory back, which clear() need not
        // do.
        std::string().swap(pendingBytes_);
        // Set after bitmap_, because isDecoded() looks at the bitmap as soon as it sees this flag.
        isDecoded_ = true;
    });
    return bitmap_;
}

bool Image::isDecoded() const {
    // The bitmap is only looked at once it is set for good.
    return isDecoded_ && bitmap_->isDecoded();
}

// Returns true only when a job was queued. The exchange lets one awaited request through per
// image; other requests may queue again, and decoded() still decodes the bytes just once.
bool Image::decodeInBackground(bool awaited) const {
    if (isDecoded()) return false;
    if (awaited && awaitedDecodeQueued_.exchange(true)) return false;
    // The job holds a strong reference, so the image outlives its decode. An image that no
    // shared_ptr owns cannot be queued.
    auto self = weak_from_this().lock();
    if (!self) return false;
    auto decode = [self] { self->decoded()->decodeNow(); };
    if (awaited) base::dispatch::background(decode);
    else base::dispatch::backgroundAhead(decode);
    return true;
}

namespace {

// The width and height a PNG file declares in its header; nothing for anything else or sizes it cannot show.
std::optional<std::pair<int, int>> pngHeaderSize(std::string_view bytes) {
    static constexpr std::string_view kSignature("\x89PNG\r\n\x1a\n", 8);
    // 33 bytes cover the 8-byte signature and the whole IHDR chunk: length 4, type 4, data 13,
    // checksum 4. The type therefore sits at 12, the width at 16 and the height at 20.
    if (bytes.size() < 33 || !bytes.starts_with(kSignature) || bytes.substr(12, 4) != "IHDR") return std::nullopt;
    auto number = [&](std::size_t at) {
        std::uint64_t value = 0;
        // Big-endian: 00 00 01 40 gives 320. The unsigned cast keeps bytes above 7F from turning
        // negative.
        for (std::size_t i = 0; i < 4; ++i) value = value << 8 | static_cast<unsigned char>(bytes[at + i]);
        return value;
    };
    const std::uint64_t width = number(16), height = number(20);
    // The sides are checked before the product, as two unchecked 32-bit sides times 4 could
    // overflow 64 bits.
    if (width == 0 || height == 0 || width > std::uint64_t(base::Bitmap::kMaxDecodedSide) ||
        height > std::uint64_t(base::Bitmap::kMaxDecodedSide) || width * height * 4 > base::Bitmap::kMaxDecodedBytes) {
        return std::nullopt;
    }
    return std::pair{static_cast<int>(width), static_cast<int>(height)};
}

} // namespace

// Only the header is checked here. Damage further into the file shows up in decoded(), as an empty
// bitmap rather than a null image.
std::shared_ptr<Image> Image::fromPngFileDecodedLater(const std::filesystem::path& path, double scale) {
    auto read = base::AtomicFile::read(path, kMaxFileBytes);
    if (!read) return nullptr;
    std::string bytes = std::move(*read);
    const auto size = pngHeaderSize(bytes);
    if (!size) return nullptr;
    return std::make_shared<Image>(PrivateTag{}, std::move(bytes), size->first, size->second, scale);
}

std::shared_ptr<Image> Image::named(const std::string& requested) {
    std::string name = requested;
    // Our pictures are all PNG files: a ".jpg" name finds the PNG of the same stem.
    if (endsWith(name, ".png") || endsWith(name, ".jpg")) name.resize(name.size() - 4);
    // Done after the extension is gone, because "@2x" stands before it.
    if (endsWith(name, "@2x")) name.resize(name.size() - 3);
    if (name.empty()) return nullptr;
    auto& cache = namedCache();
    if (auto cached = cache.find(name)) return cached;

    const auto& bundle = base::Bundle::main();
    std::shared_ptr<Image> image;
    if (auto path = bundle.pathForResource(name + "@2x", "png", "images")) image = fromPngFileDecodedLater(*path, 2.0);
    // Also reached when an "@2x" file exists but could not be read or had no usable header.
    if (!image) {
        if (auto path = bundle.pathForResource(name, "png", "images")) image = fromPngFileDecodedLater(*path, 1.0);
    }
    // Misses are not remembered, so asking again searches the bundle again.
    if (image) cache.add(name, image);
    return image;
}

void Image::clearNamedCache() { namedCache().clear(); }

// A lower limit evicts at once; a higher one takes effect with later additions.
void Image::setNamedCacheLimit(std::size_t bytes) {
    auto& cache = namedCache();
    cache.limit = bytes;
    cache.trimTo(bytes);
}

std::size_t Image::namedCacheBytes() { return namedCache().bytes; }

std::shared_ptr<Image> Image::fromData(std::string_view bytes, double scale) {
    auto bitmap = base::Bitmap::decode(bytes);
    if (!bitmap) return nullptr;
    int exif = bitmap->orientation();
    // The cast relies on ImageOrientation using the EXIF numbers 1 to 8; other values count as Up.
    auto orientation = exif >= 1 && exif <= 8 ? static_cast<ImageOrientation>(exif) : ImageOrientation::Up;
    return fromBitmap(std::make_shared<const base::Bitmap>(std::move(*bitmap)), scale, orientation);
}

// PNG and JPEG data keep their bytes and take the size from the header. Other data, and a PNG
// whose header was turned down, is decoded at once by fromData.
std::shared_ptr<Image> Image::fromDataDecodedLater(std::string bytes, double scale) {
    if (const auto size = pngHeaderSize(bytes)) {
        return std::make_shared<Image>(PrivateTag{}, std::move(bytes), size->first, size->second, scale);
    }
    if (bytes.starts_with("\xFF\xD8")) {
        const auto header = base::Bitmap::readHeader(bytes);
        // A JPEG without a readable header ends here and is not passed on to fromData.
        if (!header) return nullptr;
        const int exif = header->orientation;
        const auto orientation = exif >= 1 && exif <= 8 ? static_cast<ImageOrientation>(exif) : ImageOrientation::Up;
        return std::make_shared<Image>(PrivateTag{}, std::move(bytes), header->width, header->height, scale,
                                       orientation);
    }
    return fromData(bytes, scale);
}

std::shared_ptr<Image> Image::fromFile(const std::filesystem::path& path, double scale, std::size_t maxBytes) {
    // maxBytes can lower the general file limit but not raise it.
    const auto bytes = base::AtomicFile::read(path, std::min(maxBytes, kMaxFileBytes));
    return bytes ? fromData(*bytes, scale) : nullptr;
}

std::shared_ptr<Image> Image::fromBitmap(std::shared_ptr<const base::Bitmap> bitmap, double scale,
                                         ImageOrientation orientation) {
    // Null and empty bitmaps give no image, so callers must be ready for null.
    if (!bitmap || bitmap->isEmpty()) return nullptr;
    return std::make_shared<Image>(PrivateTag{}, std::move(bitmap), scale, orientation);
}

std::shared_ptr<Image> Image::solid(const Color& color, Size size, double scale) {
    ImageContext context(size, scale);
    context.fillRect({0, 0, size.width, size.height}, color);
    return context.makeImage();
}

std::shared_ptr<Image> Image::rounded(Size size, const Color& fill, double borderWidth, const Color& borderColor,
                                      double cornerRadius, double scale) {
    ImageContext context(size, scale);
    Rect box{0, 0, size.width, size.height};
    context.fillRoundedRect(box, cornerRadius, fill);
    // Stroked after the fill, so the border lies on top of it.
    context.strokeRoundedRect(box, cornerRadius, borderWidth, borderColor);
    return context.makeImage();
}

// 100 x 60 pixels at scale 2 are 50 x 30 points, or 30 x 50 when the orientation is a quarter
// turn.
Size Image::size() const {
    double w = pixelWidth_ / scale_, h = pixelHeight_ / scale_;
    return swapsAxes(orientation_) ? Size{h, w} : Size{w, h};
}

std::shared_ptr<Image> Image::scaledToSize(Size size, double scale) const {
    ImageContext context(size, scale);
    context.drawImage(*this, {0, 0, size.width, size.height});
    return context.makeImage();
}

// `rect` is in points of the upright picture. Parts outside the picture are cut off, and null
// comes back when nothing is left or a coordinate is not finite.
std::shared_ptr<Image> Image::cropped(const Rect& rect) const {
    if (!std::isfinite(rect.x()) || !std::isfinite(rect.y()) || !std::isfinite(rect.width()) ||
        !std::isfinite(rect.height())) {
        return nullptr;
    }
    auto upright = uprightBitmap();
    Rect pixels{rect.minX() * scale_, rect.minY() * scale_, rect.standardized().width() * scale_,
                rect.standardized().height() * scale_};
    Rect inside = pixels.intersection({0, 0, static_cast<double>(upright->width()), static_cast<double>(upright->height())});
    // Partly covered pixels are kept whole: edges at 20.5 and 40.5 give columns 20 to 40. The 1e-9
    // slack absorbs rounding noise, so a right edge of 30.0000000000004 ends at 30 and not 31.
    int x0 = static_cast<int>(std::floor(inside.minX() + 1e-9)), y0 = static_cast<int>(std::floor(inside.minY() + 1e-9));
    int x1 = static_cast<int>(std::ceil(inside.maxX() - 1e-9)), y1 = static_cast<int>(std::ceil(inside.maxY() - 1e-9));
    if (inside.isEmpty() || x1 <= x0 || y1 <= y0) return nullptr;
    base::PixelBuffer out;
    out.reserve(static_cast<std::size_t>(x1 - x0) * static_cast<std::size_t>(y1 - y0) * 4);
    const auto& src = upright->pixels();
    for (int y = y0; y < y1; ++y) {
        // Rows are packed without padding, 4 bytes a pixel, so pixel (x, y) starts at (y * width +
        // x) * 4.
        auto row = src.begin() + (static_cast<std::ptrdiff_t>(y) * upright->width() + x0) * 4;
        out.insert(out.end(), row, row + static_cast<std::ptrdiff_t>(x1 - x0) * 4);
    }
    auto bitmap = base::Bitmap::fromRgba(x1 - x0, y1 - y0, std::move(out));
    if (!bitmap) return nullptr;
    return fromBitmap(std::make_shared<const base::Bitmap>(std::move(*bitmap)), scale_);
}

// Pixels in display order. An Up image shares its decoded bitmap; other orientations build a new
// one on each call, so keep the result rather than asking repeatedly.
std::shared_ptr<const base::Bitmap> Image::uprightBitmap() const {
    if (orientation_ == ImageOrientation::Up) return decoded();
    const base::Bitmap& src = *decoded();
    int w = src.width(), h = src.height();
    bool swap = swapsAxes(orientation_);
    int outW = swap ? h : w, outH = swap ? w : h;
    base::PixelBuffer out(static_cast<std::size_t>(outW) * static_cast<std::size_t>(outH) * 4); // all written below
    const auto& in = src.pixels();
    // Walks the output, not the source, so each output pixel is written exactly once.
    for (int y = 0; y < outH; ++y) {
        for (int x = 0; x < outW; ++x) {
            // The stored pixel that shows at (x, y) once turned upright.
            int sx = x, sy = y;
            // For a stored picture 3 wide and 2 high, Right gives an output 2 wide and 3 high,
            // whose pixel (0, 0) comes from stored (0, 1), the bottom left.
            switch (orientation_) {
            case ImageOrientation::Up: break;
            case ImageOrientation::UpMirrored: sx = w - 1 - x; break;
            case ImageOrientation::Down: sx = w - 1 - x; sy = h - 1 - y; break;
            case ImageOrientation::DownMirrored: sy = h - 1 - y; break;
            case ImageOrientation::LeftMirrored: sx = y; sy = x; break;
            case ImageOrientation::Right: sx = y; sy = h - 1 - x; break;
            case ImageOrientation::RightMirrored: sx = w - 1 - y; sy = h - 1 - x; break;
            case ImageOrientation::Left: sx = w - 1 - y; sy = x; break;
            }
            auto from = in.begin() + (static_cast<std::ptrdiff_t>(sy) * w + sx) * 4;
            std::copy(from, from + 4, out.begin() + (static_cast<std::ptrdiff_t>(y) * outW + x) * 4);
        }
    }
    auto bitmap = base::Bitmap::fromRgba(outW, outH, std::move(out));
    return bitmap ? std::make_shared<const base::Bitmap>(std::move(*bitmap)) : decoded();
}

// An Up image owned by a shared_ptr returns itself; otherwise a new image is made around the
// upright pixels.
std::shared_ptr<const Image> Image::withOrientationFixed() const {
    if (orientation_ == ImageOrientation::Up) {
        if (auto self = weak_from_this().lock()) return self;
    }
    return std::make_shared<const Image>(PrivateTag{}, uprightBitmap(), scale_, ImageOrientation::Up);
}

// Works on a new image, so the insets never reach this one, which may be shared through the named
// cache.
std::shared_ptr<Image> Image::stretchableImage(double leftCapWidth, double topCapHeight) const {
    auto image = std::make_shared<Image>(PrivateTag{}, uprightBitmap(), scale_, ImageOrientation::Up);
    const Size whole = image->size();
    // One point after each cap stretches; a cap that leaves none makes the axis stretch as a whole.
    const auto cap = [](double requested, double length) {
        // With a length of 21, a cap of 10 stays and leaves 21 - 10 - 1 = 10 for the far side; a
        // cap of 21 leaves no point to stretch and becomes 0.
        return std::isfinite(requested) && requested > 0 && requested + 1 <= length ? requested : 0.0;
    };
    const double left = cap(leftCapWidth, whole.width);
    const double top = cap(topCapHeight, whole.height);
    EdgeInsets insets;
    if (left > 0) {
        insets.left = left;
        insets.right = whole.width - left - 1;
    }
    if (top > 0) {
        insets.top = top;
        insets.bottom = whole.height - top - 1;
    }
    if (insets != EdgeInsets{}) image->capInsets_ = insets;
    return image;
}

std::optional<std::string> Image::jpegData(double quality) const {
    // Quality is clamped to 0 through 1 and passed on as a percentage, 0.8 as 80; NaN and
    // infinities count as 1.
    double q = std::isfinite(quality) ? std::clamp(quality, 0.0, 1.0) : 1.0;
    return uprightBitmap()->encodeJpeg(static_cast<int>(std::lround(q * 100)));
}

// The turn is applied to the pixels before encoding, so the file does not depend on an orientation
// tag.
std::optional<std::string> Image::pngData() const { return uprightBitmap()->encodePng(); }

} // namespace ui
