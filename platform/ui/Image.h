#pragma once

#include "platform/base/Bitmap.h"
#include "platform/ui/Color.h"
#include "platform/ui/Geometry.h"

#include <cstddef>
#include <filesystem>
#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace ui {

// How the pixels are meant to be turned for display, as a camera stores it (EXIF orientation 1-8).
enum class ImageOrientation {
    Up = 1,
    UpMirrored = 2,
    Down = 3,
    DownMirrored = 4,
    LeftMirrored = 5,
    Right = 6,
    RightMirrored = 7,
    Left = 8,
};

// An immutable picture: a bitmap, the scale its pixels have per point, and an orientation. Sizes are in points
// (pixels ÷ scale), turned by the orientation. All operations give a new image; failures give nullptr.
class Image : public std::enable_shared_from_this<Image> {
public:
    using Ptr = std::shared_ptr<Image>;

    // The resource image "<name>.png" under resources/images, preferring "<name>@2x.png" (scale 2); a name may
    // carry ".png" (".jpg" finds the PNG too) or "@2x". Unknown names give nullptr. Loaded images are cached by
    // name, within a bound of bytes of pixels (least recently asked for out first; a picture larger than the bound
    // is not kept).
    static std::shared_ptr<Image> named(const std::string& name);
    static void clearNamedCache();
    static constexpr std::size_t kDefaultNamedCacheLimitBytes = 24u * 1024 * 1024;
    static void setNamedCacheLimit(std::size_t bytes);
    static std::size_t namedCacheBytes();

    // PNG or JPEG data; a JPEG's EXIF orientation becomes the image's orientation. Bad data gives nullptr.
    static std::shared_ptr<Image> fromData(std::string_view bytes, double scale = 1.0);
    // The largest picture file read whole: the photo library's own bound on the photos it lists, far above what a
    // picture within base::Bitmap's decoding bounds takes.
    static constexpr std::size_t kMaxFileBytes = 64u * 1024 * 1024;
    // The same from a file, read only when it is a regular file of at most `maxBytes` (a downloaded file gives its
    // kind's cap, see net::DownloadLimits) and never more than that many bytes of it; nullptr otherwise.
    static std::shared_ptr<Image> fromFile(const std::filesystem::path& path, double scale = 1.0,
                                           std::size_t maxBytes = kMaxFileBytes);
    // The same, but PNG or JPEG data is only checked by its header here (a JPEG's scans weighed) and decoded when
    // first needed, as a named picture is: for a picture that may never be drawn, or is drawn once it has decoded
    // in the background, and for a picture from outside, whose decoding stays off the main thread.
    static std::shared_ptr<Image> fromDataDecodedLater(std::string bytes, double scale = 1.0);
    static std::shared_ptr<Image> fromBitmap(std::shared_ptr<const base::Bitmap> bitmap, double scale = 1.0,
                                             ImageOrientation orientation = ImageOrientation::Up);

    // Drawn images. Sizes in points; pixels = points × scale (rounded up).
    static std::shared_ptr<Image> solid(const Color& color, Size size = {1, 1}, double scale = 1.0);
    // A rounded rectangle filled with `fill`, outlined inside its edge with `borderWidth` of `borderColor`, on a
    // transparent background.
    static std::shared_ptr<Image> rounded(Size size, const Color& fill, double borderWidth, const Color& borderColor,
                                          double cornerRadius, double scale = 1.0);

    // The pixels; a named picture is decoded here the first time (an empty bitmap if its file turns out corrupt).
    const base::Bitmap& bitmap() const { return *decoded(); }
    std::shared_ptr<const base::Bitmap> sharedBitmap() const { return decoded(); }
    // Whether the pixels are decoded yet: a named picture, or a bitmap decoded later (a downloaded picture), waits
    // until they are first needed (drawn, scaled, encoded), so a screen built off the window costs its pictures'
    // file bytes, not their pixels.
    bool isDecoded() const;
    // Starts decoding on the background pool, so that the picture is ready by the time it is drawn (its first use
    // waits for the decoding under way). Image views do it when they enter a window, as work ahead of need; a
    // frame about to show the picture waits for it (`awaited`: the pool counts it as busy until it is done, and it
    // is queued once). Gives whether a decoding was queued.
    bool decodeInBackground(bool awaited = false) const;
    // Whether its PNG data says it has no transparency (no alpha, no colour key): known before the pixels are
    // decoded, so a frame can tell what a picture covers before it is in. False for pictures made otherwise.
    bool declaresOpaque() const { return declaresOpaque_; }
    double scale() const { return scale_; }
    ImageOrientation orientation() const { return orientation_; }
    // Size in points as displayed (width and height swap for the left/right orientations).
    Size size() const;
    int pixelWidth() const { return pixelWidth_; }
    int pixelHeight() const { return pixelHeight_; }

    // Stretched to `size` (aspect not kept) at `scale`, drawn upright.
    std::shared_ptr<Image> scaledToSize(Size size, double scale = 1.0) const;
    // The part inside `rect` (points, upright); nullptr when the rectangle misses the picture.
    std::shared_ptr<Image> cropped(const Rect& rect) const;
    // The pixels turned so the orientation is Up; an image already up comes back as itself.
    std::shared_ptr<const Image> withOrientationFixed() const;

    // The same picture stretched only between its caps when drawn larger, as a speech bubble keeps its corners and
    // tail: `leftCapWidth` points at the left and `topCapHeight` at the top stay whole, the one-point column and row
    // after them stretch, and what lies right of and below them stays whole too. A cap of 0 (or one that leaves no
    // point to stretch) stretches that axis as a whole. Turned pictures are made upright first.
    std::shared_ptr<Image> stretchableImage(double leftCapWidth, double topCapHeight) const;
    // The parts that stay whole when the picture is drawn stretched, in points from each edge; nothing for a
    // picture stretched as a whole.
    const std::optional<EdgeInsets>& capInsets() const { return capInsets_; }

    // Encoded upright. Quality 0-1 (clamped).
    std::optional<std::string> jpegData(double quality) const;
    std::optional<std::string> pngData() const;

private:
    struct PrivateTag {};

public:
    Image(PrivateTag, std::shared_ptr<const base::Bitmap> bitmap, double scale, ImageOrientation orientation);
    // A PNG or JPEG file's bytes of the given size in pixels (what decoding them makes), decoded when first needed.
    Image(PrivateTag, std::string bytes, int pixelWidth, int pixelHeight, double scale,
          ImageOrientation orientation = ImageOrientation::Up);

private:
    static std::shared_ptr<Image> fromPngFileDecodedLater(const std::filesystem::path& path, double scale);
    std::shared_ptr<const base::Bitmap> decoded() const;

    // The pixels turned upright (the bitmap itself when already up).
    std::shared_ptr<const base::Bitmap> uprightBitmap() const;

    // Set once: at construction, or by the first decoded() of a named picture (which then drops its file bytes).
    mutable std::shared_ptr<const base::Bitmap> bitmap_;
    mutable std::string pendingBytes_;
    mutable std::once_flag decodeOnce_;
    mutable std::atomic<bool> isDecoded_{false};
    mutable std::atomic<bool> awaitedDecodeQueued_{false};
    int pixelWidth_ = 0;
    int pixelHeight_ = 0;
    bool declaresOpaque_ = false; // set at construction: read from any thread
    double scale_ = 1.0;
    ImageOrientation orientation_ = ImageOrientation::Up;
    std::optional<EdgeInsets> capInsets_;
};

} // namespace ui
