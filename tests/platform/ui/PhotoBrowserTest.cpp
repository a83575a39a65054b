#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <vector>

#include "PictureKindsFixture.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/PhotoBrowser.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/Toolbar.h"

namespace uitest {
namespace {

class Pictures : public ui::PhotoBrowserDelegate {
public:
    explicit Pictures(std::vector<ui::Size> sizes) {
        for (const auto& size : sizes) pictures.push_back(ui::Image::solid(ui::Color::red(), size));
    }
    std::size_t numberOfPhotosInPhotoBrowser(ui::PhotoBrowser&) override { return pictures.size(); }
    std::shared_ptr<ui::PhotoBrowserPhoto> photoAtIndex(ui::PhotoBrowser&, std::size_t index) override {
        if (index >= pictures.size()) return nullptr;
        return ui::PhotoBrowserPhoto::photoWithImage(pictures[index]);
    }
    std::vector<std::shared_ptr<ui::Image>> pictures;
};

class PhotoBrowserTest : public PictureKindsTest {
protected:
    // A browser set up as the chat's: pictures zoomed to fill, controls that hide by themselves.
    std::shared_ptr<ui::PhotoBrowser> present(const std::shared_ptr<Pictures>& pictures) {
        auto browser = ui::PhotoBrowser::initWithDelegate(pictures);
        browser->displayNavArrows = true;
        browser->zoomPhotosToFill = true;
        browser->enableGrid = false;
        browser->setCurrentPhotoIndex(0);
        navigation = ui::NavigationController::create(browser);
        app->screen()->presentViewController(navigation, true);
        driver.advance(1);
        return browser;
    }
    // The part of the window the picture is drawn in: its frame, cut by its mask and by the page it lies on.
    static ui::Rect drawnFrame(const ui::PhotoBrowser& browser, const ui::ImageView& picture) {
        ui::Rect shown = picture.bounds();
        if (const auto& mask = picture.maskRect()) shown = shown.intersection(*mask);
        shown = picture.convertRectTo(shown, nullptr);
        const auto& pages = browser.pagingScrollView();
        return shown.intersection(pages->convertRectTo(pages->bounds(), nullptr));
    }

    std::shared_ptr<ui::NavigationController> navigation;
};

// A picture shows whole in the browser, as large as the screen lets it (a wide one spans the width, a tall one the
// height); only a picture of nearly the screen's shape fills it, losing a sliver. A double tap zooms from there.
TEST_F(PhotoBrowserTest, APictureShowsWholeFittedToTheScreenAndZoomsFromThere) {
    struct Case {
        const char* what;
        ui::Size size;
        bool fills;
    };
    auto pictures = std::make_shared<Pictures>(std::vector<ui::Size>{{10, 10}});
    auto browser = present(pictures);
    const ui::Size page = browser->pagingScrollView()->bounds().size;
    const Case cases[] = {
        {"wide", {1200, 400}, false},
        {"the chat's 3:2", {300, 200}, false},
        {"tall", {100, 900}, false},
        {"small", {30, 20}, false},
        {"square", {500, 500}, false},
        {"the page's own shape", {page.width * 2, page.height * 2}, true},
        {"nearly the page's shape", {page.width * 2, page.height * 1.9}, true},
    };
    pictures->pictures.clear();
    for (const auto& c : cases) pictures->pictures.push_back(ui::Image::solid(ui::Color::red(), c.size));
    browser->reloadData();
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const auto& c = cases[i];
        SCOPED_TRACE(c.what);
        browser->setCurrentPhotoIndex(i);
        driver.settle();
        auto picture = browser->imageViewAtIndex(i);
        ASSERT_TRUE(picture);
        ASSERT_EQ(picture->image(), pictures->pictures[i]);
        const auto& pages = browser->pagingScrollView();
        const ui::Rect page = pages->convertRectTo(pages->bounds(), nullptr);
        const ui::Rect frame = picture->convertRectTo(picture->bounds(), nullptr);
        const ui::Rect drawn = drawnFrame(*browser, *picture);
        EXPECT_TRUE(page.intersection(driver.keyWindow()->bounds()) == page) << "the page is on screen";
        if (c.fills) {
            EXPECT_NEAR(drawn.width(), page.width(), 1e-6);
            EXPECT_NEAR(drawn.height(), page.height(), 1e-6);
            EXPECT_GE(drawn.width() * drawn.height(), 0.9 * frame.width() * frame.height()) << "a sliver is cut";
            continue;
        }
        // Whole: nothing of it is cut, and it keeps its shape.
        EXPECT_NEAR(drawn.width(), frame.width(), 1e-6);
        EXPECT_NEAR(drawn.height(), frame.height(), 1e-6);
        EXPECT_NEAR(frame.width() / frame.height(), c.size.width / c.size.height, 1e-6);
        // As large as it goes: it spans the page's width or its height, centred.
        const bool spansWidth = std::abs(frame.width() - page.width()) < 1e-6;
        const bool spansHeight = std::abs(frame.height() - page.height()) < 1e-6;
        EXPECT_TRUE(spansWidth || spansHeight) << frame.width() << "x" << frame.height();
        EXPECT_NEAR(frame.midX(), page.midX(), 1e-6);
        EXPECT_NEAR(frame.midY(), page.midY(), 1e-6);

        // Zoomed in twice the size from there, and back to the whole picture.
        browser->toggleZoom();
        const ui::Rect zoomed = picture->convertRectTo(picture->bounds(), nullptr);
        EXPECT_NEAR(zoomed.width(), 2 * frame.width(), 1e-6);
        EXPECT_NEAR(zoomed.height(), 2 * frame.height(), 1e-6);
        browser->toggleZoom();
        EXPECT_EQ(picture->convertRectTo(picture->bounds(), nullptr), frame);
    }
}

// 完成 closes the browser where a person clicks it: on its first opening, at once (while it still comes up) and
// later, and after the bars hid and a tap on the picture brought them back.
TEST_F(PhotoBrowserTest, ADoneClickClosesTheBrowserFromItsFirstOpeningOn) {
    // As in the chat: the browser comes up over a screen that was itself presented in a navigation stack.
    auto chat = std::make_shared<ui::ViewController>();
    auto chatNavigation = ui::NavigationController::create(chat);
    app->screen()->presentViewController(chatNavigation, false);
    auto pictures = std::make_shared<Pictures>(std::vector<ui::Size>{{1200, 400}});
    auto browser = ui::PhotoBrowser::initWithDelegate(pictures);
    browser->displayNavArrows = true;
    browser->zoomPhotosToFill = true;
    browser->enableGrid = false;
    browser->setCurrentPhotoIndex(0);
    auto browserNavigation = ui::NavigationController::create(browser);
    auto clickDone = [&] {
        auto done = driver.findReachable("完成");
        if (!done) return false;
        return driver.tapAt(testing::ScreenDriver::screenCentre(*done));
    };
    for (const char* when : {"first opening, at once", "later opening, once it is up"}) {
        SCOPED_TRACE(when);
        browser->reloadData();
        browser->setCurrentPhotoIndex(0);
        ASSERT_TRUE(chat->presentViewController(browserNavigation, true));
        if (std::string(when).find("later") != std::string::npos) driver.advance(1);
        ASSERT_TRUE(clickDone()) << driver.visibleTree();
        driver.advance(1);
        EXPECT_FALSE(chatNavigation->presentedViewController()) << driver.visibleTree();
    }

    // The bars hide by themselves; a tap on the picture brings them back, and 完成 closes.
    browser->reloadData();
    ASSERT_TRUE(chat->presentViewController(browserNavigation, true));
    driver.advance(ui::PhotoBrowser::kControlsHideDelay + 1);
    ASSERT_TRUE(browser->areControlsHidden());
    EXPECT_FALSE(driver.findReachable("完成"));
    ASSERT_TRUE(driver.tap(browser->pagingScrollView()));
    ASSERT_FALSE(browser->areControlsHidden());
    ASSERT_TRUE(clickDone());
    driver.advance(1);
    EXPECT_FALSE(chatNavigation->presentedViewController());
}

// The bars stay while the browser is being touched: every touch (a swipe, whether or not a picture moves, a bar's
// button, a finger resting on a bar) starts the countdown again, and they hide a full delay after the last one.
TEST_F(PhotoBrowserTest, TheBarsHideOnlyAFullDelayAfterTheLastTouch) {
    constexpr double kDelay = ui::PhotoBrowser::kControlsHideDelay;
    struct Case {
        const char* what;
        std::size_t pictures;
        // Touches the browser 3 s after the bars came up; answers when the last finger left it.
        std::function<double(ui::PhotoBrowser&)> touch;
    };
    const Case cases[] = {
        {"a swipe to the next picture", 3,
         [this](ui::PhotoBrowser& browser) {
             EXPECT_TRUE(driver.swipe(browser.pagingScrollView(), {-200, 0}));
             EXPECT_EQ(browser.currentIndex(), 1U);
             return 3.0;
         }},
        {"a swipe on a lone picture", 1,
         [this](ui::PhotoBrowser& browser) {
             EXPECT_TRUE(driver.swipe(browser.pagingScrollView(), {-200, 0}));
             return 3.0;
         }},
        {"a swipe down the pictures", 3,
         [this](ui::PhotoBrowser& browser) {
             EXPECT_TRUE(driver.swipe(browser.pagingScrollView(), {0, 200}));
             return 3.0;
         }},
        {"the next arrow", 3,
         [this](ui::PhotoBrowser& browser) {
             EXPECT_TRUE(driver.tap(driver.findReachable("›")));
             EXPECT_EQ(browser.currentIndex(), 1U);
             return 3.0;
         }},
        {"a finger resting on the bottom bar for a second", 3,
         [this](ui::PhotoBrowser& browser) {
             EXPECT_TRUE(driver.pressAndHold(browser.toolbar()));
             driver.advance(1);
             EXPECT_TRUE(driver.liftFinger());
             return 4.0;
         }},
        // The navigation bar is the navigation controller's, outside the browser's own view: it counts all the same.
        {"a finger resting on the navigation bar for a second", 3,
         [this](ui::PhotoBrowser&) {
             EXPECT_TRUE(driver.pressAndHold(navigation->navigationBar()));
             driver.advance(1);
             EXPECT_TRUE(driver.liftFinger());
             return 4.0;
         }},
        {"完成 pressed and slid off it", 3,
         [this](ui::PhotoBrowser&) {
             auto done = driver.findReachable("完成");
             EXPECT_TRUE(done && driver.swipeAt(testing::ScreenDriver::screenCentre(*done), {-150, 0}));
             return 3.0;
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto pictures = std::make_shared<Pictures>(std::vector<ui::Size>(c.pictures, ui::Size{300, 200}));
        const double shownAt = driver.clock().now();
        auto browser = present(pictures);
        auto at = [&](double seconds) { driver.advance(shownAt + seconds - driver.clock().now()); };
        ASSERT_FALSE(browser->areControlsHidden());
        at(3);
        const double lastTouch = c.touch(*browser);
        at(6.5);
        EXPECT_FALSE(browser->areControlsHidden());
        EXPECT_TRUE(driver.findReachable("完成")) << driver.visibleTree();
        at(lastTouch + kDelay - 0.1);
        EXPECT_FALSE(browser->areControlsHidden());
        at(lastTouch + kDelay + 0.1);
        EXPECT_TRUE(browser->areControlsHidden());
        EXPECT_FALSE(driver.findReachable("完成"));
        app->screen()->dismissViewController(false);
        driver.settle();
    }

    // Reached for a little late, after a swipe over the picture, 完成 is still there and closes the browser.
    auto pictures = std::make_shared<Pictures>(std::vector<ui::Size>{{300, 200}});
    auto browser = present(pictures);
    driver.advance(2);
    ASSERT_TRUE(driver.swipe(browser->pagingScrollView(), {-200, 0}));
    driver.advance(3.5);
    auto done = driver.findReachable("完成");
    ASSERT_TRUE(done);
    ASSERT_TRUE(driver.tapAt(testing::ScreenDriver::screenCentre(*done)));
    driver.advance(1);
    EXPECT_FALSE(app->screen()->presentedViewController());
}

} // namespace
} // namespace uitest
