// Arbitrary pages through the page engine's whole HTML path: the markup check, litehtml's parse through our
// container, layout at a phone's width and at a narrow one, drawing, link hit-testing and the pictures and frames the
// page asks for; and the page's scripts (and the input itself as a script and as a call) through what the engine
// reads of them. Never a crash, and a page from the network never asks for anything but web addresses.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/ui/Image.h"
#include "platform/web/PageCanvas.h"
#include "platform/web/PageDocument.h"
#include "platform/web/PageMarkup.h"
#include "platform/web/PageScripts.h"
#include "platform/web/PageURL.h"

namespace {

void webPageRequire(bool condition) {
    if (!condition) std::abort();
}

// Checks what a page draws instead of painting it.
class CheckingCanvas : public web::PageCanvas {
public:
    void fillRect(const ui::Rect&, const ui::Color&, const web::CornerRadii&) override {}
    void strokeRect(const ui::Rect&, double, const ui::Color&, const web::CornerRadii&) override {}
    void fillEllipse(const ui::Rect&, const ui::Color&) override {}
    void strokeEllipse(const ui::Rect&, double, const ui::Color&) override {}
    void drawText(std::string_view, const ui::Rect&, const web::PageFont&, const ui::Color&) override {}
    void drawPicture(const ui::Image&, const ui::Rect&) override {}
    void pushClip(const ui::Rect&, const web::CornerRadii&) override { ++depth; }
    void popClip() override {
        webPageRequire(depth > 0);
        --depth;
    }
    int depth = 0;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
#ifdef KELVORA_FUZZ_MAX_LEN
    // The fuzzer explores small pages, many a second; a larger input (run without the build's -max_len) would
    // spend its time on size alone. Replayed corpora take every size.
    if (size > KELVORA_FUZZ_MAX_LEN) return 0;
#endif
    const std::string input(reinterpret_cast<const char*>(data), size);
    web::PageDocument::Source source;
    source.url = "https://m.kelvora.example/act/page.html";
    source.html = input;
    source.markup = web::PageMarkup::read(web::PageMarkup::cleanText(input));
    const auto scripts = web::PageScripts::of(source.markup->inlineScripts);
    const auto asScript = web::PageScripts::of({input});
    for (const std::string& call : {std::string("loginSucess();"), std::string("go()"), input}) {
        (void)scripts.navigationOf(call);
        (void)asScript.navigationOf(call);
    }
    auto page = web::PageDocument::build(std::move(source), 375, 667);
    if (!page) return 0;
    for (const auto& url : page->takePictureRequests()) webPageRequire(web::PageURL::isWeb(url));
    for (const auto& url : page->frameURLs()) webPageRequire(web::PageURL::isWeb(url));
    for (const double width : {375.0, 40.0}) {
        const ui::Size laidOut = page->layout(width, 667);
        webPageRequire(std::isfinite(laidOut.width) && std::isfinite(laidOut.height) && laidOut.width >= width);
        CheckingCanvas canvas;
        page->draw(canvas, {0, 0}, {0, 0, laidOut.width, std::min(laidOut.height, 2000.0)});
        webPageRequire(canvas.depth == 0);
        for (const ui::Point point : {ui::Point{10, 10}, ui::Point{width / 2, 100}, ui::Point{-5, 1e300}}) {
            if (auto link = page->linkAt(point)) webPageRequire(!link->url.empty());
        }
    }
    return 0;
}
