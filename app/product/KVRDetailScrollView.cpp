/*
 * Builds the three-panel pager and turns sideways drags and edge pulls into panel indexes for the
 * page. `create` first makes the container and then hands it to `initUI`, which places the panels
 * and registers the container as delegate of itself and of each panel. Drags arrive in the scroll
 * callbacks, which work out the index from the offset. Edge pulls go through `switchToPanel`,
 * which jumps and reports, and a vertical slide is then added on top.
 */
#include "app/product/KVRDetailScrollView.h"
#include "app/product/ProductPageStyle.h"

#include "app/product/KVRDetailCommentView.h"
#include "app/product/KVRDetailView.h"
#include "app/product/KVRDetailWebView.h"
#include "platform/ui/Animation.h"
#include "platform/ui/Screen.h"

namespace {

using product_page::kTopBarsAndTabBarHeight;
constexpr double kTabBarHeight = 49;

using product_page::screenWidth;
double screenHeight() { return ui::Screen::main().size().height; }

} // namespace

KVRDetailScrollView::KVRDetailScrollView() {
    double width = screenWidth();
    double height = screenHeight() - kTopBarsAndTabBarHeight;
    setFrame({0, 0, width, height});
    setContentSize({3 * width, height});
    setPagingEnabled(true);
    setBounces(false);
    setShowsHorizontalScrollIndicator(false);
}

std::shared_ptr<KVRDetailScrollView> KVRDetailScrollView::create() {
    auto container = std::make_shared<KVRDetailScrollView>();
    // The weak back references are made from an owning shared_ptr, so this wiring cannot run in
    // the constructor.
    container->initUI(container, KVRDetailView::create(), KVRDetailWebView::create(), KVRDetailCommentView::create());
    return container;
}

void KVRDetailScrollView::initUI(const std::shared_ptr<KVRDetailScrollView>& self,
                                 std::shared_ptr<KVRDetailView> detailView, std::shared_ptr<KVRDetailWebView> webView,
                                 std::shared_ptr<KVRDetailCommentView> commentView) {
    detailView_ = std::move(detailView);
    webView_ = std::move(webView);
    commentView_ = std::move(commentView);
    setDelegate(std::weak_ptr<ui::ScrollViewDelegate>(self));

    auto place = [](ui::View& panel, double x) {
        auto frame = panel.frame();
        frame.origin = {x, 0};
        panel.setFrame(frame);
    };
    // Each x comes from the frame placed just before it, so the order of these three calls
    // matters.
    place(*detailView_, 0);
    place(*webView_, detailView_->frame().maxX());
    place(*commentView_, webView_->frame().maxX());
    addSubview(detailView_);
    addSubview(webView_);
    addSubview(commentView_);

    detailView_->setDelegates(std::weak_ptr<KVRDetailViewScrollDelegate>(self));
    webView_->setDelegates(std::weak_ptr<KVRDetailWebViewScrollDelegate>(self));
    commentView_->setDelegates(std::weak_ptr<KVRDetailCommentViewScrollDelegate>(self));
}

std::int64_t KVRDetailScrollView::panelAfterDrag(double x, double width) {
    if (x <= 0.5 * width) return 0;
    if (x <= 1.5 * width) return 1;
    return 2;
}

// The comparison is exact, so an offset such as 374.5 with W 375 gives nothing and no report
// follows.
std::optional<std::int64_t> KVRDetailScrollView::panelAtRest(double x, double width) {
    if (x == 0) return 0;
    if (x == width) return 1;
    if (x == 2 * width) return 2;
    return std::nullopt;
}

void KVRDetailScrollView::report(std::int64_t index) {
    if (auto delegate = delegates()) delegate->detailScrollViewVisibleView(index);
}

void KVRDetailScrollView::scrollViewDidEndDragging(ui::ScrollView& scrollView, bool decelerate) {
    (void)decelerate;
    if (&scrollView != this) return;
    // This reports from the offset at release, before the page has settled. A flick released at
    // 100 of 375 reports 0, then 1 if it comes to rest at 375, so the page must cope with repeated
    // or corrected indexes.
    report(panelAfterDrag(contentOffset().x, screenWidth()));
}

void KVRDetailScrollView::scrollViewDidEndDecelerating(ui::ScrollView& scrollView) {
    if (&scrollView != this) return;
    if (auto index = panelAtRest(contentOffset().x, screenWidth())) report(*index);
}

void KVRDetailScrollView::switchToPanel(std::int64_t index) {
    // The jump is not animated because the vertical slide supplies the motion.
    setContentOffset({static_cast<double>(index) * screenWidth(), 0}, false);
    report(index);
}

void KVRDetailScrollView::detailViewDragingFromBottomToTop() {
    switchToPanel(1);
    addAnimationTopView(*detailView_, *webView_);
}

void KVRDetailScrollView::webViewDragingFromBottomToTop() {
    switchToPanel(2);
    addAnimationTopView(*webView_, *commentView_);
}

void KVRDetailScrollView::webViewDragingFromTopToBottom() {
    switchToPanel(0);
    addAnimationBottomView(*webView_, *detailView_);
}

void KVRDetailScrollView::commentViewDragingFromTopToBottom() {
    switchToPanel(1);
    addAnimationBottomView(*commentView_, *webView_);
}

void KVRDetailScrollView::addAnimationTopView(ui::View& outgoing, ui::View& incoming) {
    // Both movements are measured from the incoming panel's place, so the leaving panel is seen on the page that
    // is now shown.
    ui::Point target = incoming.center();
    // For a 554 high panel centred at y 277, the outgoing one ends at −277, just above the visible
    // area.
    outgoing.addAnimation(ui::LayerAnimation::position(target, {target.x, -target.y}, kAnimationDuration),
                          kAnimationKey);
    // With H 667 and the same panel, the start is 667 − 49 + 277 = 895, which puts its top edge at
    // 618.
    incoming.addAnimation(ui::LayerAnimation::position({target.x, screenHeight() - kTabBarHeight + target.y}, target,
                                                       kAnimationDuration),
                          kAnimationKey);
}

void KVRDetailScrollView::addAnimationBottomView(ui::View& outgoing, ui::View& incoming) {
    ui::Point target = incoming.center();
    incoming.addAnimation(ui::LayerAnimation::position({target.x, -target.y}, target, kAnimationDuration),
                          kAnimationKey);
    // The mirrored exit leaves out the tab bar height: 667 + 277 = 944.
    outgoing.addAnimation(
        ui::LayerAnimation::position(target, {target.x, screenHeight() + target.y}, kAnimationDuration),
        kAnimationKey);
}
