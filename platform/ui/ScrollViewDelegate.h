#pragma once

namespace ui {

class ScrollView;

// Told about scrolling; every method is optional. Held weakly by the scroll view.
class ScrollViewDelegate {
public:
    virtual ~ScrollViewDelegate() = default;

    virtual void scrollViewDidScroll(ScrollView& scrollView) { (void)scrollView; }
    virtual void scrollViewWillBeginDragging(ScrollView& scrollView) { (void)scrollView; }
    // `decelerate`: the content keeps moving (a fling, a page snap or a bounce back) after the finger lifts.
    virtual void scrollViewDidEndDragging(ScrollView& scrollView, bool decelerate) {
        (void)scrollView;
        (void)decelerate;
    }
    virtual void scrollViewWillBeginDecelerating(ScrollView& scrollView) { (void)scrollView; }
    virtual void scrollViewDidEndDecelerating(ScrollView& scrollView) { (void)scrollView; }
    // Only after `setContentOffset(…, animated = true)` or an animated scroll to a row/rect.
    virtual void scrollViewDidEndScrollingAnimation(ScrollView& scrollView) { (void)scrollView; }
};

} // namespace ui
