/*
 * Adds a header above a scroll view's content and starts its action when a released drag went far
 * enough. After attach, the scroll view drives it through two callbacks: one places it, the other
 * judges the pull.
 */
#include "platform/ui/RefreshHeader.h"

#include "platform/ui/ScrollView.h"

namespace ui {

RefreshHeader::RefreshHeader(std::function<void()> action) : ScrollEdgeControl(kHeight, std::move(action)) {}

std::shared_ptr<RefreshHeader> RefreshHeader::attach(ScrollView& scrollView, std::function<void()> action) {
    auto header = std::make_shared<RefreshHeader>(std::move(action));
    header->installLabel();
    // Lets content shorter than the view be dragged too; canScrollVertically could otherwise be
    // false and the pull would move nothing.
    scrollView.setAlwaysBounceVertical(true);
    scrollView.addSubview(header);
    header->scrollViewContentDidChange(scrollView);
    return header;
}

void RefreshHeader::scrollViewDidEndDrag(ScrollView& scrollView, Point releasedOffset) {
    if (state() != RefreshState::Idle) return;
    // Measured from the resting top: with a top inset of 20 the minimum offset is -20, so the pull
    // must reach -80.
    if (releasedOffset.y - scrollView.minimumContentOffset().y <= -kTriggerDistance) beginRefreshing();
}

void RefreshHeader::scrollViewContentDidChange(ScrollView& scrollView) {
    placeAt(Rect{0, -kHeight, scrollView.bounds().width(), kHeight});
}

std::string RefreshHeader::textForState(RefreshState state) const {
    return state == RefreshState::Refreshing ? "正在刷新…" : "下拉刷新";
}

} // namespace ui
