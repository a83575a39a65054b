#include "platform/render/ImageDrawing.h"

#include <cmath>
#include <iterator>

namespace render {

ui::Rect ImageDrawing::rectForContentMode(ui::Size imageSize, const ui::Rect& bounds, ui::ContentMode mode) {
    const double iw = imageSize.width;
    const double ih = imageSize.height;
    if (iw <= 0 || ih <= 0 || !std::isfinite(iw) || !std::isfinite(ih)) return bounds;
    const double bw = bounds.width();
    const double bh = bounds.height();
    auto centred = [&](double w, double h) {
        return ui::Rect{bounds.x() + (bw - w) / 2, bounds.y() + (bh - h) / 2, w, h};
    };
    switch (mode) {
    case ui::ContentMode::ScaleToFill:
    case ui::ContentMode::Redraw: return bounds;
    case ui::ContentMode::ScaleAspectFit: {
        const double s = std::min(bw / iw, bh / ih);
        return centred(iw * s, ih * s);
    }
    case ui::ContentMode::ScaleAspectFill: {
        const double s = std::max(bw / iw, bh / ih);
        return centred(iw * s, ih * s);
    }
    case ui::ContentMode::Center: return centred(iw, ih);
    case ui::ContentMode::Top: return {bounds.x() + (bw - iw) / 2, bounds.y(), iw, ih};
    case ui::ContentMode::Bottom: return {bounds.x() + (bw - iw) / 2, bounds.y() + bh - ih, iw, ih};
    case ui::ContentMode::Left: return {bounds.x(), bounds.y() + (bh - ih) / 2, iw, ih};
    case ui::ContentMode::Right: return {bounds.x() + bw - iw, bounds.y() + (bh - ih) / 2, iw, ih};
    case ui::ContentMode::TopLeft: return {bounds.x(), bounds.y(), iw, ih};
    case ui::ContentMode::TopRight: return {bounds.x() + bw - iw, bounds.y(), iw, ih};
    case ui::ContentMode::BottomLeft: return {bounds.x(), bounds.y() + bh - ih, iw, ih};
    case ui::ContentMode::BottomRight: return {bounds.x() + bw - iw, bounds.y() + bh - ih, iw, ih};
    }
    return bounds;
}

void ImageDrawing::forget(std::map<Key, Entry>::iterator entry) {
    cachedBytes_ -= entry->second.bytes;
    recency_.erase(entry->second.recency);
    cache_.erase(entry);
}

void ImageDrawing::dropDeadEntries() {
    for (auto it = cache_.begin(); it != cache_.end();) {
        const auto next = std::next(it);
        if (it->second.bitmap.expired()) forget(it);
        it = next;
    }
}

SurfacePtr ImageDrawing::surfaceFor(const ui::Image& image) {
    // A picture made ready to draw where it was decoded is drawn as it is, without a conversion or a copy here.
    if (image.orientation() == ui::ImageOrientation::Up) {
        if (const auto& form = image.bitmap().drawingForm()) {
            return CairoImage::surfaceOf(form);
        }
    }
    const Key key{&image.bitmap(), static_cast<int>(image.orientation())};
    if (auto it = cache_.find(key); it != cache_.end()) {
        if (!it->second.bitmap.expired()) {
            recency_.splice(recency_.begin(), recency_, it->second.recency);
            return it->second.surface;
        }
        forget(it); // another bitmap now at the same address
    }
    auto upright = image.withOrientationFixed();
    if (!upright) return nullptr;
    SurfacePtr surface = CairoImage::surfaceFromBitmap(upright->bitmap());
    if (!surface) return nullptr;
    ++conversions_;
    const std::size_t bytes = static_cast<std::size_t>(cairo_image_surface_get_stride(surface.get())) *
                              static_cast<std::size_t>(cairo_image_surface_get_height(surface.get()));
    if (bytes > byteLimit_) return surface; // drawn, not kept
    if (cachedBytes_ + bytes > byteLimit_ || cache_.size() >= 256) dropDeadEntries();
    while (cachedBytes_ + bytes > byteLimit_ && !recency_.empty()) forget(cache_.find(recency_.back()));
    recency_.push_front(key);
    cache_[key] = Entry{image.sharedBitmap(), surface, bytes, recency_.begin()};
    cachedBytes_ += bytes;
    return surface;
}

void ImageDrawing::draw(cairo_t* cr, const ui::Image& image, const ui::Rect& destination, double alpha,
                        std::optional<ui::Color> shade) {
    if (destination.width() <= 0 || destination.height() <= 0) return;
    cairo_save(cr);
    cairo_rectangle(cr, destination.x(), destination.y(), destination.width(), destination.height());
    cairo_clip(cr);
    // A picture wholly out of sight is neither converted nor drawn.
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    cairo_clip_extents(cr, &x1, &y1, &x2, &y2);
    SurfacePtr surface = x2 > x1 && y2 > y1 ? surfaceFor(image) : nullptr;
    const int pw = surface ? cairo_image_surface_get_width(surface.get()) : 0;
    const int ph = surface ? cairo_image_surface_get_height(surface.get()) : 0;
    if (pw <= 0 || ph <= 0) {
        cairo_restore(cr);
        return;
    }
    cairo_translate(cr, destination.x(), destination.y());
    cairo_scale(cr, destination.width() / pw, destination.height() / ph);
    cairo_set_source_surface(cr, surface.get(), 0, 0);
    // Padding the edges keeps scaled pictures from fading out at their borders.
    cairo_pattern_set_extend(cairo_get_source(cr), CAIRO_EXTEND_PAD);
    // Bilinear sampling is exact enough down to half size and several times cheaper than cairo's box filter, which
    // is kept for pictures shrunk further (where bilinear sampling would skip source pixels).
    double sx = 1, sy = 0, tx = 0, ty = 1;
    cairo_user_to_device_distance(cr, &sx, &sy);
    cairo_user_to_device_distance(cr, &tx, &ty);
    const bool shrunkFar = std::hypot(sx, sy) < 0.5 || std::hypot(tx, ty) < 0.5;
    cairo_pattern_set_filter(cairo_get_source(cr), shrunkFar ? CAIRO_FILTER_GOOD : CAIRO_FILTER_BILINEAR);
    cairo_paint_with_alpha(cr, alpha);
    if (shade && !shade->isClear()) {
        cairo_set_source_rgba(cr, shade->r, shade->g, shade->b, shade->a * alpha);
        cairo_mask_surface(cr, surface.get(), 0, 0);
    }
    cairo_restore(cr);
}

void ImageDrawing::draw(cairo_t* cr, const ui::Image& image, const ui::Rect& bounds, ui::ContentMode mode,
                        double alpha, std::optional<ui::Color> shade) {
    draw(cr, image, rectForContentMode(image.size(), bounds, mode), alpha, shade);
}

} // namespace render
