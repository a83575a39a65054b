/*
 * Loads a small HTML page from a local test server into a web view, renders the whole window to a
 * bitmap and compares single pixels with the boxes the style sheet fixes. The server's answers are
 * registered before the request goes out, and nothing is rendered until the page and its picture
 * have arrived. Points on the page become bitmap pixels through the view's offset and the render
 * scale.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "platform/render/Renderer.h"
#include "platform/testing/ShopServer.h"
#include "platform/testing/UiDriver.h"
#include "platform/ui/Screen.h"
#include "platform/ui/WebView.h"
#include "platform/ui/Window.h"
#include "platform/web/PageLoader.h"
#include "platform/web/PageView.h"
#include "platform/web/WebEngine.h"
#include "tests/platform/web/WebTestSupport.h"

namespace {

// Headings, a paragraph, a picture and a link in boxes of known places (points below the page's top):
// heading 0-40 (red), paragraph 40-80, picture 80-130 (100 wide, blue), link 130-160 (green).
const char* const kPage = R"HTML(<html><head><title>Known places</title><style>
body { margin: 0; }
h1 { margin: 0; height: 40px; background: #ff0000; font-size: 20px; color: #ffffff; }
p { margin: 0; height: 40px; font-size: 16px; color: #000000; }
img { display: block; width: 100px; height: 50px; }
a { display: block; height: 30px; background: #00ff00; font-size: 16px; }
</style></head><body>
<h1>Heading</h1><p>Some text here</p><img src="blue.png"><a href="next.html">Next page</a>
</body></html>)HTML";

struct Pixel {
    int r, g, b;
    // Red sits in the top byte and alpha in the lowest, which is dropped: 0x0000ffff becomes {0,
    // 0, 255}.
    static Pixel of(std::uint32_t rgba) { return {int(rgba >> 24 & 0xff), int(rgba >> 16 & 0xff), int(rgba >> 8 & 0xff)}; }
    // Each channel may be off by up to 8, so 247 still passes for 255 while 246 does not.
    bool near(Pixel o) const { return std::abs(r - o.r) <= 8 && std::abs(g - o.g) <= 8 && std::abs(b - o.b) <= 8; }
};

TEST(WebPageRenderTest, ASmallPageIsDrawnWithItsBoxesPictureAndTextAtKnownPoints) {
    testing::UiDriver driver;
    testing::ShopServer server;
    ASSERT_TRUE(server.start());
    web::WebEngine::install();
    server.onExternal("/pages/known.html", [](const testing::RecordedRequest&) {
        return testing::ShopServer::raw(kPage, "text/html; charset=utf-8");
    });
    server.onExternal("/pages/blue.png", [](const testing::RecordedRequest&) {
        return testing::ShopServer::raw(webtest::solidPng(20, 10, 0x0000ffff), "image/png");
    });
    auto window = ui::Window::create(ui::Screen::main().bounds());
    window->makeKeyAndVisible();
    auto web = ui::WebView::create({0, 64, 320, 400});
    window->addSubview(web);
    web->loadRequest(server.rootUrl() + "/pages/known.html");
    auto engine = [&] { return dynamic_cast<web::PageLoader*>(web->content()); };
    // The page counts as ready only when loading has ended, its one picture is known and no
    // picture is still on its way; rendering sooner could miss the blue box.
    ASSERT_TRUE(driver.runUntil([&] {
        return !web->isLoading() && engine()->document() && engine()->document()->pictureCount() == 1 &&
               engine()->pageView()->picturesArriving() == 0;
    }));
    driver.runUntilIdle();

    const double scale = 2;
    render::Renderer renderer;
    const base::Bitmap picture = renderer.render(*window, scale);
    // Takes page points: 64 is the view's top in the window, so (50, 105) reads pixel (100, 338)
    // at scale 2.
    auto at = [&](double x, double y) { return Pixel::of(picture.pixelAt(int(x * scale), int((64 + y) * scale))); };
    EXPECT_TRUE(at(300, 5).near({255, 0, 0})) << "the heading's background";
    EXPECT_TRUE(at(300, 60).near({255, 255, 255})) << "beside the paragraph: the page's white";
    EXPECT_TRUE(at(50, 105).near({0, 0, 255})) << "the picture, stretched to 100 × 50";
    EXPECT_TRUE(at(150, 105).near({255, 255, 255})) << "right of the picture";
    EXPECT_TRUE(at(300, 145).near({0, 255, 0})) << "the link's block";
    EXPECT_TRUE(at(300, 170).near({255, 255, 255})) << "below the page";

    // Text in its line boxes: dark glyphs in the paragraph, white ones on the heading, link-blue on the link.
    auto anyInRow = [&](double y, double from, double to, const std::function<bool(Pixel)>& test) {
        // Half a point is one pixel at scale 2, so the scan skips no column; `to` itself is left
        // out.
        for (double x = from; x < to; x += 0.5) {
            if (test(at(x, y))) return true;
        }
        return false;
    };
    // (A line is as high as its font's line; its glyphs sit around the middle.)
    EXPECT_TRUE(anyInRow(50, 0, 120, [](Pixel p) { return p.r < 90 && p.g < 90 && p.b < 90; }));
    // The heading's own red already passes the red test, so green and blue above 200 are what tell
    // a white glyph from it.
    EXPECT_TRUE(anyInRow(12, 0, 100, [](Pixel p) { return p.r > 230 && p.g > 200 && p.b > 200; }));
    EXPECT_TRUE(anyInRow(140, 0, 100, [](Pixel p) { return p.b > 150 && p.r < 90 && p.g < 150; }));
    EXPECT_FALSE(anyInRow(50, 200, 320, [](Pixel p) { return p.r < 200; })) << "no text beyond the words";
    // 70 is still inside the paragraph's box (40-80), so a second line of text would be caught
    // here.
    EXPECT_FALSE(anyInRow(70, 0, 320, [](Pixel p) { return p.r < 200; })) << "nor below its line";
}

} // namespace
