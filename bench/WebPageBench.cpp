// The demo shop's product detail page (the glasses page's 详情 panel) in the page engine, at 375 points wide @2x:
// reading, building and laying it out with its style sheet and pictures; that and drawing its first screen (a
// page as it first shows); and one frame of scrolling the laid-out page, a screen of it drawn at an offset that moves
// on every frame (what must stay under 16 ms).
#include <benchmark/benchmark.h>

#include <cairo.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>

#include "platform/render/ImageDrawing.h"
#include "platform/render/Renderer.h"
#include "platform/render/WebPageDrawing.h"
#include "platform/ui/Image.h"
#include "platform/web/PageDocument.h"
#include "tools/shop-server/DemoCatalogue.h"
#include "KelvoraSourceDir.h"

namespace {

const std::filesystem::path kDemo = std::filesystem::path(KELVORA_SOURCE_DIR) / "tests" / "fixtures" / "demo";
constexpr const char* kPageURL = "https://m.kelvora.example/pages/product/10001.html";
constexpr double kWidth = 375;
constexpr double kHeight = 667;
constexpr double kScale = 2;

std::string readFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The page's text, its style sheet and its pictures (decoded), read once.
struct DemoProductPage {
    DemoProductPage() {
        std::string error;
        if (const auto catalogue = DemoCatalogue::load(kDemo, error)) html = catalogue->detailPage(10001).value_or("");
        stylesheets["https://m.kelvora.example/pages/site.css"] = readFile(kDemo / "web" / "pages" / "site.css");
        for (const auto& entry : std::filesystem::directory_iterator(kDemo / "images")) {
            if (auto picture = ui::Image::fromFile(entry.path())) {
                pictures["https://m.kelvora.example/images/" + entry.path().filename().string()] = picture;
            }
        }
    }

    // Built and laid out with every picture it asks for in place.
    std::shared_ptr<web::PageDocument> build() const {
        web::PageDocument::Source source;
        source.url = kPageURL;
        source.html = html;
        source.stylesheets = stylesheets;
        auto page = web::PageDocument::build(std::move(source), kWidth, kHeight);
        if (!page) return nullptr;
        for (const auto& url : page->takePictureRequests()) {
            if (auto found = pictures.find(url); found != pictures.end()) page->addPicture(url, found->second);
        }
        page->layout(kWidth, kHeight);
        return page;
    }

    std::string html;
    std::map<std::string, std::string> stylesheets;
    std::map<std::string, std::shared_ptr<ui::Image>> pictures;
};

const DemoProductPage& demoPage() {
    static const DemoProductPage page;
    return page;
}

// A screen's surface and the renderer's picture cache, kept across frames as the screen keeps them.
struct Screen {
    Screen() {
        // The renderer registers the drawing form of pictures decoded from now on.
        static render::Renderer renderer;
        surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, int(kWidth * kScale), int(kHeight * kScale));
    }
    ~Screen() { cairo_surface_destroy(surface); }

    void draw(web::PageDocument& page, double offset) {
        cairo_t* cr = cairo_create(surface);
        cairo_scale(cr, kScale, kScale);
        cairo_set_source_rgb(cr, 1, 1, 1);
        cairo_paint(cr);
        cairo_translate(cr, 0, -offset);
        {
            render::WebPageDrawing drawing(cr, images);
            page.draw(drawing, {0, 0}, {0, offset, kWidth, kHeight});
        }
        cairo_destroy(cr);
        cairo_surface_flush(surface);
    }

    cairo_surface_t* surface = nullptr;
    render::ImageDrawing images;
};

void BM_ProductPageBuildAndLayout(benchmark::State& state) {
    const auto& demo = demoPage();
    for (auto _ : state) {
        auto page = demo.build();
        if (!page) {
            state.SkipWithError("the demo page did not build");
            return;
        }
        benchmark::DoNotOptimize(page->size());
    }
}
BENCHMARK(BM_ProductPageBuildAndLayout)->Unit(benchmark::kMillisecond);

void BM_ProductPageFirstScreen(benchmark::State& state) {
    const auto& demo = demoPage();
    Screen screen;
    for (auto _ : state) {
        auto page = demo.build();
        if (!page) {
            state.SkipWithError("the demo page did not build");
            return;
        }
        screen.draw(*page, 0);
    }
}
BENCHMARK(BM_ProductPageFirstScreen)->Unit(benchmark::kMillisecond);

void BM_ProductPageScrollFrame(benchmark::State& state) {
    auto page = demoPage().build();
    if (!page) {
        state.SkipWithError("the demo page did not build");
        return;
    }
    Screen screen;
    const double travel = std::max(1.0, page->size().height - kHeight);
    double offset = 0;
    screen.draw(*page, 0); // pictures converted once, as the first frame does
    for (auto _ : state) {
        offset += 37;
        if (offset > travel) offset = 0;
        screen.draw(*page, offset);
    }
    state.counters["page_height"] = page->size().height;
}
BENCHMARK(BM_ProductPageScrollFrame)->Unit(benchmark::kMillisecond);

} // namespace
