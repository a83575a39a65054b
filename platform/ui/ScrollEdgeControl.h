#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/ui/View.h"

namespace ui {

class Label;
class ScrollView;

// What a pull-to-refresh header or load-more footer is doing.
enum class RefreshState { Idle, Refreshing, NoMoreData };

// A control at an edge of a scroll view's content (above it or below it) that runs its action when the user pulls
// the content far enough past that edge. The scroll view tells its edge controls when a drag ends and when its
// content size changes; the control shows its state as a short text.
class ScrollEdgeControl : public View {
public:
    RefreshState state() const { return state_; }
    bool isRefreshing() const { return state_ == RefreshState::Refreshing; }
    // Shows the refreshing state and runs the action (nothing while already refreshing).
    void beginRefreshing();
    // Back to idle; a footer with no more data stays so.
    virtual void endRefreshing();
    const std::string& stateText() const;

    // Called by the scroll view: a drag or fling ended; `releasedOffset` is where the finger took the content,
    // before the scroll view returns it within its edges.
    virtual void scrollViewDidEndDrag(ScrollView& scrollView, Point releasedOffset) = 0;
    virtual void scrollViewContentDidChange(ScrollView& scrollView) = 0;

protected:
    ScrollEdgeControl(double height, std::function<void()> action);
    void setState(RefreshState state);
    virtual std::string textForState(RefreshState state) const = 0;
    void installLabel();
    // Moves the control (and its text) to `frame` in the scroll view's content.
    void placeAt(const Rect& frame);

private:
    std::function<void()> action_;
    RefreshState state_ = RefreshState::Idle;
    std::shared_ptr<Label> label_;
};

} // namespace ui
