#pragma once

#include "platform/ui/ScrollEdgeControl.h"

namespace ui {

// The load-more footer: it sits below the last row, and a drag that pulls the content up past its end by
// `kTriggerDistance` while idle starts loading and runs the action. In the no-more-data state pulling loads
// nothing until `resetNoMoreData`.
class LoadMoreFooter : public ScrollEdgeControl {
public:
    static constexpr double kHeight = 44;
    static constexpr double kTriggerDistance = 44;

    // Creates the footer, adds it to `scrollView` and returns it; the scroll view holds it.
    static std::shared_ptr<LoadMoreFooter> attach(ScrollView& scrollView, std::function<void()> action);
    explicit LoadMoreFooter(std::function<void()> action);
    std::string typeName() const override { return "LoadMoreFooter"; }

    void endRefreshingWithNoMoreData();
    void resetNoMoreData();

    void scrollViewDidEndDrag(ScrollView& scrollView, Point releasedOffset) override;
    void scrollViewContentDidChange(ScrollView& scrollView) override;

protected:
    std::string textForState(RefreshState state) const override;
};

} // namespace ui
