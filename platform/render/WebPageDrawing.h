#pragma once

#include <cairo.h>

#include <vector>

#include "platform/web/PageCanvas.h"

namespace render {

class ImageDrawing;

// Draws web pages (web::PageCanvas) with cairo, their text with pango through TextDrawing (the renderer's fonts,
// fitted into the boxes the page's layout measured) and their pictures through ImageDrawing's cache.
class WebPageDrawing : public web::PageCanvas {
public:
    WebPageDrawing(cairo_t* cr, ImageDrawing& images);
    // Clips the page left pushed are lifted.
    ~WebPageDrawing() override;

    void fillRect(const ui::Rect& rect, const ui::Color& color, const web::CornerRadii& radii) override;
    void strokeRect(const ui::Rect& rect, double width, const ui::Color& color, const web::CornerRadii& radii) override;
    void fillEllipse(const ui::Rect& rect, const ui::Color& color) override;
    void strokeEllipse(const ui::Rect& rect, double width, const ui::Color& color) override;
    void drawText(std::string_view text, const ui::Rect& box, const web::PageFont& font,
                  const ui::Color& color) override;
    void drawPicture(const ui::Image& picture, const ui::Rect& rect) override;
    void pushClip(const ui::Rect& rect, const web::CornerRadii& radii) override;
    void popClip() override;

private:
    cairo_t* cr_;
    ImageDrawing& images_;
    int clips_ = 0;
};

} // namespace render
