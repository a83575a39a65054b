#pragma once

#include "platform/ui/ScrollEdgeControl.h"

namespace ui {

// The pull-to-refresh header: it sits above the content, and a drag that pulls the content down past the top by
// `kTriggerDistance` while idle starts refreshing and runs the action. The owner calls `endRefreshing` when its load
// is done.
class RefreshHeader : public ScrollEdgeControl {
public:
    static constexpr double kHeight = 54;
    static constexpr double kTriggerDistance = 60;

    // Creates the header, adds it to `scrollView` and returns it; the scroll view holds it.
    static std::shared_ptr<RefreshHeader> attach(ScrollView& scrollView, std::function<void()> action);
    explicit RefreshHeader(std::function<void()> action);
    std::string typeName() const override { return "RefreshHeader"; }

    void scrollViewDidEndDrag(ScrollView& scrollView, Point releasedOffset) override;
    void scrollViewContentDidChange(ScrollView& scrollView) override;

protected:
    std::string textForState(RefreshState state) const override;
};

} // namespace ui
