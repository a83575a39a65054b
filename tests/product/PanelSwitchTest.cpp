/*
 * Tests the product page's three side-by-side panels (details, web page, reviews) and the ways to
 * move between them. A sideways swipe pages the container, while pulling a panel past its top or
 * bottom edge makes the container jump to the neighbour and play a vertical slide. In both cases
 * the page hears the panel's index, 0 to 2, through the delegate; moves made by setting the offset
 * are silent. The later tests cover the web panel, which reads a page's width by script and
 * reloads it with a fitting viewport, and the review panel with its placeholder row. Most tests
 * run on the glasses container, some on the accessory one.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "app/product/KVRDetailCommentView.h"
#include "app/product/KVRDetailScrollView.h"
#include "app/product/KVRDetailView.h"
#include "app/product/KVRDetailWebView.h"
#include "app/product/KVRMerchandizeCommentView.h"
#include "app/product/KVRMerchandizeDetailView.h"
#include "app/product/KVRMerchandizeScrollView.h"
#include "app/product/KVRMerchandizeWebView.h"
#include "app/reviews/CommentDetailCell.h"
#include "app/reviews/CommentHeadView.h"
#include "platform/ui/Animation.h"
#include "tests/kit/KitTestApp.h"

namespace {

// 320 × 568: W = 320, H = 568, panels 320 × 455; H/100 = 5.68, H/8 = 71.
constexpr double W = 320;
constexpr double H = 568;

// Keeps each report in order, repeats included, because a swipe is expected to report the same
// index twice.
class PageRecorder : public KVRDetailScrollViewDelegate {
public:
    void detailScrollViewVisibleView(std::int64_t index) override { reports.push_back(index); }
    std::vector<std::int64_t> reports;
};

class PanelSwitchTest : public ::testing::Test {
protected:
    void SetUp() override { KitTestApp::launch(driver, screen); }

    // Places the container below the 64-point top bar without changing its size, connects it to
    // the recorder and adds it to the screen. Being a template, it hands back the type it was
    // given, so a test can still reach what only the accessory container offers.
    template <class Container>
    std::shared_ptr<Container> show(std::shared_ptr<Container> container) {
        auto frame = container->frame();
        frame.origin.y = 64;
        container->setFrame(frame);
        container->setDelegates(page);
        screen->view()->addSubview(container);
        driver.runUntilIdle();
        return container;
    }
    // A web page of the given content height in the web panel's inner scroll view.
    static void setPageHeight(KVRDetailWebView& web, double height) {
        // The height is set directly, so no real page has to load. The panel is 455 high: a page
        // of 2000 can scroll 2000 − 455 = 1545 points, while one of 100 does not even fill it.
        web.scrollView()->setContentSize({W, height});
    }

    testing::UiDriver driver{[] {
        testing::UiDriver::Options options;
        options.screenSize = {W, H};
        return options;
    }()};
    std::shared_ptr<ui::ViewController> screen = std::make_shared<ui::ViewController>();
    std::shared_ptr<PageRecorder> page = std::make_shared<PageRecorder>();
};

TEST_F(PanelSwitchTest, ContainerAndPanelsShareOneSizeSideBySide) {
    auto container = show(KVRDetailScrollView::create());
    EXPECT_EQ(container->frame().size, (ui::Size{W, H - 113}));
    // Three panels of 320 make 960 across. The height equals the container's own, so the container
    // scrolls sideways only.
    EXPECT_EQ(container->contentSize(), (ui::Size{3 * W, H - 113}));
    EXPECT_TRUE(container->isPagingEnabled());
    EXPECT_FALSE(container->bounces());
    EXPECT_EQ(container->detailView()->frame(), (ui::Rect{0, 0, W, H - 113}));
    EXPECT_EQ(container->webView()->frame(), (ui::Rect{W, 0, W, H - 113}));
    EXPECT_EQ(container->commentView()->frame(), (ui::Rect{2 * W, 0, W, H - 113}));
    EXPECT_TRUE(page->reports.empty());
}

TEST_F(PanelSwitchTest, DragEndReportsByHalfPagesAndRestReportsOnlyExactPages) {
    struct Case {
        double x;
        std::int64_t afterDrag;
        std::optional<std::int64_t> atRest;
    };
    // After a drag the nearer panel counts, and exactly half stays with the lower one: 160 gives
    // 0, 163.2 gives 1, and 1.5 · 320 = 480 still gives 1. An offset left of the first panel also
    // gives 0. At rest there is an answer only for exact multiples of the width, so a position
    // between two panels reports nothing.
    const Case cases[] = {
        {0, 0, 0},       {0.5 * W, 0, std::nullopt}, {0.51 * W, 1, std::nullopt}, {W, 1, 1},
        {1.5 * W, 1, std::nullopt}, {1.51 * W, 2, std::nullopt}, {2 * W, 2, 2},   {-10, 0, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.x);
        EXPECT_EQ(KVRDetailScrollView::panelAfterDrag(c.x, W), c.afterDrag);
        EXPECT_EQ(KVRDetailScrollView::panelAtRest(c.x, W), c.atRest);
    }
}

TEST_F(PanelSwitchTest, SwipingSidewaysReportsOnReleaseAndAgainWhenThePageSettles) {
    auto container = show(KVRDetailScrollView::create());
    // The finger moves 0.6 · 320 = 192 to the left. That is past the half-way mark of 160, so the
    // release already reports panel 1, before the container has come to rest.
    ASSERT_TRUE(driver.drag(container, {-0.6 * W, 0}));
    EXPECT_EQ(page->reports, (std::vector<std::int64_t>{1})) << "released at 0.6·W";
    driver.advance(1);
    EXPECT_EQ(container->contentOffset().x, W);
    EXPECT_EQ(page->reports, (std::vector<std::int64_t>{1, 1})) << "settled on the detail page";

    page->reports.clear();
    // This drag starts at W and moves on by 128, to 448. That is short of 1.5 · 320 = 480, so the
    // container returns to panel 1 and reports it on release and again at rest.
    ASSERT_TRUE(driver.drag(container, {-0.4 * W, 0}));
    driver.advance(1);
    EXPECT_EQ(page->reports, (std::vector<std::int64_t>{1, 1})) << "released at 1.4·W, back to W";

    page->reports.clear();
    // The offset is set by code here, as a tap on a tab would do it. A report for such a move
    // would send the page its own change back.
    container->setContentOffset({0, 0});
    driver.advance(1);
    EXPECT_TRUE(page->reports.empty()) << "the page's own tab moves report nothing";
}

TEST_F(PanelSwitchTest, PullingPastTheTableBottomRaisesTheWebPage) {
    auto container = show(KVRDetailScrollView::create());
    // The container's callback is called directly, so the test needs no table with enough rows to
    // pull on.
    container->detailViewDragingFromBottomToTop();
    // The offset changes at once and the report goes out in the same call. The slide that follows
    // is only drawn on top of this finished state.
    EXPECT_EQ(container->contentOffset(), (ui::Point{W, 0}));
    EXPECT_EQ(page->reports, (std::vector<std::int64_t>{1}));

    // Both slides are measured from the web panel's place (1.5·W, 227.5).
    auto outgoing = container->detailView()->animationForKey(KVRDetailScrollView::kAnimationKey);
    auto incoming = container->webView()->animationForKey(KVRDetailScrollView::kAnimationKey);
    ASSERT_TRUE(outgoing && incoming);
    // The web panel's centre is at x = 1.5 · 320 = 480 and y = 455 / 2 = 227.5. The old panel
    // leaves upwards to y = −227.5, and the new one comes from below, starting at 568 − 49 + 227.5
    // = 746.5.
    const ui::Point place{1.5 * W, (H - 113) / 2};
    EXPECT_EQ(outgoing->fromValue, place);
    EXPECT_EQ(outgoing->toValue, (ui::Point{place.x, -place.y}));
    EXPECT_EQ(incoming->fromValue, (ui::Point{place.x, H - 49 + place.y}));
    EXPECT_EQ(incoming->toValue, place);
    EXPECT_NEAR(incoming->duration, 0.3, 1e-6);
    // The animation changes what is drawn, not the panel's own position, so nothing has to be put
    // back when it ends.
    EXPECT_EQ(container->webView()->center(), place) << "the panel's resting place does not move";

    // Just longer than the 0.3 seconds of the slide, after which the animation must be gone from
    // the panel.
    driver.advance(0.31);
    EXPECT_FALSE(container->webView()->animationForKey(KVRDetailScrollView::kAnimationKey));
}

TEST_F(PanelSwitchTest, WebPanelEdgePullsMoveOnOrBackAndBottomComesFirst) {
    struct Case {
        const char* name;
        double pageHeight;
        double pull; // finger movement: positive pulls the page down
        std::optional<std::int64_t> reported;
    };
    // The limit is 568 / 100 = 5.68, so 5 points do nothing and 6 are enough. For the bottom pull,
    // the finger covers the whole 1545 points of scrolling and 6 more. On the short page the
    // bottom limit lies at 100 − 455 = −355, so even at −40 the page is past it. The bottom is
    // looked at first, so the result is panel 2 although the finger moved down.
    const Case cases[] = {
        {"small pull at top does nothing", 2000, 5, std::nullopt},
        {"pull down past H/100 goes back to the table", 2000, 6, 0},
        {"pull up past the bottom goes on to the reviews", 2000, -(2000 - 455) - 6, 2},
        {"scroll inside the page does nothing", 2000, -300, std::nullopt},
        {"a short page's downward pull counts as a bottom pull", 100, 40, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        page->reports.clear();
        auto container = show(KVRDetailScrollView::create());
        // The web panel has to be in view before it can be dragged. Setting the offset reports
        // nothing, so the recorder is still empty when the pull starts.
        container->setContentOffset({W, 0});
        setPageHeight(*container->webView(), c.pageHeight);
        driver.drag(container->webView()->scrollView(), {0, c.pull});
        if (c.reported) {
            EXPECT_EQ(page->reports, (std::vector<std::int64_t>{*c.reported}));
            EXPECT_EQ(container->contentOffset().x, static_cast<double>(*c.reported) * W);
        } else {
            EXPECT_TRUE(page->reports.empty());
            EXPECT_EQ(container->contentOffset().x, W);
        }
        // A fresh container is built for each case, and the old one is removed so that it does not
        // lie under the next one and take its touches.
        container->removeFromSuperview();
        driver.advance(1);
    }
}

TEST_F(PanelSwitchTest, AccessoryWebPanelNeedsAnEighthOfTheScreenToGoBack) {
    auto container = show(KVRMerchandizeScrollView::create());
    ASSERT_TRUE(container->detailView());
    // This panel asks for 568 / 8 = 71 points instead of the 5.68 of the glasses page, so 70 and
    // 72 test the limit from both sides.
    EXPECT_EQ(container->detailWebView()->topPullThreshold(), H * 0.125);
    container->setContentOffset({W, 0});
    setPageHeight(*container->detailWebView(), 2000);

    driver.drag(container->detailWebView()->scrollView(), {0, 70});
    EXPECT_TRUE(page->reports.empty()) << "70 points is short of H/8 = 71";
    // Gives the page time to settle back to its top, so that the second pull is measured from
    // there and does not add to the first.
    driver.advance(1);
    driver.drag(container->detailWebView()->scrollView(), {0, 72});
    EXPECT_EQ(page->reports, (std::vector<std::int64_t>{0}));
    EXPECT_EQ(container->contentOffset(), (ui::Point{0, 0}));
    auto incoming = container->detailView()->animationForKey(KVRDetailScrollView::kAnimationKey);
    ASSERT_TRUE(incoming);
    // On the way back the slides are measured from the first panel's centre, (160, 227.5). That
    // panel comes in from above, at y = −227.5, and the web panel leaves downwards to 568 + 227.5
    // = 795.5, also at x = 160 although its own centre is at 480.
    EXPECT_EQ(incoming->fromValue, (ui::Point{W / 2, -(H - 113) / 2}));
    auto outgoing = container->detailWebView()->animationForKey(KVRDetailScrollView::kAnimationKey);
    ASSERT_TRUE(outgoing);
    EXPECT_EQ(outgoing->toValue, (ui::Point{W / 2, H + (H - 113) / 2}));
}

TEST_F(PanelSwitchTest, ReviewPanelPullDownReturnsToTheWebPage) {
    for (bool accessory : {false, true}) {
        SCOPED_TRACE(accessory);
        page->reports.clear();
        // Held by the base type, so both kinds of container go through the same steps. Unlike the
        // web panels, their review panels share one limit, between 5 and 6 points.
        std::shared_ptr<KVRDetailScrollView> container =
            accessory ? std::static_pointer_cast<KVRDetailScrollView>(KVRMerchandizeScrollView::create())
                      : KVRDetailScrollView::create();
        show(container);
        container->setContentOffset({2 * W, 0});
        driver.drag(container->commentView(), {0, 5});
        EXPECT_TRUE(page->reports.empty());
        driver.advance(1);
        driver.drag(container->commentView(), {0, 6});
        EXPECT_EQ(page->reports, (std::vector<std::int64_t>{1}));
        EXPECT_EQ(container->contentOffset(), (ui::Point{W, 0}));
        container->removeFromSuperview();
    }
}

TEST_F(PanelSwitchTest, WithoutAPageThePanelsStillSwitch) {
    auto container = KVRDetailScrollView::create();
    // Added without show(), which would connect the recorder. With no delegate set, the switch
    // itself must still happen and the missing listener must do no harm.
    screen->view()->addSubview(container);
    container->webViewDragingFromBottomToTop();
    EXPECT_EQ(container->contentOffset(), (ui::Point{2 * W, 0}));
    container->commentViewDragingFromTopToBottom();
    EXPECT_EQ(container->contentOffset(), (ui::Point{W, 0}));
}

TEST_F(PanelSwitchTest, ClosedContainerIsDestroyedWithItsPanels) {
    std::weak_ptr<KVRDetailScrollView> weakContainer;
    std::weak_ptr<KVRDetailWebView> weakWeb;
    {
        // The inner block lets go of the test's own pointer, and removing the view drops the
        // screen's. If a panel or a callback kept the container alive in a cycle, the weak
        // pointers below would still find it.
        auto container = show(KVRMerchandizeScrollView::create());
        weakContainer = container;
        weakWeb = container->webView();
        container->removeFromSuperview();
    }
    driver.advance(1);
    EXPECT_TRUE(weakContainer.expired());
    EXPECT_TRUE(weakWeb.expired());
}

// --- The web panel's viewport adjustment.

TEST_F(PanelSwitchTest, WebPanelLoadsTheShopHomeWithoutAnAddress) {
    for (const std::optional<std::string>& url : {std::optional<std::string>{}, std::optional<std::string>{""}}) {
        auto web = KVRDetailWebView::create();
        screen->view()->addSubview(web);
        web->setDetailWebViewURL(url);
        // Checked first, because front() on an empty list would be undefined.
        ASSERT_FALSE(web->loadedURLs().empty());
        EXPECT_EQ(web->loadedURLs().front(), KVRDetailWebView::kShopHomeURL);
        web->removeFromSuperview();
    }
}

TEST_F(PanelSwitchTest, WebPanelRewritesTheViewportOnceKeepingItsAddressAsBase) {
    auto web = KVRDetailWebView::create();
    screen->view()->addSubview(web);
    // The answers for both scripts are set before the address, because the load that asks for them
    // starts with that call.
    web->setScriptResult(KVRDetailWebView::kHtmlScript, "<head><title>x</title></head><body><img src=\"a.png\"></body>");
    web->setScriptResult(KVRDetailWebView::kScrollWidthScript, "640");
    web->setDetailWebViewURL(std::string("https://shop.example/detail/7.html"));
    // Right after the address is set the adjustment is still to come; it finishes once the driver
    // has run the pending work.
    EXPECT_FALSE(web->isLoadingFinished());
    driver.runUntilIdle();
    driver.advance(1);

    EXPECT_TRUE(web->isLoadingFinished());
    // The scale is screen width by page width, 320 / 640 = 0.5, written with six decimals. The
    // element goes in directly before "</head>", and the rest of the page stays as it was.
    EXPECT_EQ(web->loadedHTML(),
              "<head><title>x</title><meta name=\"viewport\" content=\" initial-scale=0.500000, minimum-scale=0.1, "
              "maximum-scale=2.0, user-scalable=yes\"></head><body><img src=\"a.png\"></body>");
    // The rewritten page is itself a load that finishes. If it were adjusted again, the list would
    // keep growing. It is loaded under the original address, so that relative paths such as a.png
    // still lead to the same place.
    ASSERT_EQ(web->loadedURLs().size(), 2u) << "the address, then the rewritten page once";
    EXPECT_EQ(web->loadedURLs().back(), "https://shop.example/detail/7.html");

    web->setDetailWebViewURL(std::string("https://shop.example/detail/8.html"));
    EXPECT_FALSE(web->isLoadingFinished()) << "a new address is adjusted afresh";
}

TEST_F(PanelSwitchTest, WebPanelLeavesPagesWithoutWidthOrHeadAsTheyAre) {
    struct Case {
        const char* name;
        const char* width;
        std::size_t loads;
    };
    // The width is the divisor of the scale, so zero, a negative number or no number at all must
    // not reach the division. Such pages are loaded once and then count as finished.
    const Case cases[] = {{"zero width", "0", 1}, {"no answer", "", 1}, {"negative width", "-5", 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto web = KVRDetailWebView::create();
        screen->view()->addSubview(web);
        web->setScriptResult(KVRDetailWebView::kHtmlScript, "<head></head><body></body>");
        web->setScriptResult(KVRDetailWebView::kScrollWidthScript, c.width);
        web->setDetailWebViewURL(std::string("https://shop.example/d.html"));
        driver.advance(1);
        EXPECT_TRUE(web->isLoadingFinished());
        EXPECT_EQ(web->loadedURLs().size(), c.loads) << "no rewrite with an infinite scale";
        web->removeFromSuperview();
    }
    // Without "</head>" the page is loaded again unchanged.
    EXPECT_EQ(KVRDetailWebView::htmlAdjustWithPageWidth(640, "<body>x</body>", *KVRDetailWebView::create()),
              "<body>x</body>");
    auto probe = KVRDetailWebView::create();
    // A width of 320 on this screen gives the scale 1. Passing only "</head>" returns the inserted
    // element followed by that tag, which serves as the building block for the check with two
    // tags.
    const std::string element = KVRDetailWebView::htmlAdjustWithPageWidth(320, "</head>", *probe);
    EXPECT_NE(element.find("initial-scale=1.000000"), std::string::npos);
    EXPECT_EQ(KVRDetailWebView::htmlAdjustWithPageWidth(320, "a</head>b</head>", *probe),
              "a" + element + "b" + element)
        << "every occurrence gets the element";
}

// --- The review panel.

TEST_F(PanelSwitchTest, ReviewPanelShowsReviewsOrOnePanelHighPlaceholder) {
    auto comments = KVRMerchandizeCommentView::create();
    screen->view()->addSubview(comments);
    // Without reviews the table still has one row, a placeholder as high as the panel (568 − 113 =
    // 455), and the rating in the header reads zero.
    comments->detailCommentReloadData(base::Json::object());
    ASSERT_EQ(comments->numberOfRows(0), 1);
    EXPECT_DOUBLE_EQ(comments->rectForRow({0, 0}).height(), H - 113);
    auto placeholder = std::dynamic_pointer_cast<CommentDetailCell>(comments->cellForRow({0, 0}));
    ASSERT_TRUE(placeholder);
    EXPECT_FALSE(placeholder->noneStyleView->isHidden());
    // The placeholder's inner view gets its final height only on layout, so the layout is forced
    // before the frame is read.
    placeholder->layoutIfNeeded();
    EXPECT_DOUBLE_EQ(placeholder->noneStyleView->frame().height(), H - 113) << "the placeholder fills the panel";
    EXPECT_EQ(placeholder->reuseIdentifier(), "commentList");
    EXPECT_EQ(comments->headView()->starLable->text(), "0分");

    comments->detailCommentReloadData(base::Json::parse(R"({"rate": 4, "comment_list": [
        {"user_name": "小王", "rate": 5, "comment_content": "很好"},
        {"user_name": null, "comment_content": null, "image_urls": ["https://img.example/1.png"]}]})"));
    ASSERT_EQ(comments->numberOfRows(0), 2);
    EXPECT_EQ(comments->headView()->starLable->text(), "4分");
    auto first = std::dynamic_pointer_cast<CommentDetailCell>(comments->cellForRow({0, 0}));
    ASSERT_TRUE(first);
    EXPECT_TRUE(first->noneStyleView->isHidden());
    EXPECT_EQ(first->productname->text(), "很好");
    EXPECT_DOUBLE_EQ(comments->rectForRow({0, 0}).height(), 147);
    auto second = std::dynamic_pointer_cast<CommentDetailCell>(comments->cellForRow({0, 1}));
    ASSERT_TRUE(second);
    EXPECT_EQ(second->productname->text(), "") << "a missing text shows empty, never a null marker";
    EXPECT_EQ(second->userName->text(), "");
    // A review without pictures is 147 high. One with pictures adds a picture side of (320 − 50) /
    // 3 = 90 and 30 more, which gives 267.
    EXPECT_DOUBLE_EQ(comments->rectForRow({0, 1}).height(), 147 + (W - 50) / 3 + 30);

    // Two reviews were on show before, so a single row also proves that the old ones were dropped
    // and the placeholder came back.
    comments->detailCommentReloadData(base::Json::parse(R"({"comment_list": "none"})"));
    EXPECT_EQ(comments->numberOfRows(0), 1) << "a malformed list counts as no reviews";
}

TEST_F(PanelSwitchTest, GlassesReviewPanelUsesItsOwnReuseIdentifier) {
    auto comments = KVRDetailCommentView::create();
    screen->view()->addSubview(comments);
    // No reviews have been handed over, yet the first row already has a cell, so its identifier
    // can be read straight away.
    auto cell = comments->cellForRow({0, 0});
    ASSERT_TRUE(cell);
    EXPECT_EQ(cell->reuseIdentifier(), "commentDetailCell");
}

} // namespace
