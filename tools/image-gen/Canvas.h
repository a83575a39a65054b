#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

typedef struct _cairo cairo_t;
typedef struct _cairo_surface cairo_surface_t;

namespace imagegen {

// A colour with components from 0 to 1.
struct Rgba {
    double red = 0;
    double green = 0;
    double blue = 0;
    double alpha = 1;

    // "#rrggbb"; anything else gives black.
    static Rgba hex(std::string_view text, double alpha = 1);
    // A grey of `level` on the 0-255 scale.
    static Rgba grey(int level, double alpha = 1);
    static Rgba white() { return grey(255); }
    static Rgba rgb(int red, int green, int blue, double alpha = 1);
    Rgba withAlpha(double newAlpha) const { return {red, green, blue, newAlpha}; }
};

struct Point {
    double x = 0;
    double y = 0;
};

// A drawing surface measured in points; its pixels are points × scale. Shapes are anti-aliased, text is laid out
// with pango, and the result is saved as a PNG file: with an alpha channel, or without one (smaller files) for an
// opaque picture.
class Canvas {
public:
    Canvas(double widthPoints, double heightPoints, double scale, bool opaque = false);
    ~Canvas();
    Canvas(const Canvas&) = delete;
    Canvas& operator=(const Canvas&) = delete;

    double width() const { return width_; }
    double height() const { return height_; }
    int pixelWidth() const;
    int pixelHeight() const;
    cairo_t* context() const { return cairo_; }

    void fill(const Rgba& color);
    void rect(double x, double y, double w, double h, const Rgba& color);
    void roundedRect(double x, double y, double w, double h, double radius, const Rgba& color);
    void strokeRoundedRect(double x, double y, double w, double h, double radius, double lineWidth,
                           const Rgba& color);
    void circle(double cx, double cy, double radius, const Rgba& color);
    void strokeCircle(double cx, double cy, double radius, double lineWidth, const Rgba& color);
    void ellipse(double cx, double cy, double rx, double ry, const Rgba& color);
    void strokeEllipse(double cx, double cy, double rx, double ry, double lineWidth, const Rgba& color);
    // Round caps and joins.
    void polyline(const std::vector<Point>& points, double lineWidth, const Rgba& color, bool closed = false);
    void polygon(const std::vector<Point>& points, const Rgba& color);
    // A polygon filled with a vertical blend from `top` at its highest point to `bottom` at its lowest.
    void polygon(const std::vector<Point>& points, const Rgba& top, const Rgba& bottom);
    // A vertical blend from `top` to `bottom` over the rectangle.
    void verticalGradient(double x, double y, double w, double h, const Rgba& top, const Rgba& bottom);

    // One line of text centred on (cx, cy); `size` is the font size in points.
    void text(std::string_view text, double cx, double cy, double size, const Rgba& color, bool bold = false);
    // The width in points that `text` takes at `size`.
    double textWidth(std::string_view text, double size, bool bold = false) const;

    // Writes the pixels as PNG; false with a reason in `error` when the file cannot be written.
    bool savePng(const std::filesystem::path& path, std::string* error) const;
    // Writes the pixels as JPEG at `quality` (0-100); transparency is lost.
    bool saveJpeg(const std::filesystem::path& path, int quality, std::string* error) const;

private:
    double width_;
    double height_;
    double scale_;
    cairo_surface_t* surface_ = nullptr;
    cairo_t* cairo_ = nullptr;
};

} // namespace imagegen
