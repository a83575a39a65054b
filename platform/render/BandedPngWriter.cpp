#include "platform/render/BandedPngWriter.h"

#include "platform/render/CairoImage.h"

#include <cairo.h>

#include <algorithm>
#include <array>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

namespace render {

namespace {

// Bands handed from the drawing thread to the encoding thread. A band is drawn into slot (band % 2) once the
// encoder is done with the band two before it; the encoder reads a band once it is drawn.
class BandHandOver {
public:
    explicit BandHandOver(int bands) : bands_(bands) {}

    // Drawing side: waits until band `band` may be drawn; false once the encoder has stopped.
    bool waitToDraw(int band) {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return encoderDone_ || band < consumed_ + 2; });
        return !encoderDone_;
    }
    void drawn(int band) {
        {
            std::lock_guard lock(mutex_);
            drawn_ = band + 1;
        }
        changed_.notify_all();
    }
    // Encoding side: waits until band `band` is drawn, and lets the drawing reuse the slot of the band before it.
    void waitToRead(int band) {
        std::unique_lock lock(mutex_);
        if (band > consumed_) {
            consumed_ = band;
            changed_.notify_all();
        }
        changed_.wait(lock, [&] { return drawn_ > band; });
    }
    void encoderFinished() {
        {
            std::lock_guard lock(mutex_);
            encoderDone_ = true;
            consumed_ = bands_;
        }
        changed_.notify_all();
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    const int bands_;
    int drawn_ = 0;    // bands drawn so far
    int consumed_ = 0; // bands before this one are read completely
    bool encoderDone_ = false;
};

} // namespace

std::optional<std::string> BandedPngWriter::encode(int width, int height, int bandRows, const DrawBand& draw,
                                                   base::Bitmap::PngCompression compression) {
    if (width <= 0 || height <= 0 || bandRows <= 0 || !draw) return std::nullopt;
    bandRows = std::min(bandRows, height);
    const int bands = (height + bandRows - 1) / bandRows;
    std::array<SurfacePtr, 2> slots{CairoImage::createSurface(width, bandRows),
                                    bands > 1 ? CairoImage::createSurface(width, bandRows) : nullptr};
    if (!slots[0] || (bands > 1 && !slots[1])) return std::nullopt;

    BandHandOver handOver(bands);
    std::optional<std::string> png;
    std::thread encoder([&] {
        png = base::Bitmap::encodePngRows(
            width, height,
            [&](int y, std::uint8_t* scratch) {
                const int band = y / bandRows;
                handOver.waitToRead(band);
                cairo_surface_t* surface = slots[band % 2].get();
                const unsigned char* data = cairo_image_surface_get_data(surface);
                const int stride = cairo_image_surface_get_stride(surface);
                const auto offset = static_cast<std::ptrdiff_t>(y - band * bandRows) * stride;
                CairoImage::rgbFromOpaqueRow(reinterpret_cast<const std::uint32_t*>(data + offset), scratch, width);
                return static_cast<const std::uint8_t*>(scratch);
            },
            compression, base::Bitmap::PngChannels::Rgb);
        handOver.encoderFinished();
    });
    for (int band = 0; band < bands && handOver.waitToDraw(band); ++band) {
        cairo_surface_t* surface = slots[band % 2].get();
        cairo_t* cr = cairo_create(surface);
        cairo_set_source_rgb(cr, 0, 0, 0);
        cairo_paint(cr);
        cairo_translate(cr, 0, -static_cast<double>(band) * bandRows);
        draw(cr);
        cairo_destroy(cr);
        cairo_surface_flush(surface);
        handOver.drawn(band);
    }
    encoder.join();
    return png;
}

} // namespace render
