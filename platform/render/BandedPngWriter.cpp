/*
 * Encodes a picture to PNG while it is still being drawn. The calling thread draws band after band
 * into a small set of reused surfaces, and one or two compressing threads turn the finished bands
 * into PNG parts. A hand-over object shared by both sides passes band and slot numbers along and
 * makes either side wait when it has nothing to work on. Once all bands are drawn and the threads
 * have ended, the parts are joined in picture order.
 */
#include "platform/render/BandedPngWriter.h"

#include "platform/render/CairoImage.h"

#include <cairo.h>

#include <algorithm>
#include <atomic>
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
    // All slots start out free, numbered as the surfaces are in the caller's list.
    explicit BandHandOver(int slots) {
        for (int slot = 0; slot < slots; ++slot) free_.push_back(slot);
    }

    // Drawing side: a free slot to draw the next band into.
    int takeFreeSlot() {
        std::unique_lock lock(mutex_);
        // Waits while all slots are drawn or being compressed, which keeps drawing from running
        // ahead of compression. A compressor must be running by then, or no slot would come back.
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
        // Both sides wait on the same condition variable, so waking a single thread could pick one
        // that cannot proceed.
        changed_.notify_all();
    }
    void allDrawn() {
        {
            // Set under the mutex so that a compressor between testing the condition and going to
            // sleep cannot miss it.
            std::lock_guard lock(mutex_);
            allDrawn_ = true;
        }
        changed_.notify_all();
    }

    // Compressing side: the next drawn band and its slot; false once every band is drawn and taken.
    bool takeDrawn(int& band, int& slot) {
        std::unique_lock lock(mutex_);
        // Bands still queued when drawing ends are handed out first; an empty queue after that
        // ends the compressor.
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
    // Guards the two queues and the flag below.
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<int> free_;
    std::deque<std::pair<int, int>> drawn_;
    bool allDrawn_ = false;
};

} // namespace

namespace {

std::atomic<std::size_t> bandSetsMade{0};

// Compressing a band takes about as long as drawing it, or longer: with the processors for it, two bands are
// compressed side by side while the next one is drawn (a third compressor gains nothing more).
int compressorCount() { return std::clamp(static_cast<int>(std::thread::hardware_concurrency()) - 1, 1, 2); }

// How many band surfaces a picture takes: one being drawn while the others are compressed.
int slotCount(int height, int bandRows) {
    // Rounded up so that a shorter last band counts: 1000 rows in bands of 300 make 1299 / 300 = 4
    // bands.
    const int bands = (height + bandRows - 1) / bandRows;
    return std::min(bands, compressorCount() + 1);
}

std::size_t bandSize(int width, int bandRows) {
    return static_cast<std::size_t>(cairo_format_stride_for_width(CAIRO_FORMAT_ARGB32, width)) *
           static_cast<std::size_t>(bandRows);
}

// The match is exact, so a set made for another width or band height is turned down, as is one
// holding a null surface.
bool fits(const BandedPngWriter::Bands& bands, int width, int bandRows, int count) {
    if (static_cast<int>(bands.size()) != count) return false;
    return std::all_of(bands.begin(), bands.end(), [&](const SurfacePtr& surface) {
        return surface && cairo_image_surface_get_width(surface.get()) == width &&
               cairo_image_surface_get_height(surface.get()) == bandRows;
    });
}

} // namespace

BandedPngWriter::Bands BandedPngWriter::makeBands(int width, int height, int bandRows) {
    if (width <= 0 || height <= 0 || bandRows <= 0) return {};
    ++bandSetsMade;
    // A picture shorter than one band gets surfaces of its own height. The caller applies the same
    // limit before testing whether kept surfaces fit.
    bandRows = std::min(bandRows, height);
    const int slots = slotCount(height, bandRows);
    const std::size_t bandBytes = bandSize(width, bandRows);
    std::shared_ptr<base::PageBlock> block;
    if (base::PageBlock::worthwhile(bandBytes * static_cast<std::size_t>(slots))) {
        block = base::PageBlock::allocate(bandBytes * static_cast<std::size_t>(slots));
    }
    Bands bands;
    for (int slot = 0; slot < slots; ++slot) {
        // In a shared block, slot 2 starts at twice the band size. Without a block the surfaces
        // are allocated separately.
        SurfacePtr surface = block ? CairoImage::surfaceInBlock(block, bandBytes * static_cast<std::size_t>(slot),
                                                                width, bandRows)
                                   : CairoImage::createSurface(width, bandRows);
        // A partial set is of no use; the surfaces already made are released with the list.
        if (!surface) return {};
        // Touched once, so that its memory is in place before a picture is drawn into it.
        cairo_t* cr = cairo_create(surface.get());
        cairo_paint(cr);
        cairo_destroy(cr);
        bands.push_back(std::move(surface));
    }
    return bands;
}

std::size_t BandedPngWriter::setsMade() {
    return bandSetsMade.load();
}

int BandedPngWriter::bandRowsFor(int width, int height, int preferredRows) {
    if (width <= 0 || height <= 0 || preferredRows <= 0) return preferredRows;
    const int stride = cairo_format_stride_for_width(CAIRO_FORMAT_ARGB32, width);
    if (stride <= 0) return preferredRows;
    const auto slots = static_cast<std::size_t>(slotCount(height, preferredRows));
    // The rows that fit when all slots share one huge page. For a preference of 100, a result of
    // 120 gives 100, 60 gives 60, and 40 gives 100 again, since that is less than half.
    const auto fitting = static_cast<int>(base::PageBlock::kHugePageSize / slots / static_cast<std::size_t>(stride));
    if (fitting >= preferredRows) return preferredRows;
    return fitting * 2 >= preferredRows ? fitting : preferredRows;
}

std::optional<std::string> BandedPngWriter::encode(int width, int height, int bandRows, const DrawBand& draw,
                                                   Bands* kept) {
    if (width <= 0 || height <= 0 || bandRows <= 0 || !draw) return std::nullopt;
    bandRows = std::min(bandRows, height);
    const int bands = (height + bandRows - 1) / bandRows;
    const int compressors = compressorCount();
    // Kept surfaces that fit are moved out for the duration of the call. Others stay with the
    // caller until the new set replaces them at the end.
    Bands slots = kept && fits(*kept, width, bandRows, slotCount(height, bandRows)) ? std::move(*kept)
                                                                                   : makeBands(width, height, bandRows);
    if (slots.empty()) return std::nullopt;

    BandHandOver handOver(static_cast<int>(slots.size()));
    // Indexed by band, so compressors write to separate elements without a lock, and the order
    // they finish in does not matter.
    std::vector<std::optional<base::Bitmap::PngPart>> parts(static_cast<std::size_t>(bands));
    auto compress = [&] {
        int band = 0, slot = 0;
        while (handOver.takeDrawn(band, slot)) {
            cairo_surface_t* surface = slots[static_cast<std::size_t>(slot)].get();
            const unsigned char* data = cairo_image_surface_get_data(surface);
            const int stride = cairo_image_surface_get_stride(surface);
            // With 1000 rows in bands of 300, band 3 starts at row 900 and holds the remaining
            // 100.
            const int first = band * bandRows;
            parts[static_cast<std::size_t>(band)] = base::Bitmap::deflatePngRows(
                width, first, std::min(bandRows, height - first),
                [&](int y, std::uint8_t* scratch) {
                    // `y` counts rows of the picture, while the surface starts at the band's first
                    // row.
                    const auto offset = static_cast<std::ptrdiff_t>(y - first) * stride;
                    CairoImage::rgbFromOpaqueRow(reinterpret_cast<const std::uint32_t*>(data + offset), scratch,
                                                 width);
                    return static_cast<const std::uint8_t*>(scratch);
                },
                base::Bitmap::PngChannels::Rgb, band == bands - 1);
            // Released after the compression has read the pixels, because the drawing side may
            // overwrite the slot at once.
            handOver.release(slot);
        }
    };
    std::vector<std::thread> compressing;
    // Started before the drawing, which would otherwise wait for a slot that nobody frees. There
    // are no more threads than bands.
    for (int i = 0; i < std::min(compressors, bands); ++i) compressing.emplace_back(compress);
    for (int band = 0; band < bands; ++band) {
        const int slot = handOver.takeFreeSlot();
        cairo_surface_t* surface = slots[static_cast<std::size_t>(slot)].get();
        cairo_t* cr = cairo_create(surface);
        // The slot may still hold an earlier band. Black clears it and makes it opaque, as the
        // conversion to RGB expects.
        cairo_set_source_rgb(cr, 0, 0, 0);
        cairo_paint(cr);
        // Moves the picture up by the rows before this band: band 2 of 300 rows is shifted by 600.
        cairo_translate(cr, 0, -static_cast<double>(band) * bandRows);
        draw(cr);
        cairo_destroy(cr);
        // Finishes pending drawing before another thread reads the pixel memory directly.
        cairo_surface_flush(surface);
        handOver.drawn(band, slot);
    }
    // Must come before the joins, since the compressors would otherwise wait for more bands.
    handOver.allDrawn();
    for (auto& thread : compressing) thread.join();
    // The threads use `slots` by reference, so it is moved only after they have ended. The
    // surfaces go back even when a part failed.
    if (kept) *kept = std::move(slots);

    std::vector<base::Bitmap::PngPart> made;
    made.reserve(parts.size());
    for (auto& part : parts) {
        if (!part) return std::nullopt;
        made.push_back(std::move(*part));
    }
    return base::Bitmap::pngFromParts(width, height, base::Bitmap::PngChannels::Rgb, made);
}

} // namespace render
