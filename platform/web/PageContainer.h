#pragma once

// Internal to the web library: the layout engine's side of a page. Only the library's own sources include it.

#include <litehtml/litehtml.h>

#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/ui/Geometry.h"
#include "platform/web/PageCanvas.h"

namespace web {

class FrameElement;

// litehtml's document container: text is measured by the toolkit's deterministic model (so a page lays out the
// same on every machine, like every other text of the app) and every drawing call goes to the PageCanvas passed
// as the drawing context. Pictures, style sheets and frames come from the page through `Resources`.
class PageContainer : public litehtml::document_container {
public:
    // What the container asks of the page it lays out. Addresses are already resolved.
    class Resources {
    public:
        virtual ~Resources() = default;
        virtual const ui::Image* picture(const std::string& url) const = 0;
        // The page wants the picture (laid out now without it, again when it comes).
        virtual void requestPicture(const std::string& url) = 0;
        virtual const std::string* stylesheet(const std::string& url) const = 0;
        virtual void drawFrame(PageCanvas& canvas, const FrameElement& frame, const ui::Rect& box,
                               const ui::Rect& clip) = 0;
    };

    struct Viewport {
        double width = 0;
        double height = 0;
        ui::Size screen;
    };

    PageContainer(std::string url, Resources& resources, Viewport viewport);

    const std::string& baseURL() const { return baseURL_; }
    const std::string& title() const { return title_; }
    void setViewportSize(double width, double height) {
        viewport_.width = width;
        viewport_.height = height;
    }
    // A drawing pass of the document on `canvas` (clips the page sets apply to it); the end draws the text still
    // waiting as a run and lifts clips left set.
    void beginDrawing(PageCanvas& canvas);
    void endDrawing();
    // Text waiting to be drawn as one run goes to the canvas.
    void flushText();
    // The address a page's reference stands for (against the base address), when the page may load it.
    std::optional<std::string> resourceURL(const std::string& reference, const char* baseURL = nullptr) const;

    litehtml::uint_ptr create_font(const litehtml::tchar_t* faceName, int size, int weight,
                                   litehtml::font_style italic, unsigned int decoration,
                                   litehtml::font_metrics* fm) override;
    void delete_font(litehtml::uint_ptr hFont) override;
    int text_width(const litehtml::tchar_t* text, litehtml::uint_ptr hFont) override;
    void draw_text(litehtml::uint_ptr hdc, const litehtml::tchar_t* text, litehtml::uint_ptr hFont,
                   litehtml::web_color color, const litehtml::position& pos) override;
    int pt_to_px(int pt) const override;
    int get_default_font_size() const override;
    const litehtml::tchar_t* get_default_font_name() const override;
    void draw_list_marker(litehtml::uint_ptr hdc, const litehtml::list_marker& marker) override;
    void load_image(const litehtml::tchar_t* src, const litehtml::tchar_t* baseurl, bool redraw_on_ready) override;
    void get_image_size(const litehtml::tchar_t* src, const litehtml::tchar_t* baseurl, litehtml::size& sz) override;
    void draw_background(litehtml::uint_ptr hdc, const litehtml::background_paint& bg) override;
    void draw_borders(litehtml::uint_ptr hdc, const litehtml::borders& borders, const litehtml::position& draw_pos,
                      bool root) override;
    void set_caption(const litehtml::tchar_t* caption) override;
    void set_base_url(const litehtml::tchar_t* base_url) override;
    void link(const std::shared_ptr<litehtml::document>& doc, const litehtml::element::ptr& el) override;
    void on_anchor_click(const litehtml::tchar_t* url, const litehtml::element::ptr& el) override;
    void set_cursor(const litehtml::tchar_t* cursor) override;
    void transform_text(litehtml::tstring& text, litehtml::text_transform tt) override;
    void import_css(litehtml::tstring& text, const litehtml::tstring& url, litehtml::tstring& baseurl) override;
    void set_clip(const litehtml::position& pos, const litehtml::border_radiuses& bdr_radius, bool valid_x,
                  bool valid_y) override;
    void del_clip() override;
    void get_client_rect(litehtml::position& client) const override;
    std::shared_ptr<litehtml::element> create_element(const litehtml::tchar_t* tag_name,
                                                      const litehtml::string_map& attributes,
                                                      const std::shared_ptr<litehtml::document>& doc) override;
    void get_media_features(litehtml::media_features& media) const override;
    void get_language(litehtml::tstring& language, litehtml::tstring& culture) const override;
    void split_text(const char* text, const std::function<void(const litehtml::tchar_t*)>& on_word,
                    const std::function<void(const litehtml::tchar_t*)>& on_space) override;

    // Draws the frame's own document into its box (called by the frame element while the page draws).
    void drawFrame(litehtml::uint_ptr hdc, const FrameElement& frame, const ui::Rect& box, const ui::Rect& clip);

private:
    struct TextRun {
        PageCanvas* canvas = nullptr;
        std::string text;
        ui::Rect box;
        const PageFont* font = nullptr;
        ui::Color color;
    };

    const PageFont* font(litehtml::uint_ptr handle) const;
    void drawPictureTiles(PageCanvas& canvas, const ui::Image& picture, const litehtml::background_paint& bg);

    std::string pageURL_;
    std::string baseURL_;
    Resources& resources_;
    Viewport viewport_;
    std::string title_;
    std::deque<PageFont> fonts_;
    std::optional<TextRun> run_;
    PageCanvas* drawing_ = nullptr;
    std::size_t clipDepth_ = 0;
};

} // namespace web
