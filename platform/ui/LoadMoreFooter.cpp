/*
 * Places a fixed-height control at the end of a scroll view's content and decides on release
 * whether a pull was long enough to load. Content changes move it and the end of a drag may
 * trigger it, while the base class's state gates both loading and the text shown.
 */
#include "platform/ui/LoadMoreFooter.h"

#include "platform/ui/ScrollView.h"

namespace ui {

LoadMoreFooter::LoadMoreFooter(std::function<void()> action) : ScrollEdgeControl(kHeight, std::move(action)) {}

std::shared_ptr<LoadMoreFooter> LoadMoreFooter::attach(ScrollView& scrollView, std::function<void()> action) {
    auto footer = std::make_shared<LoadMoreFooter>(std::move(action));
    footer->installLabel();
    scrollView.setAlwaysBounceVertical(true);
    scrollView.addSubview(footer);
    // Placed by hand once, so the footer is right before the first content change arrives.
    footer->scrollViewContentDidChange(scrollView);
    return footer;
}

void LoadMoreFooter::endRefreshingWithNoMoreData() { setState(RefreshState::NoMoreData); }

void LoadMoreFooter::resetNoMoreData() {
    // Only the no-more-data state is left, so a load in progress is not reset.
    if (state() == RefreshState::NoMoreData) setState(RefreshState::Idle);
}

void LoadMoreFooter::scrollViewDidEndDrag(ScrollView& scrollView, Point releasedOffset) {
    if (state() != RefreshState::Idle) return;
    // With a maximum offset of 400, a release at 444 loads and one at 443 does not.
    if (releasedOffset.y - scrollView.maximumContentOffset().y >= kTriggerDistance) beginRefreshing();
}

void LoadMoreFooter::scrollViewContentDidChange(ScrollView& scrollView) {
    placeAt(Rect{0, scrollView.contentSize().height, scrollView.bounds().width(), kHeight});
}

std::string LoadMoreFooter::textForState(RefreshState state) const {
    switch (state) {
    case RefreshState::Refreshing: return "正在加载…";
    case RefreshState::NoMoreData: return "没有更多了";
    case RefreshState::Idle: break;
    }
    return "上拉加载更多";
}

} // namespace ui
