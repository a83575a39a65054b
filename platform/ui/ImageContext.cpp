/*
 * Draws fills, outlines and pictures on the CPU into one RGBA buffer with four bytes a pixel, row
 * by row from the top. Callers give points; each drawing call multiplies them by the scale, cuts
 * the result to the buffer's pixels and sends every touched pixel through one blending step.
 * Shapes turn partly covered edge pixels into a coverage fraction, while pictures are sampled at
 * pixel centres. Calls paint over what earlier ones left, so their order matters. The finished
 * buffer can be taken as a bitmap or an image.
 */
#include "platform/ui/ImageContext.h"

#include "platform/ui/Image.h"

#include <algorithm>
#include <cmath>

namespace ui {

namespace {

// Rounds up, so 10.3 points at scale 2 give 21 pixels. The small subtraction keeps a product such
// as 20.0000000001 at 20 instead of adding a pixel. Zero, negative, non-finite and huge results
// all become 0, which the constructor takes as unusable.
int pixelsFor(double points, double scale) {
    double pixels = std::ceil(points * scale - 1e-9);
    return std::isfinite(pixels) && pixels > 0 && pixels < 1e6 ? static_cast<int>(pixels) : 0;
}

// The pixels [first, last) touched by the span [from, to) in pixel units, within [0, limit). Clamped before
// converting, so huge or NaN coordinates stay defined.
std::pair<int, int> pixelSpan(double from, double to, int limit) {
    auto clampIndex = [limit](double v) {
        if (!(v > 0)) return 0;
        if (v > limit) return limit;
        return static_cast<int>(v);
    };
    // A span from 1.25 to 3.5 touches pixels 1, 2 and 3 and gives {1, 4}; one wholly outside gives
    // two equal ends, so the caller's loop does not run.
    return {clampIndex(std::floor(from)), clampIndex(std::ceil(to))};
}

bool isFinite(const Rect& r) {
    return std::isfinite(r.x()) && std::isfinite(r.y()) && std::isfinite(r.width()) && std::isfinite(r.height());
}

// Measures from the nearest point of the rectangle shrunk by the radius. With a 10 by 10 square at
// the origin and radius 4, (1, 1) is measured from (4, 4): 18 exceeds 16, so it is outside. The
// right and bottom edges are exclusive, so shapes that share an edge do not both claim a sample.
bool insideRounded(const Rect& r, double radius, double x, double y) {
    if (x < r.minX() || x >= r.maxX() || y < r.minY() || y >= r.maxY()) return false;
    // Half the shorter side is the limit; a larger radius would cross the bounds of the clamps
    // below.
    double rad = std::min({radius, r.width() / 2, r.height() / 2});
    if (rad <= 0) return true;
    double cx = std::clamp(x, r.minX() + rad, r.maxX() - rad);
    double cy = std::clamp(y, r.minY() + rad, r.maxY() - rad);
    double dx = x - cx, dy = y - cy;
    return dx * dx + dy * dy <= rad * rad;
}

} // namespace

ImageContext::ImageContext(Size size, double scale) {
    scale_ = std::isfinite(scale) && scale > 0 ? std::min(scale, 8.0) : 1.0;
    int w = pixelsFor(size.width, scale_), h = pixelsFor(size.height, scale_);
    // Multiplied in 64 bits, since two sides that each fit an int can have a product that does
    // not. A refused size leaves the buffer unallocated.
    if (w > 0 && h > 0 && static_cast<std::uint64_t>(w) * static_cast<std::uint64_t>(h) <= base::Bitmap::kMaxPixels) {
        width_ = w;
        height_ = h;
        size_ = size;
        pixels_.assign(static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4, 0);
    }
}

// Source-over on colours stored without alpha multiplied in, hence the division by the resulting
// alpha. Opaque red at coverage 0.5 over a clear pixel stores red 255 and alpha 128, not a
// darkened red.
void ImageContext::blend(int x, int y, const Color& color, double coverage) {
    if (x < 0 || y < 0 || x >= width_ || y >= height_ || coverage <= 0) return;
    std::uint8_t* p = &pixels_[(static_cast<std::size_t>(y) * static_cast<std::size_t>(width_) + static_cast<std::size_t>(x)) * 4];
    double sa = color.a * std::min(coverage, 1.0);
    double da = p[3] / 255.0;
    double oa = sa + da * (1 - sa);
    if (oa <= 0) return;
    auto channel = [&](double s, std::uint8_t d) {
        double out = (s * sa + (d / 255.0) * da * (1 - sa)) / oa;
        return static_cast<std::uint8_t>(std::lround(std::clamp(out, 0.0, 1.0) * 255));
    };
    p[0] = channel(color.r, p[0]);
    p[1] = channel(color.g, p[1]);
    p[2] = channel(color.b, p[2]);
    p[3] = static_cast<std::uint8_t>(std::lround(oa * 255));
}

void ImageContext::fillRect(const Rect& rect, const Color& color) {
    if (!isValid() || !isFinite(rect)) return;
    Rect r = rect.standardized();
    double x0 = r.minX() * scale_, x1 = r.maxX() * scale_, y0 = r.minY() * scale_, y1 = r.maxY() * scale_;
    auto [px0, px1] = pixelSpan(x0, x1, width_);
    auto [py0, py1] = pixelSpan(y0, y1, height_);
    for (int y = py0; y < py1; ++y) {
        // The exact share of the row inside the rectangle; multiplied by the column's share it
        // gives the covered area. A rectangle starting at 0.5 on both axes covers a quarter of its
        // corner pixel.
        double cy = std::min<double>(y + 1, y1) - std::max<double>(y, y0);
        for (int x = px0; x < px1; ++x) {
            double cx = std::min<double>(x + 1, x1) - std::max<double>(x, x0);
            blend(x, y, color, cx * cy);
        }
    }
}

// Tests the centres of a 4 by 4 grid within the pixel, so coverage moves in steps of 1/16. The
// rectangle and radius must already be in pixels.
double ImageContext::roundedCoverage(const Rect& r, double radius, double px, double py) {
    int inside = 0;
    for (int sy = 0; sy < 4; ++sy) {
        for (int sx = 0; sx < 4; ++sx) {
            if (insideRounded(r, radius, px + (sx + 0.5) / 4, py + (sy + 0.5) / 4)) ++inside;
        }
    }
    return inside / 16.0;
}

void ImageContext::fillRoundedRect(const Rect& rect, double cornerRadius, const Color& color) {
    if (!isValid() || !isFinite(rect)) return;
    Rect r{rect.minX() * scale_, rect.minY() * scale_, rect.standardized().width() * scale_,
           rect.standardized().height() * scale_};
    double radius = std::max(0.0, cornerRadius) * scale_;
    auto [px0, px1] = pixelSpan(r.minX(), r.maxX(), width_);
    auto [py0, py1] = pixelSpan(r.minY(), r.maxY(), height_);
    for (int y = py0; y < py1; ++y) {
        for (int x = px0; x < px1; ++x) blend(x, y, color, roundedCoverage(r, radius, x, y));
    }
}

void ImageContext::strokeRoundedRect(const Rect& rect, double cornerRadius, double width, const Color& color) {
    if (!isValid() || !isFinite(rect) || !(width > 0) || !std::isfinite(width)) return;
    Rect outer{rect.minX() * scale_, rect.minY() * scale_, rect.standardized().width() * scale_,
               rect.standardized().height() * scale_};
    double w = width * scale_;
    double radius = std::max(0.0, cornerRadius) * scale_;
    Rect inner = outer.insetBy(w, w);
    // Shrinking the radius by the line width keeps the band equally thick round the corners:
    // radius 8 with a width of 3 leaves an inner radius of 5.
    double innerRadius = std::max(0.0, radius - w);
    auto [px0, px1] = pixelSpan(outer.minX(), outer.maxX(), width_);
    auto [py0, py1] = pixelSpan(outer.minY(), outer.maxY(), height_);
    for (int y = py0; y < py1; ++y) {
        for (int x = px0; x < px1; ++x) {
            int inside = 0;
            for (int sy = 0; sy < 4; ++sy) {
                for (int sx = 0; sx < 4; ++sx) {
                    double fx = x + (sx + 0.5) / 4, fy = y + (sy + 0.5) / 4;
                    bool inOuter = insideRounded(outer, radius, fx, fy);
                    // When the line is too wide to leave an interior, nothing is cut out and the
                    // whole outer shape is filled.
                    bool inInner = inner.width() > 0 && inner.height() > 0 && insideRounded(inner, innerRadius, fx, fy);
                    if (inOuter && !inInner) ++inside;
                }
            }
            blend(x, y, color, inside / 16.0);
        }
    }
}

void ImageContext::drawImage(const Image& image, const Rect& rect, double alpha) {
    if (!isValid() || !isFinite(rect)) return;
    // Held in a local because the bitmap reference below points into it, and a turned picture may
    // have no other owner.
    auto upright = image.withOrientationFixed();
    const base::Bitmap& src = upright->bitmap();
    Rect r = rect.standardized();
    if (src.isEmpty() || r.isEmpty()) return;
    double x0 = r.minX() * scale_, y0 = r.minY() * scale_, w = r.width() * scale_, h = r.height() * scale_;
    auto [px0, px1] = pixelSpan(x0, x0 + w, width_);
    auto [py0, py1] = pixelSpan(y0, y0 + h, height_);
    const auto& pixels = src.pixels();
    auto at = [&](int sx, int sy, int channel) {
        sx = std::clamp(sx, 0, src.width() - 1);
        sy = std::clamp(sy, 0, src.height() - 1);
        return pixels[(static_cast<std::size_t>(sy) * static_cast<std::size_t>(src.width()) + static_cast<std::size_t>(sx)) * 4 +
                      static_cast<std::size_t>(channel)] / 255.0;
    };
    double a = std::isfinite(alpha) ? std::clamp(alpha, 0.0, 1.0) : 1.0;
    for (int y = py0; y < py1; ++y) {
        double cy = y + 0.5;
        // A pixel is drawn only if its centre lies in the rectangle, so picture edges are not
        // softened by partial coverage.
        if (cy < y0 || cy >= y0 + h) continue;
        // Maps pixel centres to source centres. Two source rows over four pixels put the first at
        // -0.25, giving row -1 and fraction 0.75; `at` clamps row -1 to 0, repeating the edge.
        // Truncating instead of flooring would make the fraction negative.
        double v = (cy - y0) / h * src.height() - 0.5;
        int sy = static_cast<int>(std::floor(v));
        double fy = v - sy;
        for (int x = px0; x < px1; ++x) {
            double cx = x + 0.5;
            if (cx < x0 || cx >= x0 + w) continue;
            double u = (cx - x0) / w * src.width() - 0.5;
            int sx = static_cast<int>(std::floor(u));
            double fx = u - sx;
            double rgba[4];
            // Bilinear on alpha-weighted colour, so transparent neighbours do not darken edges.
            double weights[4] = {(1 - fx) * (1 - fy), fx * (1 - fy), (1 - fx) * fy, fx * fy};
            // In the same order as the weights above; the two must change together.
            int offsets[4][2] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
            double alphaSum = 0, colour[3] = {0, 0, 0};
            for (int k = 0; k < 4; ++k) {
                double sa = at(sx + offsets[k][0], sy + offsets[k][1], 3) * weights[k];
                alphaSum += sa;
                for (int c = 0; c < 3; ++c) colour[c] += at(sx + offsets[k][0], sy + offsets[k][1], c) * sa;
            }
            if (alphaSum <= 0) continue;
            for (int c = 0; c < 3; ++c) rgba[c] = colour[c] / alphaSum;
            rgba[3] = alphaSum;
            blend(x, y, Color(rgba[0], rgba[1], rgba[2], rgba[3] * a), 1.0);
        }
    }
}

std::optional<base::Bitmap> ImageContext::makeBitmap() const {
    if (!isValid()) return std::nullopt;
    return base::Bitmap::fromRgba(width_, height_, pixels_);
}

std::shared_ptr<Image> ImageContext::makeImage() const {
    auto bitmap = makeBitmap();
    if (!bitmap) return nullptr;
    // Passes on the limited scale, not the one asked for. Rounding up can enlarge the picture
    // slightly: 10.3 points at scale 2 come back as 21 pixels, or 10.5 points.
    return Image::fromBitmap(std::make_shared<const base::Bitmap>(std::move(*bitmap)), scale_);
}

} // namespace ui
