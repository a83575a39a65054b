/*
 * Gives the web tests a canvas that notes drawing calls in lists instead of painting, and a helper
 * that builds a laid-out page straight from HTML text. What a page draws on the canvas can then be
 * checked through the lists, each of which keeps the order of its own calls.
 */
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ui/Color.h"
#include "platform/ui/Geometry.h"
#include "platform/ui/Image.h"
#include "platform/web/PageCanvas.h"
#include "platform/web/PageDocument.h"

namespace webtest {

// What a page drew, call by call.
class RecordingCanvas : public web::PageCanvas {
public:
    struct Text {
        std::string text;
        ui::Rect box;
        web::PageFont font;
        ui::Color color;
    };
    struct Fill {
        ui::Rect rect;
        ui::Color color;
    };
    struct Picture {
        // Points at the drawn picture without owning it, so it is of use only while that picture
        // lives.
        const ui::Image* picture;
        ui::Rect rect;
    };

    void fillRect(const ui::Rect& rect, const ui::Color& color, const web::CornerRadii&) override {
        fills.push_back({rect, color});
    }
    void strokeRect(const ui::Rect& rect, double, const ui::Color& color, const web::CornerRadii&) override {
        strokes.push_back({rect, color});
    }
    // Ellipses share the list with rectangles, so a fill tells where and in what colour, not which
    // shape; corner radii and line widths are dropped as well.
    void fillEllipse(const ui::Rect& rect, const ui::Color& color) override { fills.push_back({rect, color}); }
    void strokeEllipse(const ui::Rect& rect, double, const ui::Color& color) override {
        strokes.push_back({rect, color});
    }
    void drawText(std::string_view text, const ui::Rect& box, const web::PageFont& font,
                  const ui::Color& color) override {
        texts.push_back({std::string(text), box, font, color});
    }
    void drawPicture(const ui::Image& picture, const ui::Rect& rect) override { pictures.push_back({&picture, rect}); }
    void pushClip(const ui::Rect&, const web::CornerRadii&) override { ++depth; }
    void popClip() override { --depth; }

    // Finds the first match in drawing order, or null. The pointer goes into `texts`, so a later
    // drawText may move the entry and leave it dangling.
    const Text* textContaining(std::string_view part) const {
        for (const auto& t : texts) {
            if (t.text.find(part) != std::string::npos) return &t;
        }
        return nullptr;
    }

    std::vector<Text> texts;
    std::vector<Fill> fills;
    std::vector<Fill> strokes;
    std::vector<Picture> pictures;
    // Clips open right now: back at 0 once each push has met its pop, negative after a pop too
    // many.
    int depth = 0;
};

// A page built from text at `url`, laid out 320 points wide.
inline std::shared_ptr<web::PageDocument> buildPage(const std::string& html,
                                                    const std::string& url = "https://m.kelvora.example/page.html",
                                                    std::string* problem = nullptr, double width = 320) {
    web::PageDocument::Source source;
    source.url = url;
    source.html = html;
    return web::PageDocument::build(std::move(source), width, 480, problem);
}

// A picture of one colour, `width` × `height` pixels, as PNG bytes.
std::string solidPng(int width, int height, std::uint32_t rgba);
// A small, well-formed PNG file that declares `width` × `height` pixels (a picture bomb when large).
std::string pngDeclaring(std::uint32_t width, std::uint32_t height);

} // namespace webtest
