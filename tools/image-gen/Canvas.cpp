/*
 * Draws shapes and text through cairo and pango onto an in-memory surface, then writes the pixels
 * out as PNG or JPEG. The constructor scales the context once, so the drawing methods take points
 * with y growing downward and cairo converts them to pixels. Shapes follow one pattern: build a
 * path, set the source colour or gradient, then fill or stroke, which also clears the path. Later
 * drawing blends over earlier drawing, so call order decides what is on top. Saving leaves the
 * canvas usable for more drawing.
 */
#include "tools/image-gen/Canvas.h"

#include <algorithm>
#include <cairo.h>
#include <pango/pangocairo.h>

#include <cmath>
#include <cstdint>
#include <fstream>
#include <numbers>

#include "platform/base/Bitmap.h"

namespace imagegen {

namespace {

// One family for Latin and Chinese text, so the pictures look alike wherever the font is installed.
constexpr const char* kFontFamily = "WenQuanYi Micro Hei, Sans";

// Returns 0 to 15 for a digit of either case ('b' gives 11), or -1, which Rgba::hex takes as a
// sign to fall back to black.
int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

void setColor(cairo_t* cr, const Rgba& color) {
    cairo_set_source_rgba(cr, color.red, color.green, color.blue, color.alpha);
}

// The radius is held between 0 and half the shorter side, so the corner arcs never overlap: 10 by
// 4 with radius 8 gets radius 2 and round ends. The lower bound matters to strokeRoundedRect,
// whose reduced radius can be negative.
void roundedPath(cairo_t* cr, double x, double y, double w, double h, double radius) {
    double r = std::max(0.0, std::min({radius, w / 2, h / 2}));
    // Without a new sub-path, cairo would join the first arc to any current point with a straight
    // line.
    cairo_new_sub_path(cr);
    cairo_arc(cr, x + w - r, y + r, r, -std::numbers::pi / 2, 0);
    cairo_arc(cr, x + w - r, y + h - r, r, 0, std::numbers::pi / 2);
    cairo_arc(cr, x + r, y + h - r, r, std::numbers::pi / 2, std::numbers::pi);
    cairo_arc(cr, x + r, y + r, r, std::numbers::pi, 3 * std::numbers::pi / 2);
    cairo_close_path(cr);
}

// Draws a unit circle under a stretched matrix. The radii must not be zero, because cairo rejects
// such a scale and the context then stays in an error state.
void ellipsePath(cairo_t* cr, double cx, double cy, double rx, double ry) {
    cairo_save(cr);
    cairo_translate(cr, cx, cy);
    cairo_scale(cr, rx, ry);
    cairo_new_sub_path(cr);
    cairo_arc(cr, 0, 0, 1, 0, 2 * std::numbers::pi);
    // Restoring keeps the path but drops the stretch, so a later stroke has even width all the way
    // round.
    cairo_restore(cr);
}

// The caller owns the returned layout and must release it with g_object_unref.
PangoLayout* makeLayout(cairo_t* cr, std::string_view text, double size, bool bold) {
    PangoLayout* layout = pango_cairo_create_layout(cr);
    PangoFontDescription* font = pango_font_description_from_string(kFontFamily);
    // An absolute size is in the canvas's own units, independent of font resolution; size 12 is
    // passed as 12 * 1024 Pango units.
    pango_font_description_set_absolute_size(font, size * PANGO_SCALE);
    pango_font_description_set_weight(font, bold ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
    pango_layout_set_font_description(layout, font);
    pango_font_description_free(font);
    // The explicit length is needed because a string_view need not end in a null byte.
    pango_layout_set_text(layout, text.data(), static_cast<int>(text.size()));
    return layout;
}

} // namespace

// "#ff8000" gives channels 255, 128 and 0, stored as 1.0, about 0.502 and 0. The fallback to black
// still keeps the requested alpha.
Rgba Rgba::hex(std::string_view text, double alpha) {
    if (text.size() != 7 || text[0] != '#') return {0, 0, 0, alpha};
    int channels[3];
    for (int i = 0; i < 3; ++i) {
        int high = hexDigit(text[1 + i * 2]), low = hexDigit(text[2 + i * 2]);
        if (high < 0 || low < 0) return {0, 0, 0, alpha};
        channels[i] = high * 16 + low;
    }
    return rgb(channels[0], channels[1], channels[2], alpha);
}

Rgba Rgba::grey(int level, double alpha) { return rgb(level, level, level, alpha); }

Rgba Rgba::rgb(int red, int green, int blue, double alpha) {
    return {red / 255.0, green / 255.0, blue / 255.0, alpha};
}

Canvas::Canvas(double widthPoints, double heightPoints, double scale, bool opaque)
    : width_(widthPoints), height_(heightPoints), scale_(scale) {
    // Sizes round up so that a fractional edge still has a pixel: 10.3 points at scale 2 is 20.6,
    // hence 21 pixels. An opaque surface starts black, the other kind fully transparent.
    surface_ = cairo_image_surface_create(opaque ? CAIRO_FORMAT_RGB24 : CAIRO_FORMAT_ARGB32, static_cast<int>(std::ceil(width_ * scale_)),
                                          static_cast<int>(std::ceil(height_ * scale_)));
    cairo_ = cairo_create(surface_);
    cairo_scale(cairo_, scale_, scale_);
}

Canvas::~Canvas() {
    cairo_destroy(cairo_);
    cairo_surface_destroy(surface_);
}

int Canvas::pixelWidth() const { return cairo_image_surface_get_width(surface_); }

int Canvas::pixelHeight() const { return cairo_image_surface_get_height(surface_); }

void Canvas::fill(const Rgba& color) { rect(0, 0, width_, height_, color); }

void Canvas::rect(double x, double y, double w, double h, const Rgba& color) {
    cairo_rectangle(cairo_, x, y, w, h);
    setColor(cairo_, color);
    cairo_fill(cairo_);
}

void Canvas::roundedRect(double x, double y, double w, double h, double radius, const Rgba& color) {
    roundedPath(cairo_, x, y, w, h, radius);
    setColor(cairo_, color);
    cairo_fill(cairo_);
}

void Canvas::strokeRoundedRect(double x, double y, double w, double h, double radius, double lineWidth,
                               const Rgba& color) {
    // Inside the rectangle, so the outline never leaves the picture.
    double inset = lineWidth / 2;
    // The stroke straddles its path, hence the inset. With x 0, w 20 and lineWidth 2 the path runs
    // from 1 to 19 and the ink from 0 to 20; a radius of 5 becomes 4 on the path and 5 at the
    // outer edge.
    roundedPath(cairo_, x + inset, y + inset, w - lineWidth, h - lineWidth, radius - inset);
    setColor(cairo_, color);
    cairo_set_line_width(cairo_, lineWidth);
    cairo_stroke(cairo_);
}

void Canvas::circle(double cx, double cy, double radius, const Rgba& color) { ellipse(cx, cy, radius, radius, color); }

// Unlike strokeRoundedRect, the line is centred on the radius: radius 10 with lineWidth 2 covers 9
// to 11.
void Canvas::strokeCircle(double cx, double cy, double radius, double lineWidth, const Rgba& color) {
    strokeEllipse(cx, cy, radius, radius, lineWidth, color);
}

void Canvas::ellipse(double cx, double cy, double rx, double ry, const Rgba& color) {
    ellipsePath(cairo_, cx, cy, rx, ry);
    setColor(cairo_, color);
    cairo_fill(cairo_);
}

void Canvas::strokeEllipse(double cx, double cy, double rx, double ry, double lineWidth, const Rgba& color) {
    ellipsePath(cairo_, cx, cy, rx, ry);
    setColor(cairo_, color);
    cairo_set_line_width(cairo_, lineWidth);
    cairo_stroke(cairo_);
}

// A single point draws nothing when open, but a round dot when closed.
void Canvas::polyline(const std::vector<Point>& points, double lineWidth, const Rgba& color, bool closed) {
    if (points.empty()) return;
    cairo_new_path(cairo_);
    cairo_move_to(cairo_, points.front().x, points.front().y);
    for (std::size_t i = 1; i < points.size(); ++i) cairo_line_to(cairo_, points[i].x, points[i].y);
    if (closed) cairo_close_path(cairo_);
    setColor(cairo_, color);
    cairo_set_line_width(cairo_, lineWidth);
    cairo_set_line_cap(cairo_, CAIRO_LINE_CAP_ROUND);
    cairo_set_line_join(cairo_, CAIRO_LINE_JOIN_ROUND);
    cairo_stroke(cairo_);
}

void Canvas::polygon(const std::vector<Point>& points, const Rgba& color) {
    if (points.size() < 3) return;
    cairo_new_path(cairo_);
    cairo_move_to(cairo_, points.front().x, points.front().y);
    for (std::size_t i = 1; i < points.size(); ++i) cairo_line_to(cairo_, points[i].x, points[i].y);
    cairo_close_path(cairo_);
    setColor(cairo_, color);
    cairo_fill(cairo_);
}

// With y values 2, 10 and 6, the blend runs from 2 to 10 and the point at 6 gets an even mix.
void Canvas::polygon(const std::vector<Point>& points, const Rgba& top, const Rgba& bottom) {
    if (points.size() < 3) return;
    double highest = points.front().y, lowest = points.front().y;
    cairo_new_path(cairo_);
    cairo_move_to(cairo_, points.front().x, points.front().y);
    for (std::size_t i = 1; i < points.size(); ++i) {
        cairo_line_to(cairo_, points[i].x, points[i].y);
        highest = std::min(highest, points[i].y);
        lowest = std::max(lowest, points[i].y);
    }
    cairo_close_path(cairo_);
    cairo_pattern_t* pattern = cairo_pattern_create_linear(0, highest, 0, lowest);
    cairo_pattern_add_color_stop_rgba(pattern, 0, top.red, top.green, top.blue, top.alpha);
    cairo_pattern_add_color_stop_rgba(pattern, 1, bottom.red, bottom.green, bottom.blue, bottom.alpha);
    cairo_set_source(cairo_, pattern);
    cairo_fill(cairo_);
    // The context holds its own reference to the pattern, so this gives up just the one from
    // creation.
    cairo_pattern_destroy(pattern);
}

void Canvas::verticalGradient(double x, double y, double w, double h, const Rgba& top, const Rgba& bottom) {
    cairo_pattern_t* pattern = cairo_pattern_create_linear(0, y, 0, y + h);
    cairo_pattern_add_color_stop_rgba(pattern, 0, top.red, top.green, top.blue, top.alpha);
    cairo_pattern_add_color_stop_rgba(pattern, 1, bottom.red, bottom.green, bottom.blue, bottom.alpha);
    cairo_rectangle(cairo_, x, y, w, h);
    cairo_set_source(cairo_, pattern);
    cairo_fill(cairo_);
    cairo_pattern_destroy(pattern);
}

// Centring uses the logical box, not the ink, so words with and without descenders sit on the same
// baseline. A text 30 wide at cx 50 starts at 35.
void Canvas::text(std::string_view text, double cx, double cy, double size, const Rgba& color, bool bold) {
    PangoLayout* layout = makeLayout(cairo_, text, size, bold);
    PangoRectangle ink;
    PangoRectangle logical;
    pango_layout_get_extents(layout, &ink, &logical);
    double w = static_cast<double>(logical.width) / PANGO_SCALE;
    double h = static_cast<double>(logical.height) / PANGO_SCALE;
    cairo_move_to(cairo_, cx - w / 2, cy - h / 2);
    setColor(cairo_, color);
    pango_cairo_show_layout(cairo_, layout);
    g_object_unref(layout);
}

// Shares makeLayout with text(), so the measured width matches what is drawn.
double Canvas::textWidth(std::string_view text, double size, bool bold) const {
    PangoLayout* layout = makeLayout(cairo_, text, size, bold);
    PangoRectangle logical;
    pango_layout_get_extents(layout, nullptr, &logical);
    g_object_unref(layout);
    return static_cast<double>(logical.width) / PANGO_SCALE;
}

bool Canvas::savePng(const std::filesystem::path& path, std::string* error) const {
    // Finishes any pending drawing before the pixels are read.
    cairo_surface_flush(surface_);
    cairo_status_t status = cairo_surface_write_to_png(surface_, path.c_str());
    if (status == CAIRO_STATUS_SUCCESS) return true;
    if (error) *error = path.string() + ": " + cairo_status_to_string(status);
    return false;
}

} // namespace imagegen

namespace imagegen {

bool Canvas::saveJpeg(const std::filesystem::path& path, int quality, std::string* error) const {
    cairo_surface_flush(surface_);
    const int w = pixelWidth(), h = pixelHeight(), stride = cairo_image_surface_get_stride(surface_);
    const unsigned char* data = cairo_image_surface_get_data(surface_);
    // In the opaque format the top byte of a pixel is undefined, so alpha is taken as 255 there.
    const bool hasAlpha = cairo_image_surface_get_format(surface_) == CAIRO_FORMAT_ARGB32;
    // Cairo keeps native-endian 0xAARRGGBB words with premultiplied colour; the bitmap wants straight RGBA bytes.
    std::vector<std::uint8_t> rgba(static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4);
    for (int y = 0; y < h; ++y) {
        // Rows are stepped by stride in bytes, since cairo may pad them beyond w * 4.
        const auto* row = reinterpret_cast<const std::uint32_t*>(data + static_cast<std::ptrdiff_t>(y) * stride);
        for (int x = 0; x < w; ++x) {
            const std::uint32_t word = row[x];
            const std::uint32_t alpha = hasAlpha ? word >> 24 : 255;
            // Undoes the premultiplication: channel 64 at alpha 128 becomes 64 * 255 / 128 = 127.
            // Alpha 0 is handled apart to avoid dividing by zero.
            auto straight = [alpha](std::uint32_t channel) {
                return static_cast<std::uint8_t>(alpha == 0 ? 0 : std::min<std::uint32_t>(255, channel * 255 / alpha));
            };
            auto* out = &rgba[(static_cast<std::size_t>(y) * static_cast<std::size_t>(w) + static_cast<std::size_t>(x)) * 4];
            out[0] = straight((word >> 16) & 0xff);
            out[1] = straight((word >> 8) & 0xff);
            out[2] = straight(word & 0xff);
            out[3] = static_cast<std::uint8_t>(alpha);
        }
    }
    auto bitmap = base::Bitmap::fromRgba(w, h, std::move(rgba));
    // A failed bitmap and a failed encoding both end as an empty result, reported by the same
    // message.
    auto bytes = bitmap ? bitmap->encodeJpeg(quality) : std::nullopt;
    if (!bytes) {
        if (error) *error = path.string() + ": cannot encode JPEG";
        return false;
    }
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes->data(), static_cast<std::streamsize>(bytes->size()));
    // Closing before the check flushes buffered bytes, so a late write failure is caught along
    // with a failed open.
    out.close();
    if (!out) {
        if (error) *error = path.string() + ": cannot write";
        return false;
    }
    return true;
}

} // namespace imagegen
