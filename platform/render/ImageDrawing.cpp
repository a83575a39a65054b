#include "platform/render/ImageDrawing.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <iterator>

namespace render {

namespace {

// Paints the pixels `source` (a rectangle of the surface, in pixels) stretched over `destination` (user space).
void paintScaled(cairo_t* cr, cairo_surface_t* surface, const ui::Rect& source, const ui::Rect& destination,
                 double alpha, const std::optional<ui::Color>& shade) {
    if (source.width() <= 0 || source.height() <= 0 || destination.width() <= 0 || destination.height() <= 0) return;
    // Only a part's own pixels are sampled, so a stretched part never blends with its neighbour; the whole picture
    // is drawn from its surface as it is.
    const bool whole = source.x() == 0 && source.y() == 0 &&
                       source.width() == cairo_image_surface_get_width(surface) &&
                       source.height() == cairo_image_surface_get_height(surface);
    cairo_surface_t* part = whole ? cairo_surface_reference(surface)
                                  : cairo_surface_create_for_rectangle(surface, source.x(), source.y(),
                                                                       source.width(), source.height());
    cairo_save(cr);
    cairo_rectangle(cr, destination.x(), destination.y(), destination.width(), destination.height());
    cairo_clip(cr);
    cairo_translate(cr, destination.x(), destination.y());
    cairo_scale(cr, destination.width() / source.width(), destination.height() / source.height());
    cairo_set_source_surface(cr, part, 0, 0);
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
        cairo_mask_surface(cr, part, 0, 0);
    }
    cairo_restore(cr);
    cairo_surface_destroy(part);
}

// Three spans of one axis: the first cap, the stretched middle, the last cap. Caps keep their length and share
// the room when the destination is shorter than both together.
std::array<double, 4> spans(double start, double length, double firstCap, double lastCap) {
    const double caps = firstCap + lastCap;
    const double shrink = caps > length && caps > 0 ? length / caps : 1.0;
    return {start, start + firstCap * shrink, start + length - lastCap * shrink, start + length};
}

// The seams between the parts on whole device pixels, so that neighbouring parts meet without a faint line where
// both would only partly cover a pixel; the picture's outer edges stay where they are.
void snapInnerSeams(cairo_t* cr, std::array<double, 4>& xs, std::array<double, 4>& ys) {
    for (std::size_t i = 1; i < 3; ++i) {
        double x = xs[i], y = ys[i];
        cairo_user_to_device(cr, &x, &y);
        x = std::round(x);
        y = std::round(y);
        cairo_device_to_user(cr, &x, &y);
        xs[i] = std::clamp(x, xs[0], xs[3]);
        ys[i] = std::clamp(y, ys[0], ys[3]);
    }
    xs[2] = std::max(xs[1], xs[2]);
    ys[2] = std::max(ys[1], ys[2]);
}

// A picture with caps in nine parts: corners as they are, edges stretched along their edge, the middle both ways.
void drawStretchedBetweenCaps(cairo_t* cr, cairo_surface_t* surface, const ui::EdgeInsets& caps, double scale,
                              const ui::Rect& destination, double alpha, const std::optional<ui::Color>& shade) {
    const double pw = cairo_image_surface_get_width(surface);
    const double ph = cairo_image_surface_get_height(surface);
    const auto sourceX = spans(0, pw, caps.left * scale, caps.right * scale);
    const auto sourceY = spans(0, ph, caps.top * scale, caps.bottom * scale);
    auto destinationX = spans(destination.x(), destination.width(), caps.left, caps.right);
    auto destinationY = spans(destination.y(), destination.height(), caps.top, caps.bottom);
    snapInnerSeams(cr, destinationX, destinationY);
    for (std::size_t row = 0; row < 3; ++row) {
        for (std::size_t column = 0; column < 3; ++column) {
            paintScaled(cr, surface,
                        {sourceX[column], sourceY[row], sourceX[column + 1] - sourceX[column],
                         sourceY[row + 1] - sourceY[row]},
                        {destinationX[column], destinationY[row], destinationX[column + 1] - destinationX[column],
                         destinationY[row + 1] - destinationY[row]},
                        alpha, shade);
        }
    }
}

} // namespace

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
    if (const auto& caps = image.capInsets()) {
        drawStretchedBetweenCaps(cr, surface.get(), *caps, image.scale(), destination, alpha, shade);
    } else {
        paintScaled(cr, surface.get(), {0, 0, static_cast<double>(pw), static_cast<double>(ph)}, destination, alpha,
                    shade);
    }
    cairo_restore(cr);
}

void ImageDrawing::draw(cairo_t* cr, const ui::Image& image, const ui::Rect& bounds, ui::ContentMode mode,
                        double alpha, std::optional<ui::Color> shade) {
    draw(cr, image, rectForContentMode(image.size(), bounds, mode), alpha, shade);
}

} // namespace render
