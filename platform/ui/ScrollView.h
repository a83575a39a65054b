#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/base/NotificationCenter.h"
#include "platform/ui/ScrollViewDelegate.h"
#include "platform/ui/View.h"

namespace ui {

class ScrollEdgeControl;

// What a drag of the scroll view does to the keyboard: nothing, end editing on any drag, or end it when the drag
// pulls the content down towards the keyboard (the interactive dismissal).
enum class ScrollViewKeyboardDismissMode { None, OnDrag, Interactive };

// A view whose bounds origin is the content offset, so that subviews placed in content coordinates move as the
// content scrolls. There is no physics: a drag or fling moves the content at once to where it would come to
// rest, and the end callbacks arrive when `base::Clock` passes the time the motion would take. When the content
// size, the content inset or the view's size changes while no finger holds the content, an offset the content no
// longer reaches comes back to the nearest one it does, so a list that grew shorter shows its rows.
class ScrollView : public View {
public:
    // How long an animated offset change, a deceleration or a bounce back takes.
    static constexpr double kScrollAnimationDuration = 0.3;
    static constexpr double kDecelerationDuration = 0.4;
    // A fling travels velocity × this many seconds before it stops.
    static constexpr double kFlingTravelSeconds = 0.5;
    // How far a finger moves before a touch becomes a drag of the scroll view.
    static constexpr double kDragStartDistance = 10;
    // Release speeds (points per second) from which a drag carries the content on.
    static constexpr double kFlingSpeed = 250;
    // How long a touch that may still become a drag is held back from the content (delaysContentTouches).
    static constexpr double kContentTouchDelay = 0.15;

    explicit ScrollView(const Rect& frame = {});
    ~ScrollView() override;
    static std::shared_ptr<ScrollView> create(const Rect& frame = {});
    std::string typeName() const override { return "ScrollView"; }

    void setDelegate(std::weak_ptr<ScrollViewDelegate> delegate) { scrollDelegate_ = std::move(delegate); }
    std::shared_ptr<ScrollViewDelegate> scrollDelegate() const { return scrollDelegate_.lock(); }

    Size contentSize() const { return contentSize_; }
    void setContentSize(Size size);
    Point contentOffset() const { return bounds().origin; }
    void setContentOffset(Point offset);
    // Animated: the offset changes at once, `scrollViewDidEndScrollingAnimation` follows after the animation time.
    void setContentOffset(Point offset, bool animated);
    EdgeInsets contentInset() const { return contentInset_; }
    void setContentInset(const EdgeInsets& insets);
    // Scrolls just enough to show `rect` (content coordinates).
    void scrollRectToVisible(const Rect& rect, bool animated);

    // The offsets the content can rest at (the inset counts as content).
    Point minimumContentOffset() const;
    Point maximumContentOffset() const;
    Point clampedOffset(Point offset) const;

    ScrollViewKeyboardDismissMode keyboardDismissMode() const { return keyboardDismissMode_; }
    void setKeyboardDismissMode(ScrollViewKeyboardDismissMode mode) { keyboardDismissMode_ = mode; }
    // Keeps its content clear of the keyboard: while the keyboard covers part of the view, the bottom inset grows
    // by that part and the text input being edited inside the view is scrolled into sight; the inset goes back
    // when the keyboard falls.
    bool avoidsKeyboard() const { return avoidsKeyboard_; }
    void setAvoidsKeyboard(bool avoids);
    // The part of the bottom inset added for the keyboard.
    double keyboardInset() const { return keyboardInset_; }

    bool isPagingEnabled() const { return pagingEnabled_; }
    void setPagingEnabled(bool enabled) { pagingEnabled_ = enabled; }
    bool bounces() const { return bounces_; }
    void setBounces(bool bounces) { bounces_ = bounces; }
    bool alwaysBounceVertical() const { return alwaysBounceVertical_; }
    void setAlwaysBounceVertical(bool value) { alwaysBounceVertical_ = value; }
    bool alwaysBounceHorizontal() const { return alwaysBounceHorizontal_; }
    void setAlwaysBounceHorizontal(bool value) { alwaysBounceHorizontal_ = value; }
    bool isScrollEnabled() const { return scrollEnabled_; }
    void setScrollEnabled(bool enabled) { scrollEnabled_ = enabled; }
    bool showsVerticalScrollIndicator() const { return showsVerticalIndicator_; }
    void setShowsVerticalScrollIndicator(bool shows) { showsVerticalIndicator_ = shows; }
    bool showsHorizontalScrollIndicator() const { return showsHorizontalIndicator_; }
    void setShowsHorizontalScrollIndicator(bool shows) { showsHorizontalIndicator_ = shows; }
    bool scrollsToTop() const { return scrollsToTop_; }
    void setScrollsToTop(bool value) { scrollsToTop_ = value; }
    // Touch delivery to content: whether touches wait for a possible drag, and whether a drag may take over a
    // touch that already reached the content.
    bool delaysContentTouches() const { return delaysContentTouches_; }
    void setDelaysContentTouches(bool delays) { delaysContentTouches_ = delays; }
    bool canCancelContentTouches() const { return canCancelContentTouches_; }
    void setCanCancelContentTouches(bool value) { canCancelContentTouches_ = value; }
    // Whether a drag that began on `view` cancels that view's touch; the default spares controls.
    virtual bool touchesShouldCancelInContentView(View& view);

    // Whether there is room to scroll along an axis (or it bounces there anyway).
    bool canScrollHorizontally() const;
    bool canScrollVertically() const;

    bool isDragging() const { return dragging_; }
    bool isDecelerating() const { return decelerating_; }

    // A finger's drag as the window delivers it: begin, any number of moves, end. `translation` is the finger's
    // movement since the drag began (dragging the finger up scrolls down); the content follows it, past its edges
    // while the view bounces. At the end a release speed (points per second) of at least kFlingSpeed carries the
    // content on; slower, it rests where it is (or at the nearest edge or page). The delegate sees
    // will-begin-dragging, did-scroll, did-end-dragging and, when the content keeps moving,
    // will-begin/did-end-decelerating; the edge controls see where the finger left the content. Nothing happens
    // while scrolling is disabled.
    void beginDragging();
    void dragTo(Point translation);
    void endDragging(Point velocity);
    // A whole drag at once: begin, one move by `translation`, and a release without speed.
    void simulateDrag(Point translation);
    // A flick whose finger velocity (points per second) carries the content on after release.
    void simulateFling(Point velocity);
    // Returns a decelerating or animating view to rest at once, running its pending end callbacks.
    void finishScrolling();

    void setBounds(const Rect& bounds) override;
    void setFrame(const Rect& frame) override;

protected:
    // Called whenever the visible part of the content may have changed (offset, size, content size).
    virtual void visibleRegionDidChange() {}
    // Called before an offset is set or a drag comes to rest: a view that measures its content later (a table with
    // a reload pending) measures it now, so the offset meets the content it will show, as after the phone's reload.
    virtual void updateContentSizeIfNeeded() {}

private:
    Point restingOffset(Point from, Point velocity) const;
    // The release of a drag: edge controls, did-end-dragging and the motion that follows.
    void finishDrag(Point velocity);
    void startDeceleration(Point rest);
    void cancelPendingMotion();
    // After the content, its insets or the view's size changed: an offset the content no longer reaches comes back
    // to the nearest one it does (rows left behind a shorter list come into view), unless a finger holds the content.
    void keepOffsetWithinContent();

    std::weak_ptr<ScrollViewDelegate> scrollDelegate_;
    Size contentSize_;
    EdgeInsets contentInset_;
    bool pagingEnabled_ = false;
    bool bounces_ = true;
    bool alwaysBounceVertical_ = false;
    bool alwaysBounceHorizontal_ = false;
    bool scrollEnabled_ = true;
    bool showsVerticalIndicator_ = true;
    bool showsHorizontalIndicator_ = true;
    bool scrollsToTop_ = true;
    bool delaysContentTouches_ = true;
    bool canCancelContentTouches_ = true;
    bool dragging_ = false;
    Point dragStartOffset_;
    bool decelerating_ = false;
    bool animating_ = false;
    std::uint64_t pendingDeceleration_ = 0;
    std::uint64_t pendingAnimation_ = 0;
    ScrollViewKeyboardDismissMode keyboardDismissMode_ = ScrollViewKeyboardDismissMode::None;
    bool avoidsKeyboard_ = false;
    double keyboardInset_ = 0;
    base::ObserverToken keyboardShowToken_;
    base::ObserverToken keyboardHideToken_;

    void dismissKeyboardForDrag(Point translation);
    // The pull-to-refresh header and load-more footer among the subviews.
    std::vector<std::shared_ptr<ScrollEdgeControl>> edgeControls() const;
    void edgeControlsContentDidChange();
    void edgeControlsDragDidEnd(Point releasedOffset);
    void keyboardWillMove(const Rect& keyboardFrame, bool showing);
};

} // namespace ui
