// The launch pages and the four tabs as the renderer draws them: a few pixels per picture prove that the guide,
// the advertisement with its skip button and each tab's selected title reach the screen. With KELVORA_RENDER_OUT set
// the pictures are also written there as PNG files.

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>

#include "app/launch/KVRADPageView.h"
#include "app/launch/KVRGuidanceView.h"
#include "app/launch/KVRTabBarController.h"
#include "platform/base/Bitmap.h"
#include "platform/render/Renderer.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/Screen.h"
#include "platform/ui/TabBar.h"
#include "platform/ui/Window.h"
#include "tests/launch/LaunchTestSupport.h"

namespace {

// One pixel's colour channels as ints from 0 to 255, without alpha; being signed, they can be
// subtracted in either order before abs().
struct Pixel {
    int r, g, b;
    // Compares channel by channel with the tolerance included. Around kSelectedRed, which is 198,
    // 36, 36, the default of 24 accepts red from 174 to 222 and green and blue from 12 to 60,
    // which leaves room for blended edges but not for white or kAdBlue.
    bool near(const Pixel& o, int tolerance = 24) const {
        return std::abs(r - o.r) <= tolerance && std::abs(g - o.g) <= tolerance && std::abs(b - o.b) <= tolerance;
    }
};

constexpr Pixel kSelectedRed{0xc6, 0x24, 0x24};
constexpr Pixel kAdBlue{0, 0, 255};

class LaunchRenderTest : public launchtest::LaunchTest {
protected:
    // Gives null when the window's root is another kind of controller. It needs app->window(), so
    // launch() has to come first.
    std::shared_ptr<KVRTabBarController> tabs() {
        return std::dynamic_pointer_cast<KVRTabBarController>(app->window()->rootViewController());
    }

    // A later start whose last start left a blue full-screen advertisement: the overlay showing it.
    std::shared_ptr<KVRADPageView> launchWithAdvertisement() {
        // The picture has the size of the screen and a single colour, so a pixel that is not blue
        // must come from something drawn over it. value() throws if the PNG can't be encoded,
        // which ends the test here rather than at a later pixel count.
        auto png = ui::Image::solid(ui::Color::blue(), ui::Screen::main().size())->pngData().value();
        TTCacheUtil::writeJson(base::Json::binary(std::vector<std::uint8_t>(png.begin(), png.end())),
                               KVRADPageView::kCacheFileName);
        // The cached picture and this key are both written before launch(), since the start-up
        // decides from them whether to show the guide or the advertisement. The overlay returned
        // may be null, so callers assert it first.
        base::UserDefaults::standard().setString("1", KVRTabBarController::kFirstLaunchKey);
        launch();
        return tabs()->pageView();
    }

    // Lets pending work finish before drawing, so the picture shows the settled state of the
    // window. The name serves only as the file name of the PNG, without its extension.
    base::Bitmap render(const std::string& name) {
        driver.runUntilIdle();
        auto bitmap = render::renderToBitmap(*app->window());
        if (const char* out = std::getenv("KELVORA_RENDER_OUT")) {
            std::filesystem::create_directories(out);
            render::writePng(bitmap, std::filesystem::path(out) / (name + ".png"));
        }
        return bitmap;
    }

    // Pixels inside a rectangle in points that pass `test`.
    static int count(const base::Bitmap& bitmap, const ui::Rect& rect, const std::function<bool(const Pixel&)>& test) {
        // Rectangles are in points and the bitmap in pixels. Edges are truncated to whole pixels
        // and the far edge is left out: at scale 2, a rectangle from y 10 to y 20 covers rows 20
        // to 39.
        const double scale = ui::Screen::main().scale();
        int found = 0;
        for (int y = static_cast<int>(rect.minY() * scale); y < static_cast<int>(rect.maxY() * scale); ++y) {
            for (int x = static_cast<int>(rect.minX() * scale); x < static_cast<int>(rect.maxX() * scale); ++x) {
                // Parts of the rectangle outside the bitmap are skipped. pixelsIn() still includes
                // them in its area, so a rectangle hanging off the screen makes a share of that
                // area harder to reach.
                if (x < 0 || y < 0 || x >= bitmap.width() || y >= bitmap.height()) continue;
                // Red sits in the top byte, then green, then blue; the low byte is dropped. For
                // example 0xc62424ff gives 198, 36, 36.
                const std::uint32_t packed = bitmap.pixelAt(x, y);
                if (test({static_cast<int>(packed >> 24 & 0xff), static_cast<int>(packed >> 16 & 0xff),
                          static_cast<int>(packed >> 8 & 0xff)}))
                    ++found;
            }
        }
        return found;
    }
    static int countNear(const base::Bitmap& bitmap, const ui::Rect& rect, const Pixel& colour) {
        return count(bitmap, rect, [&](const Pixel& p) { return p.near(colour); });
    }
    // The rectangle's area in pixels, unclipped and unrounded, against which the tests measure a
    // count as a share.
    static double pixelsIn(const ui::Rect& rect) {
        const double scale = ui::Screen::main().scale();
        return rect.width() * scale * rect.height() * scale;
    }
};

// Nothing here stores kFirstLaunchKey, unlike the tests that want a later start, so the guide is
// expected over the tabs.
TEST_F(LaunchRenderTest, FirstLaunchDrawsTheGuideAndItsButtonOnTheLastPage) {
    launch();
    auto guide = tabs()->guidView();
    ASSERT_TRUE(guide);
    const ui::Size screen = ui::Screen::main().size();

    auto first = render("guide");
    // The first page's red title near the top, over the tabs.
    EXPECT_GT(countNear(first, {0, 0, screen.width, screen.height / 3}, kSelectedRed), 500);

    // An offset of two screen widths brings the third page into view, as each page is one screen
    // wide.
    guide->setContentOffset({2 * screen.width, 0});
    auto last = render("guide-last-page");
    // A null target converts to window coordinates, the ones render() draws in.
    const ui::Rect button = guide->goBtn->convertRectTo(guide->goBtn->bounds(), nullptr);
    // Checked before the pixels, so that a picture that isn't installed is reported as such and
    // not as a low count of red.
    ASSERT_TRUE(ui::Image::named(KVRGuidanceView::kGoButtonImageName)) << "openBtn.png is installed";
    EXPECT_GT(countNear(last, button, kSelectedRed), pixelsIn(button) / 4) << "the red go button at its frame";
}

// Looks at three places: the middle third of the screen, the skip button's frame, and a strip
// beside the button. The strip starts 40 points to the left of the button and is 30 wide, so it
// ends 10 points short of it. Blue there and other colours inside the frame together show that the
// button is drawn where its frame says.
TEST_F(LaunchRenderTest, AdvertisementDrawsLastStartsPictureWithTheSkipButtonAtItsFrame) {
    const ui::Size screen = ui::Screen::main().size();
    auto overlay = launchWithAdvertisement();
    ASSERT_TRUE(overlay);

    auto bitmap = render("advertisement");
    EXPECT_GT(countNear(bitmap, {0, screen.height / 3, screen.width, screen.height / 3}, kAdBlue),
              pixelsIn({0, 0, screen.width, screen.height / 3}) * 0.95);
    // The skip button's frame is drawn over the picture: not the picture's blue throughout.
    const ui::Rect skip = overlay->jumpBtn->convertRectTo(overlay->jumpBtn->bounds(), nullptr);
    EXPECT_GT(count(bitmap, skip, [](const Pixel& p) { return !p.near(kAdBlue); }), pixelsIn(skip) / 10);
    // Outside it, beside it, the picture.
    EXPECT_GT(countNear(bitmap, {skip.minX() - 40, skip.minY(), 30, skip.height()}, kAdBlue),
              pixelsIn({0, 0, 30, skip.height()}) * 0.95);
}

// The countdown's red number and the sign "秒" under it read as one label in the bubble: the number drawn wholly to
// the left of the sign.
TEST_F(LaunchRenderTest, AdvertisementCountdownNumberStandsBesideTheSecondSign) {
    auto overlay = launchWithAdvertisement();
    ASSERT_TRUE(overlay);
    const ui::Rect bubble = overlay->timeBtn->convertRectTo(overlay->timeBtn->bounds(), nullptr);

    // Takes three pictures one second apart, named 3, 2 and 1 after the count expected. The title
    // goes into the trace only; what is checked is where the number and the sign are drawn.
    for (int second = 0; second < 3; ++second) {
        SCOPED_TRACE(overlay->timeBtn->title().value_or(""));
        auto bitmap = render("advertisement-countdown-" + std::to_string(3 - second));
        const double scale = ui::Screen::main().scale();
        // The starting values lie beyond either edge, so the first match replaces them. With no
        // match at all, -1 would still be less than the width and the order check would pass; the
        // two counts of more than 10 rule that out.
        int redRight = -1, signLeft = bitmap.width(), red = 0, sign = 0;
        for (int y = static_cast<int>(bubble.minY() * scale); y < static_cast<int>(bubble.maxY() * scale); ++y) {
            for (int x = static_cast<int>(bubble.minX() * scale); x < static_cast<int>(bubble.maxX() * scale); ++x) {
                const std::uint32_t packed = bitmap.pixelAt(x, y);
                const Pixel p{static_cast<int>(packed >> 24 & 0xff), static_cast<int>(packed >> 16 & 0xff),
                              static_cast<int>(packed >> 8 & 0xff)};
                // Wide limits instead of near(), since small glyphs have many blended edge pixels.
                // No pixel can count as both, as green would have to be below 90 and above 200.
                if (p.r > 180 && p.g < 90 && p.b < 90) {
                    redRight = std::max(redRight, x);
                    ++red;
                }
                if (p.r > 200 && p.g > 200 && p.b > 200) {
                    signLeft = std::min(signLeft, x);
                    ++sign;
                }
            }
        }
        EXPECT_GT(red, 10) << "the red number";
        EXPECT_GT(sign, 10) << "the white sign";
        EXPECT_LT(redRight, signLeft) << "the number ends before the sign begins";
        driver.advance(1);
    }
}

TEST_F(LaunchRenderTest, EachTabRootDrawsItsSelectedTitleInTheShopRed) {
    base::UserDefaults::standard().setString("1", KVRTabBarController::kFirstLaunchKey);
    launch();
    // The advertisement would cover the tabs in the pictures, so it is dismissed through its
    // button's action if the start has put one up.
    if (auto overlay = tabs()->pageView()) overlay->jumpBtnClick();
    const ui::Size screen = ui::Screen::main().size();
    // The tabs share the width equally: with four tabs on a screen 320 wide each takes 80, and tab
    // 2 runs from 160 to 240.
    const double tabWidth = screen.width / KVRTabBarController::kTabCount;
    const ui::Rect bar = tabs()->tabBar()->convertRectTo(tabs()->tabBar()->bounds(), nullptr);
    // The strips measured below are placed relative to the bar, so it must first end exactly at
    // the bottom of the screen.
    ASSERT_DOUBLE_EQ(bar.maxY(), screen.height);

    // Checks each selection against all tabs, so a title that stays red after the selection has
    // moved on fails as well. The background strip starts 100 points above the bar and is 90 high,
    // which leaves a gap of 10 before the bar's edge.
    for (int selected = 0; selected < KVRTabBarController::kTabCount; ++selected) {
        SCOPED_TRACE("tab " + std::to_string(selected));
        tabs()->setSelectedIndex(selected);
        auto bitmap = render("tab-" + std::to_string(selected));
        for (int tab = 0; tab < KVRTabBarController::kTabCount; ++tab) {
            const int red = countNear(bitmap, {tab * tabWidth, bar.minY(), tabWidth, bar.height()}, kSelectedRed);
            if (tab == selected) {
                EXPECT_GT(red, 40) << "selected title and picture";
            } else {
                // Exactly zero: even a few red pixels here would mean that an earlier selection
                // was still drawn or that the selected tab reached into its neighbour.
                EXPECT_EQ(red, 0) << "unselected tab " << tab;
            }
        }
        // Above the bar, the root screen's own white or light background.
        EXPECT_GT(count(bitmap, {0, bar.minY() - 100, screen.width, 90},
                        [](const Pixel& p) { return p.r > 230 && p.g > 230 && p.b > 230; }),
                  pixelsIn({0, 0, screen.width, 90}) * 0.5);
    }
}

} // namespace
