/*
 * Checks the image carousel, image viewer, photo browser and tag cloud inside the fixture's
 * launched app. Pictures come over HTTP from the fixture's server, so tests wait for them with
 * runUntil, while timers and animations are moved on with advance. Whether a picture has arrived
 * is judged by comparing image pointers with the placeholder object. CarouselTest adds a 300 by
 * 300 carousel to the screen before its tests start; the other tests build their own views.
 */
#include <cmath>

#include "platform/ui/ImageCarouselView.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/ImageViewer.h"
#include "platform/ui/Label.h"
#include "platform/base/Locale.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/PageControl.h"
#include "platform/ui/PhotoBrowser.h"
#include "platform/ui/PresentedAlert.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/TagCloudView.h"
#include "platform/ui/TapGestureRecognizer.h"
#include "platform/ui/TextMetrics.h"
#include "tests/platform/ui/PictureKindsFixture.h"

namespace {

using uitest::PictureKindsTest;

// The query makes the addresses differ while the path stays the same, so one handler on the server
// answers them all.
std::vector<std::string> urls(const PictureKindsTest&, std::size_t count, const std::string& base) {
    std::vector<std::string> list;
    for (std::size_t i = 0; i < count; ++i) list.push_back(base + "?page=" + std::to_string(i));
    return list;
}

// --- Carousel.

class CarouselTest : public PictureKindsTest {
protected:
    void SetUp() override {
        // The base goes first: screenView() needs the launched app, and pictureUrl() the started
        // server.
        PictureKindsTest::SetUp();
        carousel = ui::ImageCarouselView::create({0, 0, 300, 300});
        carousel->setPlaceholderImage(placeholder);
        screenView()->addSubview(carousel);
        carousel->layoutIfNeeded();
    }
    // Taps at a point in the scroll view's content, not on screen, so a page out of view can be
    // hit too. Page i covers x from 300 * i up to 300 * (i + 1). Answers false if the scroll view
    // has no tap recognizer.
    bool tapAt(ui::Point pointInContent) {
        for (const auto& recognizer : carousel->scrollView()->gestureRecognizers()) {
            if (auto tap = std::dynamic_pointer_cast<ui::TapGestureRecognizer>(recognizer)) {
                return tap->simulateTap(pointInContent);
            }
        }
        return false;
    }
    std::shared_ptr<ui::Image> placeholder = ui::Image::solid(ui::Color::gray(), {4, 4});
    std::shared_ptr<ui::ImageCarouselView> carousel;
};

TEST_F(CarouselTest, PagesShowThePlaceholderUntilTheirPictureArrivesAndOnlyPagesNearTheViewExist) {
    EXPECT_EQ(carousel->imageViewAtIndex(0)->image(), placeholder) << "no pictures: one placeholder page";
    // Either way of showing no dots is accepted.
    EXPECT_TRUE(carousel->pageControl()->isHidden() || carousel->pageControl()->numberOfPages() == 0);

    std::vector<std::string> list{pictureUrl("red"), pictureUrl("blue")};
    // 2 addresses and 48 more make the 50 pages counted below, and a content width of 300 * 50 =
    // 15000.
    auto more = urls(*this, 48, pictureUrl("red"));
    list.insert(list.end(), more.begin(), more.end());
    carousel->setImageURLs(list);
    EXPECT_EQ(carousel->pageControl()->numberOfPages(), 50);
    auto first = carousel->imageViewAtIndex(0);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->image(), placeholder);
    ASSERT_TRUE(driver.runUntil([&] { return first->image() != placeholder; }));
    // The served pictures are 8 by 8 and the placeholder 4 by 4, so the size confirms which one is
    // shown.
    EXPECT_EQ(first->image()->size(), (ui::Size{8, 8}));
    EXPECT_EQ(carousel->scrollView()->contentSize(), (ui::Size{300 * 50, 300}));
    EXPECT_FALSE(carousel->imageViewAtIndex(2)) << "only the page in view and its neighbour";

    carousel->scrollToIndex(20, false);
    EXPECT_EQ(carousel->currentIndex(), 20);
    EXPECT_EQ(carousel->pageControl()->currentPage(), 20);
    // After the jump the page in view has a neighbour on both sides, and page 0, now far away, has
    // been dropped.
    for (int index : {19, 20, 21}) EXPECT_TRUE(carousel->imageViewAtIndex(index)) << index;
    EXPECT_FALSE(carousel->imageViewAtIndex(0));
    // Past the end the index is held to the last page, 50 - 1 = 49.
    carousel->scrollToIndex(500, false);
    EXPECT_EQ(carousel->currentIndex(), 49);
}

TEST_F(CarouselTest, DotsTakeTheirSizeAndColourAndSitAtTheBottom) {
    carousel->setImageURLs(urls(*this, 3, pictureUrl("red")));
    carousel->setPageDotSize({4, 4});
    carousel->setCurrentPageDotColor(ui::Color::fromRGB255(253, 98, 98));
    carousel->layoutIfNeeded();
    auto dots = carousel->pageControl();
    EXPECT_DOUBLE_EQ(dots->frame().maxY(), 300);
    EXPECT_DOUBLE_EQ(dots->center().x, 150);
    EXPECT_EQ(dots->currentPageIndicatorTintColor(), ui::Color::fromRGB255(253, 98, 98));
    ASSERT_EQ(dots->subviews().size(), 3u);
    for (const auto& dot : dots->subviews()) EXPECT_EQ(dot->frame().size, (ui::Size{4, 4}));
    // A size with a zero side is refused whole, so the earlier 4 by 4 stays.
    carousel->setPageDotSize({0, 4}); // ignored
    EXPECT_EQ(carousel->pageDotSize(), (ui::Size{4, 4}));
    // Aligned right, the dots end 10 points before the carousel's right edge.
    carousel->setPageDotAlignment(ui::ImageCarouselView::PageDotAlignment::Right);
    EXPECT_DOUBLE_EQ(dots->subviews().back()->frame().maxX(), 290);
    // Three dots of 4 and the two gaps between them are taken off the right end at 290, which
    // gives the left edge of the first dot.
    EXPECT_DOUBLE_EQ(dots->subviews().front()->frame().x(), 290 - 3 * 4 - 2 * ui::PageControl::kDotSpacing);
}

TEST_F(CarouselTest, AutomaticScrollingMovesOnAndWrapsOnlyWhileSwitchedOn) {
    carousel->setImageURLs(urls(*this, 3, pictureUrl("red")));
    driver.advance(ui::ImageCarouselView::kDefaultAutoScrollInterval * 2);
    EXPECT_EQ(carousel->currentIndex(), 0) << "off at first";

    carousel->setAutoScroll(true);
    // One page per interval starting from 0: 1, then 2, then back round to 0, then 1.
    std::vector<int> seen;
    for (int i = 0; i < 4; ++i) {
        driver.advance(ui::ImageCarouselView::kDefaultAutoScrollInterval);
        seen.push_back(carousel->currentIndex());
    }
    EXPECT_EQ(seen, (std::vector<int>{1, 2, 0, 1}));

    carousel->setAutoScroll(false);
    driver.advance(10);
    EXPECT_EQ(carousel->currentIndex(), 1);

    // Scrolling is switched on again while page 1 is in view; the new list of one picture brings
    // the index back to 0, and the timer has nowhere to move it.
    carousel->setAutoScroll(true);
    carousel->setImageURLs({pictureUrl("red")});
    driver.advance(10);
    EXPECT_EQ(carousel->currentIndex(), 0) << "a single picture stays";

    carousel->setImageURLs(urls(*this, 3, pictureUrl("red")));
    // The superview and the fixture both hold the carousel, so both must let go of it while
    // automatic scrolling is still on.
    carousel->removeFromSuperview();
    carousel.reset();
    driver.advance(10); // a carousel that is gone no longer ticks
}

TEST_F(CarouselTest, TapsReportThePictureIndexButNotThePlaceholder) {
    std::vector<int> taps;
    carousel->setTapHandler([&](int index) { taps.push_back(index); });
    // The recognizer does take the tap; it is the handler that is not called.
    EXPECT_TRUE(tapAt({150, 150}));
    EXPECT_TRUE(taps.empty()) << "no pictures, nothing to report";

    carousel->setImageURLs(urls(*this, 5, pictureUrl("red")));
    carousel->scrollToIndex(3, false);
    ASSERT_TRUE(driver.tap(carousel));
    // x = 1210 lies in page 4 (1200 to 1500) while page 3 is in view, so the reported index
    // follows the point tapped and not currentIndex.
    EXPECT_TRUE(tapAt({300 * 4 + 10, 10}));
    EXPECT_EQ(taps, (std::vector<int>{3, 4}));
}

// A carousel turning by itself makes its pages anew as they come round. A picture that could not be decoded is
// fetched once for the whole run, by this carousel and any other (the home screen's is made anew on a reload); one
// that did not come for another reason (a busy server) is asked for again when its page comes back.
TEST_F(CarouselTest, APictureThatCannotBeDecodedIsFetchedOnceForTheRun) {
    // Sent as image/png like a good picture, so the failure comes at decoding. The busy one below
    // fails by its 503 status instead.
    server.on("pictures/broken.png", [](const testing::RecordedRequest&) {
        return testing::ShopServer::raw("\x89PNG\r\n\x1a\nno picture after all", "image/png");
    });
    server.on("pictures/busy.png",
              [](const testing::RecordedRequest&) { return testing::ShopServer::raw("busy", "text/plain", 503); });
    const std::vector<std::string> banners = {pictureUrl("red"), pictureUrl("broken"), pictureUrl("blue"),
                                              pictureUrl("busy")};
    // Waits until no page that exists is still loading. Pages that have not been made are null and
    // are skipped, so the same check also serves the shorter list of the second carousel below.
    const auto settle = [&](const ui::ImageCarouselView& shown) {
        return driver.runUntil([&] {
            for (int i = 0; i < static_cast<int>(banners.size()); ++i) {
                const auto page = shown.imageViewAtIndex(i);
                if (page && page->isLoadingImage()) return false;
            }
            return true;
        });
    };
    carousel->setAutoScrollTimeInterval(3);
    carousel->setAutoScroll(true);
    carousel->setImageURLs(banners);
    ASSERT_TRUE(settle(*carousel));
    // Three times round, each page made anew at every turn.
    for (int step = 0; step < 3 * static_cast<int>(banners.size()); ++step) {
        driver.advance(3);
        ASSERT_TRUE(settle(*carousel)) << step;
    }
    EXPECT_EQ(carousel->currentIndex(), 0);
    EXPECT_EQ(server.requestsTo("pictures/broken.png").size(), 1u);
    // A lower bound, since the exact number depends on how often the page is dropped and made
    // again during the three rounds.
    EXPECT_GE(server.requestsTo("pictures/busy.png").size(), 3u) << "asked for again at each turn";
    carousel->scrollToIndex(1, false);
    ASSERT_TRUE(carousel->imageViewAtIndex(1));
    // A picture that failed to decode leaves the placeholder on its page, even when the page is
    // made anew.
    EXPECT_EQ(carousel->imageViewAtIndex(1)->image(), placeholder);

    // Another carousel with the same pictures (the home screen reloaded) does not ask for it either.
    auto another = ui::ImageCarouselView::create({0, 0, 300, 300});
    another->setPlaceholderImage(placeholder);
    screenView()->addSubview(another);
    another->layoutIfNeeded();
    another->setImageURLs({pictureUrl("broken"), pictureUrl("red")});
    ASSERT_TRUE(settle(*another));
    EXPECT_EQ(another->imageViewAtIndex(0)->image(), placeholder);
    EXPECT_EQ(server.requestsTo("pictures/broken.png").size(), 1u);
}

// --- Image viewer.

class ViewerSource : public ui::ImageViewerDataSource {
public:
    std::shared_ptr<ui::Image> placeholderImageForIndex(ui::ImageViewer&, int index) override {
        asked.push_back(index);
        return placeholder;
    }
    // Index 1 has no address on purpose: its page must keep the placeholder while the others load.
    std::optional<std::string> highQualityImageURLForIndex(ui::ImageViewer&, int index) override {
        if (index == 1) return std::nullopt;
        return base + "?page=" + std::to_string(index);
    }
    std::shared_ptr<ui::Image> placeholder = ui::Image::solid(ui::Color::gray(), {4, 4});
    std::string base;
    std::vector<int> asked;
};

TEST_F(PictureKindsTest, TheViewerCoversTheWindowAtTheChosenPictureAndATapClosesIt) {
    auto source = std::make_shared<ViewerSource>();
    source->base = pictureUrl("blue");
    auto viewer = ui::ImageViewer::create();
    viewer->setDataSource(source);
    // No image count has been set yet, so show() refuses and answers false.
    EXPECT_FALSE(viewer->show()) << "nothing to show";

    // A negative count is taken as 0, and an index past the end is held to the last picture: 9 of
    // 5 becomes 4.
    viewer->setImageCount(-3);
    EXPECT_EQ(viewer->imageCount(), 0);
    viewer->setImageCount(5);
    viewer->setCurrentImageIndex(9);
    EXPECT_EQ(viewer->currentImageIndex(), 4);
    viewer->setCurrentImageIndex(2);
    viewer->setTag(1001);
    ASSERT_TRUE(viewer->show());
    auto window = driver.keyWindow();
    EXPECT_EQ(viewer->superview(), window);
    EXPECT_EQ(viewer->frame(), window->bounds());
    // Pages lie side by side, one window width each, so picture 2 starts two widths in.
    EXPECT_DOUBLE_EQ(viewer->scrollView()->contentOffset().x, 2 * window->bounds().width());
    // Page 0 is two away from the chosen picture and is not made; page 1, a direct neighbour, is,
    // as the placeholder check below relies on.
    EXPECT_FALSE(viewer->imageViewAtIndex(0));
    auto page = viewer->imageViewAtIndex(2);
    ASSERT_TRUE(page);
    EXPECT_EQ(page->imageURL(), pictureUrl("blue") + "?page=2");
    // The image may still be null when polling starts, so null and placeholder both count as not
    // yet loaded.
    ASSERT_TRUE(driver.runUntil([&] { return page->image() && page->image() != source->placeholder; }));
    EXPECT_EQ(viewer->imageViewAtIndex(1)->image(), source->placeholder) << "no URL keeps the placeholder";

    // Opened with show(), the viewer has no view to shrink into and is gone as soon as the tap
    // returns, with no time to advance.
    ASSERT_TRUE(driver.tap(viewer));
    EXPECT_FALSE(viewer->isShowing());
    EXPECT_FALSE(viewer->superview());
}

TEST_F(PictureKindsTest, AViewerOpenedFromAViewGrowsOutOfItAndShrinksBackIntoIt) {
    auto thumbnail = ui::ImageView::create({20, 100, 60, 60});
    screenView()->addSubview(thumbnail);
    auto viewer = ui::ImageViewer::create();
    viewer->setImageCount(1);
    ASSERT_TRUE(viewer->showFromView(thumbnail));
    EXPECT_EQ(viewer->frame(), driver.keyWindow()->bounds());

    viewer->dismiss();
    // The frame takes its final value at once, while the removal waits for kZoomDuration. A null
    // target converts the thumbnail's bounds to window coordinates, the ones the viewer's own
    // frame uses.
    EXPECT_EQ(viewer->frame(), thumbnail->convertRectTo(thumbnail->bounds(), nullptr));
    EXPECT_TRUE(viewer->superview()) << "still shrinking";
    driver.advance(ui::ImageViewer::kZoomDuration);
    EXPECT_FALSE(viewer->superview());

    // A source that left the screen: the viewer simply opens and closes.
    thumbnail->removeFromSuperview();
    // The same viewer can be opened again after closing. With the thumbnail off screen there is
    // nothing to shrink into, so dismiss() removes it without waiting.
    ASSERT_TRUE(viewer->showFromView(thumbnail));
    EXPECT_EQ(viewer->frame(), driver.keyWindow()->bounds());
    viewer->dismiss();
    EXPECT_FALSE(viewer->superview());
}

// --- Photo browser.

class PhotoBrowserSource : public ui::PhotoBrowserDelegate {
public:
    std::size_t numberOfPhotosInPhotoBrowser(ui::PhotoBrowser&) override { return 1; }
    std::shared_ptr<ui::PhotoBrowserPhoto> photoAtIndex(ui::PhotoBrowser&, std::size_t index) override {
        // A browser may ask past the single photo, and null is the answer for that.
        if (index > 0) return nullptr;
        return ui::PhotoBrowserPhoto::photoWithImage(ui::Image::solid(ui::Color::red(), {30, 20}));
    }
};

// The toolbar's action button speaks the app's language, as the rest of the browser does: "分享" in the Chinese
// app (its default), "Share" in English; a tap on it, where a person clicks, offers to save the picture.
TEST_F(PictureKindsTest, ThePhotoBrowsersActionButtonSpeaksTheAppsLanguage) {
    struct Case {
        const char* locale;
        const char* title;
        const char* otherTitle;
    };
    const Case cases[] = {
        {base::Locale::kDefaultIdentifier, "分享", "Share"},
        {"en_US", "Share", "分享"},
    };
    std::vector<std::string> saved;
    // Whatever happens below, the next test finds the default language and no save handler.
    struct Restore {
        // A failed ASSERT returns from the test early, and a destructor still runs then. As
        // restore is declared after saved, the handler is taken away before the vector it writes
        // to is destroyed.
        ~Restore() {
            base::Locale::resetCurrent();
            ui::PhotoBrowser::setSaveHandler({});
        }
    } restore;
    ui::PhotoBrowser::setSaveHandler([&saved](const ui::Image&) {
        saved.push_back("saved");
        return true;
    });
    auto source = std::make_shared<PhotoBrowserSource>();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.locale);
        // The language is set before the browser is made, so the titles are right however early
        // the browser reads them.
        ASSERT_TRUE(base::Locale::setCurrent(c.locale));
        auto browser = ui::PhotoBrowser::initWithDelegate(source);
        // Keeps the bars from hiding themselves while the clock is moved on, so the action button
        // stays there to be tapped.
        browser->alwaysShowControls = true;
        auto navigation = ui::NavigationController::create(browser);
        app->screen()->presentViewController(navigation, false);
        driver.advance(1);
        EXPECT_TRUE(driver.isShowing(c.title)) << driver.visibleTree();
        EXPECT_FALSE(driver.isShowing(c.otherTitle));

        ASSERT_TRUE(driver.tap(c.title));
        driver.advance(1);
        ASSERT_EQ(driver.alerts().size(), 1u);
        // The alert's button has this title in both languages; the test changes only the title of
        // the toolbar's action button.
        ASSERT_TRUE(driver.tapAlertButton("保存到相册"));
        driver.advance(1);
        // The screen must be free before the next case presents its own browser on it.
        navigation->dismissViewController(false);
        driver.advance(1);
    }
    // One save for each of the two languages.
    EXPECT_EQ(saved.size(), 2u);
}

// --- Tag cloud.

TEST_F(PictureKindsTest, TagsFlowIntoLinesAndTheFittedHeightFollowsThem) {
    using Cloud = ui::TagCloudView;
    const ui::Font font = ui::Font::systemFont(Cloud::kDefaultFontSize);
    // The text width is rounded up to a whole point before the padding is added on both sides, and
    // the cloud's frames must match this exactly.
    auto widthOf = [&](const std::string& tag) { return std::ceil(ui::TextMetrics::width(tag, font)) + 2 * Cloud::kTagPadding; };

    auto cloud = Cloud::create({0, 0, 200, 55});
    screenView()->addSubview(cloud);
    EXPECT_DOUBLE_EQ(cloud->sizeThatFits({200, 0}).height, 0) << "no tags need no room";

    const std::vector<std::string> tags{"做工好", "很轻", "镜片清晰度高不变形", "物流快"};
    cloud->setTags(tags);
    cloud->layoutIfNeeded();
    ASSERT_EQ(cloud->tagLabels().size(), tags.size());
    std::vector<ui::Rect> expected;
    // Works out the expected layout separately from the cloud: tags go left to right, and one that
    // would pass 200 starts a new line.
    double x = 0;
    double y = 0;
    for (const auto& tag : tags) {
        const double width = std::min(widthOf(tag), 200.0);
        // With x at 100, a tag 110 wide would end at 210 and so moves down. The x > 0 test keeps a
        // tag that is already first on its line from wrapping, which would leave an empty line
        // above it.
        if (x > 0 && x + width > 200) {
            x = 0;
            y += Cloud::kTagHeight + Cloud::kLineSpacing;
        }
        expected.push_back({x, y, width, Cloud::kTagHeight});
        x += width + Cloud::kTagSpacing;
    }
    for (std::size_t i = 0; i < tags.size(); ++i) {
        EXPECT_EQ(cloud->tagLabels()[i]->text(), tags[i]);
        EXPECT_EQ(cloud->tagLabels()[i]->frame(), expected[i]) << tags[i];
    }
    // Guards the example itself: if the tags all fitted on one line, the wrapping would go
    // untested.
    EXPECT_GT(expected.back().y(), 0) << "the example wraps";
    // The height ends at the bottom of the last tag, with no line spacing after it.
    EXPECT_DOUBLE_EQ(cloud->sizeThatFits({200, 0}).height, expected.back().maxY());
    EXPECT_DOUBLE_EQ(cloud->sizeThatFits({0, 0}).width, 200) << "no width given: its own";

    // Far wider than 200 at this font size, so the tag is held to the full line and still takes a
    // single tag's height.
    std::string longTag(80, 'W');
    cloud->setTags({longTag});
    cloud->layoutIfNeeded();
    EXPECT_EQ(cloud->tagLabels().size(), 1u);
    EXPECT_DOUBLE_EQ(cloud->tagLabels()[0]->frame().width(), 200) << "cut to the line";
    EXPECT_DOUBLE_EQ(cloud->sizeThatFits({200, 0}).height, Cloud::kTagHeight);
    EXPECT_EQ(cloud->subviews().size(), 1u) << "old tags are gone";
}

} // namespace
