/*
 * Builds a page from its source, lays it out at a width, draws it and finds the links and boxes in
 * it. build checks the markup, styles and selectors against limits before the engine parses the
 * page, and the element tree before the first layout. Impl owns the engine's document and the
 * pictures, and answers the container's requests from them. Frames are pages of their own, joined
 * to their elements by index and worked with in coordinates relative to their box. Boxes come from
 * the latest layout, so a picture added later shows its size only after another one.
 */
#include "platform/web/PageDocument.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <set>

#include "platform/ui/Image.h"
#include "platform/web/FrameElement.h"
#include "platform/web/PageCanvas.h"
#include "platform/web/PageContainer.h"
#include "platform/web/PageLayoutCost.h"
#include "platform/web/PageLimits.h"
#include "platform/web/PageStyle.h"
#include "platform/web/PageURL.h"

namespace web {

namespace {

// The layout engine works in whole points; sizes beyond this are no page anyone lays out.
constexpr double kLargestWidth = 100'000;

// Fractions are cut off, so 320.7 gives 320. Anything below 1, NaN and also infinity give 1; only
// finite values reach the upper bound.
int wholePoints(double value) {
    if (!std::isfinite(value) || value < 1) return 1;
    return static_cast<int>(std::min(value, kLargestWidth));
}

// Rounds outward so that no partly covered point is lost: edges at 10.4 and 20.2 become x = 10 and
// width 11. The bounds keep the subtraction of two edges within an int.
litehtml::position enginePosition(const ui::Rect& rect) {
    auto clampToInt = [](double v) { return static_cast<int>(std::clamp(std::floor(v), -1e8, 1e8)); };
    const int x = clampToInt(rect.x());
    const int y = clampToInt(rect.y());
    return litehtml::position(x, y, clampToInt(rect.maxX() + 1) - x, clampToInt(rect.maxY() + 1) - y);
}

// The id is pasted into a selector by boxOfElement, where other characters would change its
// meaning: "nav.top" would ask for an element with id "nav" and class "top".
bool isPlainId(std::string_view id) {
    if (id.empty() || id.size() > 128) return false;
    return std::all_of(id.begin(), id.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
    });
}

// Counts four bytes for each pixel, not each point: 100 by 50 points at scale 2 are 200 by 100
// pixels, or 80,000 bytes. A size that is empty or not finite counts as nothing.
std::size_t pictureBytes(const ui::Image& picture) {
    const double scale = picture.scale() > 0 ? picture.scale() : 1;
    const double pixels = picture.size().width * scale * picture.size().height * scale;
    return std::isfinite(pixels) && pixels > 0 ? static_cast<std::size_t>(pixels) * 4 : 0;
}

} // namespace

struct PageDocument::Impl : PageContainer::Resources {
    // The element belongs to the engine's document and is valid as long as that is. The frame's
    // document stays null until setFrameDocument is called.
    struct FrameSlot {
        FrameElement* element = nullptr;
        std::shared_ptr<PageDocument> document;
    };

    // The container receives this object before the members declared after it exist, which works
    // because its constructor only stores the reference.
    Impl(const Source& source, double width, double viewportHeight)
        : url(source.url), stylesheets(source.stylesheets), loadsFrames(source.loadsFrames),
          pictureBudget(source.pictureBudget),
          container(source.url, *this, {width, viewportHeight, source.screen}) {
        // litehtml applies the context's master sheet while it creates a document, so it must be
        // loaded before build does that.
        context.load_master_stylesheet(userAgentStyleSheet());
    }

    ~Impl() override {
        // The document goes before the container and context it points at.
        document.reset();
    }

    // --- PageContainer::Resources
    const ui::Image* picture(const std::string& pictureURL) const override {
        auto found = pictures.find(pictureURL);
        return found == pictures.end() ? nullptr : found->second.get();
    }

    void requestPicture(const std::string& pictureURL) override {
        // An address stays in the set after its request has been taken, so each picture is asked
        // for at most once in the page's life, however often it is laid out. The limit counts
        // different addresses.
        if (requested.size() >= limits::kMaxPictures || !requested.insert(pictureURL).second) return;
        pendingRequests.push_back(pictureURL);
    }

    const std::string* stylesheet(const std::string& sheetURL) const override {
        auto found = stylesheets.find(sheetURL);
        return found == stylesheets.end() ? nullptr : &found->second;
    }

    void drawFrame(PageCanvas& canvas, const FrameElement& frame, const ui::Rect& box, const ui::Rect& clip) override {
        for (const auto& slot : frames) {
            if (slot.element != &frame || !slot.document) continue;
            const ui::Rect visible = clip.intersection(box);
            if (visible.isEmpty()) return;
            // Keeps the frame's content inside its box, whatever size its document was laid out
            // to.
            canvas.pushClip(box, {});
            // The origin is on the canvas but the clip is in the frame's own coordinates: a
            // visible part starting at x = 120 in a box at 100 becomes 20.
            slot.document->draw(canvas, box.origin,
                                visible.offsetBy(-box.x(), -box.y()));
            canvas.popClip();
            return;
        }
    }

    void findFrames() {
        if (!document || !loadsFrames) return;
        for (const auto& element : document->root()->select_all("iframe")) {
            if (frames.size() >= limits::kMaxFrames) break;
            auto* frame = dynamic_cast<FrameElement*>(element.get());
            if (!frame) continue;
            // A frame whose address is empty or may not be loaded gets no slot, so it takes no
            // index and does not count towards the limit.
            auto frameURL = container.resourceURL(frame->source());
            if (!frameURL) continue;
            frames.push_back({frame, nullptr});
            // Added in step with frames: position i in both lists is the same frame, and it is the
            // number that setFrameDocument, frameBox and Link use.
            frameURLs.push_back(*frameURL);
        }
    }

    // Runs after the page's own render, when the frames' boxes have their new size. Each layout
    // call does the same for the frames inside that document.
    void layOutFrames() {
        for (auto& slot : frames) {
            if (!slot.document) continue;
            const auto box = slot.element->get_placement();
            slot.document->layout(box.width, box.height);
        }
    }

    std::string url;
    std::map<std::string, std::string> stylesheets;
    bool loadsFrames;
    std::size_t pictureBudget;
    litehtml::context context;
    PageContainer container;
    litehtml::document::ptr document;
    std::map<std::string, std::shared_ptr<ui::Image>> pictures;
    // The sum of pictureBytes over the pictures held; addPicture keeps it within pictureBudget.
    std::size_t pictureBytesHeld = 0;
    std::set<std::string> requested;
    std::vector<std::string> pendingRequests;
    std::vector<FrameSlot> frames;
    std::vector<std::string> frameURLs;
};

PageDocument::PageDocument(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

PageDocument::~PageDocument() = default;

std::shared_ptr<PageDocument> PageDocument::build(Source source, double width, double viewportHeight,
                                                  std::string* problem) {
    auto fail = [&](std::string why) -> std::shared_ptr<PageDocument> {
        if (problem) *problem = std::move(why);
        return nullptr;
    };
    if (source.html.size() > limits::kMaxPageBytes) {
        return fail("the page is larger than " + std::to_string(limits::kMaxPageBytes) + " bytes");
    }
    source.html = PageMarkup::cleanText(source.html);
    // Markup that was read beforehand is used instead of reading the text again. Its edits are
    // applied further down to the cleaned text, so it has to describe that text.
    const PageMarkup markup = source.markup ? std::move(*source.markup) : PageMarkup::read(source.html);
    if (markup.problem) return fail(*markup.problem);
    std::size_t styleBytes = markup.styleBytes;
    PageMarkup::StyleMeasure style = markup.style;
    for (const auto& [sheetURL, text] : source.stylesheets) {
        styleBytes += text.size();
        style.add(PageMarkup::measureStyle(text));
    }
    // The page's own styles and its linked sheets are judged by their sum, so many small sheets
    // count like one large one.
    if (auto problem = PageMarkup::styleProblem(style, styleBytes)) return fail(*problem);
    // A linked sheet can turn ordinary elements into tables, so the table check has to know of it
    // before it judges the markup.
    const bool linkedStylesMakeTables =
        std::any_of(source.stylesheets.begin(), source.stylesheets.end(),
                    [](const auto& sheet) { return PageMarkup::styleMakesTables(sheet.second); });
    if (auto problem = markup.tableProblem(linkedStylesMakeTables)) return fail(*problem);
    if (markup.selectors) {
        PageSelectors::Cost selectorCost = markup.selectorCost;
        for (const auto& [sheetURL, text] : source.stylesheets) {
            // Each sheet may use only what the page's own styles and the sheets before it have
            // left: with a limit of 100 tests and 70 spent, 30 remain. The total is checked after
            // each sheet, so the measuring stops at the first one that goes over.
            const auto limit = PageMarkup::selectorLimit();
            selectorCost += markup.selectors->cost(
                text, {limit.tests - selectorCost.tests, limit.steps - selectorCost.steps});
            if (auto problem = PageMarkup::selectorProblem(selectorCost)) return fail(*problem);
        }
    }
    if (!markup.edits.empty()) {
        auto edited = PageMarkup::withEdits(source.html, markup.edits);
        if (!edited) return fail("the page cannot be read");
        source.html = std::move(*edited);
    }

    const double layoutWidth = wholePoints(width);
    const double height = std::isfinite(viewportHeight) && viewportHeight > 0 ? viewportHeight : 0;
    auto impl = std::make_unique<Impl>(source, layoutWidth, height);
    try {
        // The engine calls the container back while it parses, for style sheets among other
        // things, which is why Impl holds the sheets before this call.
        impl->document = litehtml::document::createFromUTF8(source.html.c_str(), &impl->container, &impl->context);
    } catch (const std::exception& error) {
        return fail(std::string("the page cannot be read: ") + error.what());
    }
    if (!impl->document || !impl->document->root()) return fail("the page cannot be read");
    // Measured on the finished tree but before any render, so a page too costly to lay out is
    // refused without trying.
    if (auto problem = PageLayoutCost::measure(impl->document->root()).problem()) return fail(*problem);
    impl->findFrames();
    std::shared_ptr<PageDocument> page(new PageDocument(std::move(impl)));
    // Added before the first layout so that it already knows their sizes. A picture over the
    // budget is left out and does not make the build fail.
    for (auto& [pictureURL, picture] : source.pictures) page->addPicture(pictureURL, std::move(picture));
    page->layout(layoutWidth, height);
    return page;
}

// Applies the same rounding as layout, so the result can be compared with layoutWidth() without
// laying anything out.
double PageDocument::layoutWidthFor(double width) { return wholePoints(width); }

const std::string& PageDocument::url() const { return impl_->url; }

const std::string& PageDocument::title() const { return impl_->container.title(); }

ui::Size PageDocument::layout(double width, double viewportHeight) {
    const int points = wholePoints(width);
    layoutViewportHeight_ = std::isfinite(viewportHeight) ? std::max(0.0, viewportHeight) : 0.0;
    // Set before the render, during which the engine asks the container for the viewport's size.
    impl_->container.setViewportSize(points, layoutViewportHeight_);
    try {
        impl_->document->render(points);
    } catch (const std::exception&) {
        // A page the engine cannot lay out shows as an empty one of the width.
        size_ = {double(points), 0};
        layoutWidth_ = points;
        return size_;
    }
    impl_->layOutFrames();
    layoutWidth_ = points;
    // The page is never narrower than its layout width, but content that does not fit makes it
    // wider: a 500-point table in a 320-point layout gives 500.
    size_ = {std::max<double>(points, impl_->document->width()), double(std::max(0, impl_->document->height()))};
    return size_;
}

// The clip is in the page's own coordinates and the origin is where the page's corner lies on the
// canvas; the engine wants both on the canvas, so the clip is shifted by the origin.
void PageDocument::draw(PageCanvas& canvas, ui::Point origin, const ui::Rect& clip) {
    const ui::Rect visible = clip.intersection({{0, 0}, size_});
    if (visible.isEmpty()) return;
    const litehtml::position engineClip = enginePosition(visible.offsetBy(origin.x, origin.y));
    impl_->container.beginDrawing(canvas);
    try {
        impl_->document->draw(reinterpret_cast<litehtml::uint_ptr>(&canvas), static_cast<int>(std::lround(origin.x)),
                              static_cast<int>(std::lround(origin.y)), &engineClip);
    } catch (const std::exception&) {
        // Whatever was drawn stays; the rest of the page is left out.
    }
    // Reached after a caught exception too, so that the clips the engine left set are lifted and
    // the canvas is balanced for whoever draws next.
    impl_->container.endDrawing();
}

std::optional<PageDocument::Link> PageDocument::linkAt(ui::Point point) {
    if (!std::isfinite(point.x) || !std::isfinite(point.y)) return std::nullopt;
    const int x = static_cast<int>(std::clamp(std::floor(point.x), -1e9, 1e9));
    const int y = static_cast<int>(std::clamp(std::floor(point.y), -1e9, 1e9));
    auto element = impl_->document->root()->get_element_by_point(x, y, x, y);
    // The point usually hits something inside the link, such as its text or a picture, so the
    // search climbs through the parents.
    for (; element; element = element->parent()) {
        if (auto* frame = dynamic_cast<FrameElement*>(element.get())) {
            for (std::size_t i = 0; i < impl_->frames.size(); ++i) {
                const auto& slot = impl_->frames[i];
                if (slot.element != frame || !slot.document) continue;
                const auto box = frame->get_placement();
                // The frame's document counts from its own corner: the point (130, 90) in a box at
                // (100, 50) is asked for as (30, 40).
                auto inner = slot.document->linkAt({point.x - box.x, point.y - box.y});
                // A point in a frame that meets no link ends the search; a link around the frame
                // does not count.
                if (!inner) return std::nullopt;
                // The number is that of the frame in this page. For a link in a frame within that
                // frame, the inner number is dropped at each level.
                return Link{inner->url, i};
            }
            return std::nullopt;
        }
        const char* tag = element->get_tagName();
        if (tag && std::strcmp(tag, "a") == 0) {
            const char* href = element->get_attr("href");
            // An anchor without an address is no link, so the climb goes on. One whose address
            // cannot be resolved ends the search instead.
            if (!href || !*href) continue;
            auto url = resolveLink(href);
            if (!url) return std::nullopt;
            return Link{*url, std::nullopt};
        }
    }
    return std::nullopt;
}

// Uses the page's base address but, unlike resourceURL, does not ask whether the page may load the
// result.
std::optional<std::string> PageDocument::resolveLink(std::string_view reference) const {
    return PageURL::resolve(impl_->container.baseURL(), reference);
}

std::optional<ui::Rect> PageDocument::boxOfElement(std::string_view id) {
    if (!isPlainId(id)) return std::nullopt;
    auto element = impl_->document->root()->select_one("#" + std::string(id));
    if (!element) return std::nullopt;
    const auto place = element->get_placement();
    return ui::Rect{double(place.x), double(place.y), double(place.width), double(place.height)};
}

std::vector<std::string> PageDocument::takePictureRequests() {
    auto requests = std::move(impl_->pendingRequests);
    // A vector that was moved from is valid but its content is unspecified, so it is emptied
    // explicitly. Each request is thus handed out once.
    impl_->pendingRequests.clear();
    return requests;
}

bool PageDocument::addPicture(const std::string& url, std::shared_ptr<ui::Image> picture) {
    // The first picture for an address stays; a later one does not replace it.
    if (!picture || impl_->pictures.count(url)) return false;
    const std::size_t bytes = pictureBytes(*picture);
    // The first test rejects an oversized picture before its bytes enter the sum. With a budget of
    // 100 and 80 held, 20 more fit and 21 do not. Nothing is laid out here, so the caller has to
    // do that for the new size to count.
    if (bytes > impl_->pictureBudget || impl_->pictureBytesHeld + bytes > impl_->pictureBudget) return false;
    impl_->pictureBytesHeld += bytes;
    impl_->pictures.emplace(url, std::move(picture));
    return true;
}

std::size_t PageDocument::pictureCount() const { return impl_->pictures.size(); }

const std::vector<std::string>& PageDocument::frameURLs() const { return impl_->frameURLs; }

void PageDocument::setFrameDocument(std::size_t frame, std::shared_ptr<PageDocument> document) {
    if (frame >= impl_->frames.size()) return;
    auto& slot = impl_->frames[frame];
    slot.document = std::move(document);
    if (slot.document) {
        const auto box = slot.element->get_placement();
        // A document already laid out for this box is left as it is. The width is compared after
        // the rounding that layout applies, so a box of width 0 matches a layout width of 1.
        if (slot.document->layoutWidth() != wholePoints(box.width) ||
            slot.document->layoutViewportHeight() != std::max(0, box.height)) {
            slot.document->layout(box.width, box.height);
        }
    }
}

std::shared_ptr<PageDocument> PageDocument::frameDocument(std::size_t frame) const {
    return frame < impl_->frames.size() ? impl_->frames[frame].document : nullptr;
}

std::optional<ui::Rect> PageDocument::frameBox(std::size_t frame) const {
    if (frame >= impl_->frames.size()) return std::nullopt;
    const auto box = impl_->frames[frame].element->get_placement();
    return ui::Rect{double(box.x), double(box.y), double(box.width), double(box.height)};
}

} // namespace web
