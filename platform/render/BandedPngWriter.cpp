#include "platform/render/BandedPngWriter.h"

#include "platform/render/CairoImage.h"

#include <cairo.h>

#include <algorithm>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

namespace render {

namespace {

// Bands handed from the drawing thread to the compressing ones through a few band surfaces (slots): a band is
// drawn into a free slot, compressed from it by whichever compressor is free, and its slot is then free again.
class BandHandOver {
public:
    explicit BandHandOver(int slots) {
        for (int slot = 0; slot < slots; ++slot) free_.push_back(slot);
    }

    // Drawing side: a free slot to draw the next band into.
    int takeFreeSlot() {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return !free_.empty(); });
        const int slot = free_.front();
        free_.pop_front();
        return slot;
    }
    void drawn(int band, int slot) {
        {
            std::lock_guard lock(mutex_);
            drawn_.push_back({band, slot});
        }
        changed_.notify_all();
    }
    void allDrawn() {
        {
            std::lock_guard lock(mutex_);
            allDrawn_ = true;
        }
        changed_.notify_all();
    }

    // Compressing side: the next drawn band and its slot; false once every band is drawn and taken.
    bool takeDrawn(int& band, int& slot) {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return !drawn_.empty() || allDrawn_; });
        if (drawn_.empty()) return false;
        band = drawn_.front().first;
        slot = drawn_.front().second;
        drawn_.pop_front();
        return true;
    }
    void release(int slot) {
        {
            std::lock_guard lock(mutex_);
            free_.push_back(slot);
        }
        changed_.notify_all();
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<int> free_;
    std::deque<std::pair<int, int>> drawn_;
    bool allDrawn_ = false;
};

} // namespace

std::optional<std::string> BandedPngWriter::encode(int width, int height, int bandRows, const DrawBand& draw) {
    if (width <= 0 || height <= 0 || bandRows <= 0 || !draw) return std::nullopt;
    bandRows = std::min(bandRows, height);
    const int bands = (height + bandRows - 1) / bandRows;
    // Compressing a band takes about as long as drawing it, or longer: with the processors for it, two bands are
    // compressed side by side while the next one is drawn (a third compressor gains nothing more).
    const int compressors = std::clamp(static_cast<int>(std::thread::hardware_concurrency()) - 1, 1, 2);
    const int slotCount = std::min(bands, compressors + 1);
    std::vector<SurfacePtr> slots;
    for (int slot = 0; slot < slotCount; ++slot) {
        slots.push_back(CairoImage::createSurface(width, bandRows));
        if (!slots.back()) return std::nullopt;
    }

    BandHandOver handOver(slotCount);
    std::vector<std::optional<base::Bitmap::PngPart>> parts(static_cast<std::size_t>(bands));
    auto compress = [&] {
        int band = 0, slot = 0;
        while (handOver.takeDrawn(band, slot)) {
            cairo_surface_t* surface = slots[static_cast<std::size_t>(slot)].get();
            const unsigned char* data = cairo_image_surface_get_data(surface);
            const int stride = cairo_image_surface_get_stride(surface);
            const int first = band * bandRows;
            parts[static_cast<std::size_t>(band)] = base::Bitmap::deflatePngRows(
                width, first, std::min(bandRows, height - first),
                [&](int y, std::uint8_t* scratch) {
                    const auto offset = static_cast<std::ptrdiff_t>(y - first) * stride;
                    CairoImage::rgbFromOpaqueRow(reinterpret_cast<const std::uint32_t*>(data + offset), scratch,
                                                 width);
                    return static_cast<const std::uint8_t*>(scratch);
                },
                base::Bitmap::PngChannels::Rgb, band == bands - 1);
            handOver.release(slot);
        }
    };
    std::vector<std::thread> compressing;
    for (int i = 0; i < std::min(compressors, bands); ++i) compressing.emplace_back(compress);
    for (int band = 0; band < bands; ++band) {
        const int slot = handOver.takeFreeSlot();
        cairo_surface_t* surface = slots[static_cast<std::size_t>(slot)].get();
        cairo_t* cr = cairo_create(surface);
        cairo_set_source_rgb(cr, 0, 0, 0);
        cairo_paint(cr);
        cairo_translate(cr, 0, -static_cast<double>(band) * bandRows);
        draw(cr);
        cairo_destroy(cr);
        cairo_surface_flush(surface);
        handOver.drawn(band, slot);
    }
    handOver.allDrawn();
    for (auto& thread : compressing) thread.join();

    std::vector<base::Bitmap::PngPart> made;
    made.reserve(parts.size());
    for (auto& part : parts) {
        if (!part) return std::nullopt;
        made.push_back(std::move(*part));
    }
    return base::Bitmap::pngFromParts(width, height, base::Bitmap::PngChannels::Rgb, made);
}

} // namespace render
