#pragma once

#include <memory>
#include <string_view>

#include "platform/ui/Color.h"
#include "platform/ui/Font.h"
#include "platform/ui/Geometry.h"

namespace ui {
class Image;
} // namespace ui

namespace web {

// The radii of a box's four corners, in points.
struct CornerRadii {
    double topLeft = 0;
    double topRight = 0;
    double bottomRight = 0;
    double bottomLeft = 0;
    bool isZero() const { return topLeft <= 0 && topRight <= 0 && bottomRight <= 0 && bottomLeft <= 0; }
};

// A font of a page: the toolkit's font (measured by ui::TextMetrics, like every text of the app) with the
// decorations the page asks for, and the line metrics its text is laid out with, in points.
struct PageFont {
    ui::Font font;
    bool italic = false;
    bool underline = false;
    bool lineThrough = false;
    bool overline = false;
    int height = 0;
    int ascent = 0;
    int descent = 0;

    bool sameLook(const PageFont& other) const {
        return font == other.font && italic == other.italic && underline == other.underline &&
               lineThrough == other.lineThrough && overline == other.overline;
    }
};

// What a laid-out page is drawn onto, in page points (the renderer draws it with cairo and pango; tests record
// it). Clips nest: every pushClip is matched by a popClip.
class PageCanvas {
public:
    virtual ~PageCanvas() = default;

    virtual void fillRect(const ui::Rect& rect, const ui::Color& color, const CornerRadii& radii) = 0;
    // A rectangle's outline `width` points wide, inside `rect`.
    virtual void strokeRect(const ui::Rect& rect, double width, const ui::Color& color, const CornerRadii& radii) = 0;
    virtual void fillEllipse(const ui::Rect& rect, const ui::Color& color) = 0;
    virtual void strokeEllipse(const ui::Rect& rect, double width, const ui::Color& color) = 0;
    // One line of text in `box` (the line's height, its width as measured), drawn with the font's decorations.
    virtual void drawText(std::string_view text, const ui::Rect& box, const PageFont& font,
                          const ui::Color& color) = 0;
    virtual void drawPicture(const ui::Image& picture, const ui::Rect& rect) = 0;
    virtual void pushClip(const ui::Rect& rect, const CornerRadii& radii) = 0;
    virtual void popClip() = 0;
};

} // namespace web
