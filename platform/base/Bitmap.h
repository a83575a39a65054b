#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <mutex>
#include <new>
#include <type_traits>
#include <utility>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace base {

// An allocator whose elements made by size alone are left uninitialised rather than zeroed: pixel memory is
// written whole by the decoder or the drawing that fills it, so clearing it first would only touch it twice.
template <class T>
struct UninitializedAllocator : std::allocator<T> {
    template <class U>
    struct rebind {
        using other = UninitializedAllocator<U>;
    };
    UninitializedAllocator() = default;
    template <class U>
    UninitializedAllocator(const UninitializedAllocator<U>&) noexcept {}
    template <class U>
    void construct(U* p) noexcept(std::is_nothrow_default_constructible_v<U>) {
        ::new (static_cast<void*>(p)) U;
    }
    template <class U, class... Args>
    void construct(U* p, Args&&... args) {
        ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
    }
};

// RGBA bytes of a picture. Made with a size, its bytes are not cleared: give a value (`PixelBuffer(n, 0)`) where
// a clear picture is wanted.
using PixelBuffer = std::vector<std::uint8_t, UninitializedAllocator<std::uint8_t>>;

// A decoded picture: width × height pixels, four bytes each (red, green, blue, alpha; alpha not premultiplied),
// rows top to bottom without padding. A default-made bitmap is empty (0 × 0).
class Bitmap {
public:
    // Pictures above this many pixels are refused: they would cost hundreds of megabytes once decoded.
    static constexpr std::uint64_t kMaxPixels = 50'000'000;
    // Decoded pictures are bounded by what the app can show: at most this many pixels on either side and this
    // many bytes of pixels (4096 × 2048, or a 12-megapixel photo at half size). A few hundred bytes of a file can
    // declare any size, so the bounds are checked before anything is allocated.
    static constexpr int kMaxDecodedSide = 4096;
    static constexpr std::size_t kMaxDecodedBytes = 32u * 1024 * 1024;
    // Decoding costs what the pixels need, whatever else a file holds. A progressive JPEG is read over the blocks of
    // each scan's components once per scan, so a scan of a few bytes costs as much as a real one (a 5 600 × 5 600
    // picture in 100 scans is 66 KB and took six seconds). Its scans are read from its markers before any is
    // decoded, and it is refused when they go over its blocks more than kMaxJpegPasses times in all (the pixel-scans:
    // each scan's area, summed, against the picture's), or when it has more than kMaxJpegScans scans. A photo made
    // progressive by libjpeg's own script (cjpeg, jpegtran, ImageMagick) goes over its blocks 5⅓ times in its ten
    // scans (4⅔ without colour subsampling, 6 in grey or CMYK), a baseline photo once: the bound is twice that.
    static constexpr int kMaxJpegScans = 100;
    static constexpr int kMaxJpegPasses = 12;
    // libpng inflates whatever a PNG's image data holds past its last row, only to throw it away, and every
    // compressed text and colour profile (up to 8 MB each), so a few megabytes of deflated zeros would cost it
    // minutes: PNG data is inflated once before libpng reads it, and refused when its image data makes more than its
    // rows take (beyond a little slack) or its compressed texts and colour profiles (zTXt, iTXt, iCCP) together more
    // than kMaxPngMetadataBytes, libpng's own bound for one of them. Each chunk costs libpng a call and a checksum
    // however small it is, so a picture of more than kMaxPngChunks chunks is refused too: one chunk per row of the
    // tallest picture's interlaced passes (7 680), or a 64 MiB file in libpng's own 8 KiB chunks, fits twice over.
    static constexpr std::uint64_t kMaxPngMetadataBytes = 8'000'000;
    static constexpr int kMaxPngChunks = 16'384;

    Bitmap() = default;

    // A picture of one colour, given as 0xRRGGBBAA. A zero, negative or oversized size gives an empty bitmap.
    static Bitmap filled(int width, int height, std::uint32_t rgba);
    // Wraps ready pixels; nothing when the size is invalid or `pixels` is not width × height × 4 bytes.
    static std::optional<Bitmap> fromRgba(int width, int height, PixelBuffer pixels);
    // The same from pixels held elsewhere (copied).
    static std::optional<Bitmap> fromRgba(int width, int height, const std::vector<std::uint8_t>& pixels);
    static std::optional<Bitmap> fromRgba(int width, int height, std::initializer_list<std::uint8_t> pixels);

    // Decodes PNG or JPEG data, recognised by its signature. Anything else, corrupt or truncated data, a zero size
    // or a picture over the decoding bounds gives nothing; a JPEG over them is decoded at 1/2, 1/4 or 1/8 of its
    // size instead when that fits. A JPEG's EXIF orientation is read but not applied.
    static std::optional<Bitmap> decode(std::string_view bytes);
    // Whether the data starts as a PNG or JPEG whose header reads and whose size decode() accepts, without decoding
    // the pixels: for a caller that only keeps the file. The rest of the file may still turn out damaged.
    static bool hasPictureHeader(std::string_view bytes);
    // What decode() would make of data that hasPictureHeader() accepts, read without decoding the pixels: the size
    // (a JPEG's at the scale it would be decoded at) and the EXIF orientation. Nothing for anything else.
    struct Header {
        int width = 0;
        int height = 0;
        int orientation = 1;
    };
    static std::optional<Header> readHeader(std::string_view bytes);

    // How hard PNG compression works: Fast for pictures written once and seldom read again, such as screenshots.
    enum class PngCompression { Default, Fast };

    // Nothing for an empty bitmap or when the encoder fails.
    std::optional<std::string> encodePng(PngCompression compression = PngCompression::Default) const;
    // What a row given to encodePngRows holds per pixel: red, green, blue and alpha, or (for a picture known to be
    // opaque, such as a screen) red, green and blue only, which also makes a file without an alpha channel.
    enum class PngChannels { Rgba, Rgb };
    // Encodes a picture held elsewhere (a drawing surface, say) a row at a time, without copying it into a bitmap
    // first: `row(y, scratch)` gives row y as width × 4 bytes of RGBA (width × 3 of RGB), either its own memory or
    // `scratch` (that many bytes) filled in. Nothing for an invalid size or when the encoder fails.
    using RowSource = std::function<const std::uint8_t*(int y, std::uint8_t* scratch)>;
    static std::optional<std::string> encodePngRows(int width, int height, const RowSource& row,
                                                    PngCompression compression = PngCompression::Default,
                                                    PngChannels channels = PngChannels::Rgba);
    // The same compressed in parts, on as many threads: a part is a run of whole rows deflated on its own (fast
    // compression, no filter) and ending on a byte boundary, so that parts made apart join into the picture's one
    // compressed stream. A picture's last part is made `last`.
    struct PngPart {
        std::string deflated;
        std::uint32_t adler = 1; // Adler-32 of the part's bytes before compression
        std::uint64_t rawBytes = 0;
        bool last = false; // ends the compressed stream
    };
    static std::optional<PngPart> deflatePngRows(int width, int firstRow, int rowCount, const RowSource& row,
                                                 PngChannels channels, bool last);
    // The PNG of a `width` × `height` picture from its parts in row order; nothing unless they hold every row once
    // and only the final part ends the stream.
    static std::optional<std::string> pngFromParts(int width, int height, PngChannels channels,
                                                   const std::vector<PngPart>& parts);
    // Quality 0-100 (clamped). JPEG has no alpha: the alpha channel is dropped, colours are kept as they are.
    std::optional<std::string> encodeJpeg(int quality) const;

    int width() const { return width_; }
    int height() const { return height_; }
    bool isEmpty() const { return width_ == 0 || height_ == 0; }
    // The EXIF orientation (1-8) of a decoded JPEG; 1 ("up") for everything else.
    int orientation() const { return orientation_; }
    // Bytes of the picture's pixels (width × height × 4), what the bitmap costs in a memory cache whichever form
    // it holds them in.
    std::size_t byteCount() const { return std::size_t(width_) * std::size_t(height_) * 4; }

    // RGBA, rows top to bottom. A prepared opaque picture makes them again from its drawing form the first time
    // they are asked for (safe from any thread).
    const PixelBuffer& pixels() const;
    // 0xRRGGBBAA at (x, y); 0 outside the picture.
    std::uint32_t pixelAt(int x, int y) const;
    // Ignored outside the picture. Drops the drawing form, which would no longer match.
    void setPixel(int x, int y, std::uint32_t rgba);

    // The pixels in the form the renderer draws, made by the drawing support it registers. Whoever decodes a
    // picture off the main loop prepares it there, before sharing it, so that the first frame that shows the
    // picture does not convert it. A fully opaque picture then keeps only its drawing form, from which `restore`
    // makes the same RGBA pixels again when asked (nothing is lost where every pixel is opaque): a decoded picture
    // costs its pixels once, not twice. Nothing until prepared, or when no support is registered (a program that
    // never draws).
    using DrawingForm = std::shared_ptr<const void>;
    // A drawing form to be filled in place: rows of blue, green, red and alpha bytes (alpha not premultiplied
    // yet) at `data`, `stride` bytes apart.
    struct WritableForm {
        DrawingForm form;
        std::uint8_t* data = nullptr;
        std::size_t stride = 0;
    };
    // Fills `rgba` (width × height × 4 bytes) from a form the same support made; false when it cannot.
    using RestoreFunction = bool (*)(const DrawingForm& form, int width, int height, PixelBuffer& rgba);
    struct DrawingSupport {
        DrawingForm (*prepare)(const Bitmap& bitmap) = nullptr;
        RestoreFunction restore = nullptr;
        // Optional: an empty form of the size to decode into (nothing when the size cannot be made), and what makes
        // the filled form ready to draw (`opaque`: every alpha is 255), giving the form to keep.
        WritableForm (*allocate)(int width, int height) = nullptr;
        DrawingForm (*finish)(DrawingForm filled, bool opaque) = nullptr;
    };
    static void setDrawingSupport(DrawingSupport support);
    // Not thread-safe: call it while the bitmap is in one thread's hands, before it is shared.
    void prepareForDrawing() const;
    // decode() followed by prepareForDrawing(), but a PNG is decoded straight into its drawing form when the
    // support can make one to fill: an opaque picture never holds its pixels twice, not even for a moment.
    static std::optional<Bitmap> decodeForDrawing(std::string_view bytes);
    // The same for a picture that may never be drawn: a PNG whose chunks are whole (each one's checksum right, up to
    // its end chunk) gets its size now and is decoded for drawing when its pixels or its drawing form are first
    // asked for, once, from any thread (copies share that decoding). PNG data that then fails to decode gives a
    // transparent picture of that size. Anything else is decoded now, as by decodeForDrawing().
    static std::optional<Bitmap> decodeForDrawingLater(std::string bytes);
    // False while a later decoding has not run yet.
    bool isDecoded() const;
    // Whether PNG data says it has no transparency (grey or colour without alpha, and no transparent colour key):
    // known from its chunks before its pixels are decoded. False for anything else.
    static bool pngDeclaresOpaque(std::string_view bytes);
    // For a picture decoded later: whether its PNG data declares it opaque.
    bool declaresOpaque() const { return later_ && later_->declaresOpaque; }
    // Runs a pending later decoding now (from any thread; another caller waits for the one under way).
    void decodeNow() const { resolved(); }
    const DrawingForm& drawingForm() const { return resolved().drawingForm_; }
    // Whether the RGBA pixels are held now (a prepared opaque picture holds them only once asked for).
    bool holdsRgbaPixels() const;

    // The picture's size, orientation and pixels; the drawing form is only a copy of them.
    bool operator==(const Bitmap& other) const {
        return width_ == other.width_ && height_ == other.height_ && orientation_ == other.orientation_ &&
               pixels() == other.pixels();
    }

private:
    Bitmap(int width, int height, PixelBuffer pixels, int orientation = 1);

    static std::optional<Bitmap> decodePng(std::string_view bytes);
    static std::optional<Bitmap> decodeJpeg(std::string_view bytes);

    // The picture itself once a later decoding ran; this bitmap when it had none.
    const Bitmap& resolved() const;

    // A PNG's bytes until they are decoded, and what they decoded to; shared by copies.
    struct LaterDecoding {
        std::once_flag once;
        std::string bytes;
        std::unique_ptr<Bitmap> picture;
        std::atomic<bool> done = false;
        bool declaresOpaque = false;
    };

    // RGBA made again from the drawing form, once, for a prepared picture that gave its own up.
    struct RestoredPixels {
        std::once_flag once;
        PixelBuffer rgba;
        // The restore of the support that made the form, whatever is registered later.
        RestoreFunction restore = nullptr;
    };

    int width_ = 0;
    int height_ = 0;
    int orientation_ = 1;
    // Empty once prepareForDrawing() handed an opaque picture's pixels over to its drawing form.
    mutable PixelBuffer pixels_;
    mutable DrawingForm drawingForm_;
    // Shared by copies: they hold the same picture.
    mutable std::shared_ptr<RestoredPixels> restored_;
    std::shared_ptr<LaterDecoding> later_;
};

} // namespace base
