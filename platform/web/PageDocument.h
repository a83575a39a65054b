#pragma once

#include <cstddef>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/ui/Geometry.h"
#include "platform/web/PageLimits.h"
#include "platform/web/PageMarkup.h"

namespace ui {
class Image;
} // namespace ui

namespace web {

class PageCanvas;

// One web page parsed and laid out (litehtml, through the library's own container): its size at a width, its
// title, its drawing, the link under a point, and the pictures and inner frames it asks for. Building may run on
// any thread; after that the document belongs to one thread (the main run loop).
class PageDocument {
public:
    struct Source {
        // The page's address: its base for relative references, and what it may reach (PageURL::mayLoad).
        std::string url;
        // Clean UTF-8 (PageMarkup::cleanText).
        std::string html;
        // Linked style sheets by resolved address.
        std::map<std::string, std::string> stylesheets;
        // The markup as already read (PageMarkup::read of `html`), when it was.
        std::optional<PageMarkup> markup;
        ui::Size screen{375, 667};
        // Whether its <iframe> elements load (not for a frame's own document).
        bool loadsFrames = true;
        // The decoded pixels (bytes) its pictures may hold together.
        std::size_t pictureBudget = limits::kMaxPictureBytes;
        // Pictures already here (by resolved address), in the place they take from the first layout on; those
        // beyond the budget are left out, as addPicture leaves them.
        std::vector<std::pair<std::string, std::shared_ptr<ui::Image>>> pictures;
    };

    // The page laid out `width` points wide in a viewport `viewportHeight` high; nothing, and why in `problem`,
    // when the page is beyond the limits (web::limits) or cannot be read. Its tables and floats are measured before
    // the first layout, so a page whose layout would take too long is refused at once.
    static std::shared_ptr<PageDocument> build(Source source, double width, double viewportHeight,
                                               std::string* problem = nullptr);
    ~PageDocument();
    PageDocument(const PageDocument&) = delete;
    PageDocument& operator=(const PageDocument&) = delete;

    const std::string& url() const;
    // The text of its <title>, trimmed; empty when it has none.
    const std::string& title() const;

    // Lays the page out again `width` points wide (pictures that came in since take their place); returns its size:
    // at least `width` wide, wider when its content is.
    ui::Size layout(double width, double viewportHeight);
    ui::Size size() const { return size_; }
    double layoutWidth() const { return layoutWidth_; }
    // The width (in whole points) a layout `width` points wide takes.
    static double layoutWidthFor(double width);
    double layoutViewportHeight() const { return layoutViewportHeight_; }

    // Draws the part of the page inside `clip` (page coordinates) onto the canvas, the page's top left at `origin`.
    void draw(PageCanvas& canvas, ui::Point origin, const ui::Rect& clip);

    // The link a tap at `point` (page coordinates) follows: its absolute address, and the inner frame it is in.
    struct Link {
        std::string url;
        std::optional<std::size_t> frame;
    };
    std::optional<Link> linkAt(ui::Point point);
    // An address of the page (a link's, a script's) as its links resolve it: against the page's base (its <base>
    // within what the page may reach, else its own address); nothing when it cannot be read as an address.
    std::optional<std::string> resolveLink(std::string_view reference) const;
    // The place of the element with this id, in page coordinates.
    std::optional<ui::Rect> boxOfElement(std::string_view id);

    // --- Pictures. Addresses the page asked for since the last call (resolved, allowed, each once, within the
    // page's picture budget).
    std::vector<std::string> takePictureRequests();
    // A picture arrived; false when it is over the page's budget of decoded pixels (it is then not shown).
    bool addPicture(const std::string& url, std::shared_ptr<ui::Image> picture);
    std::size_t pictureCount() const;

    // --- Inner frames: the addresses of the page's frames (resolved, allowed), in order, at most limits::kMaxFrames.
    const std::vector<std::string>& frameURLs() const;
    // The document a frame shows (laid out to the frame's box with the page; at once unless it already is).
    void setFrameDocument(std::size_t frame, std::shared_ptr<PageDocument> document);
    std::shared_ptr<PageDocument> frameDocument(std::size_t frame) const;
    // The box of a frame in page coordinates, as laid out.
    std::optional<ui::Rect> frameBox(std::size_t frame) const;

private:
    struct Impl;
    explicit PageDocument(std::unique_ptr<Impl> impl);

    std::unique_ptr<Impl> impl_;
    ui::Size size_;
    double layoutWidth_ = 0;
    double layoutViewportHeight_ = 0;
};

} // namespace web
