/*
 * Scrolls by moving the bounds origin: a new offset goes through setBounds, which tells the
 * delegate and the visibleRegionDidChange hook. A drag runs beginDragging, dragTo and endDragging;
 * finishDrag then lets the edge controls act, works out where the content rests, and
 * startDeceleration jumps there and posts the end callback on the main run loop. Changes of
 * content size, inset or view size end in keepOffsetWithinContent, which does nothing while
 * dragging_ is set.
 */
#include "platform/ui/ScrollView.h"

#include <algorithm>
#include <cmath>

#include "platform/base/RunLoop.h"
#include "platform/ui/Control.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/RefreshControl.h"
#include "platform/ui/ScrollEdgeControl.h"

namespace ui {

namespace {
// Replaces NaN and infinity before they can spread through the offset arithmetic.
double finiteOr(double value, double fallback) { return std::isfinite(value) ? value : fallback; }
} // namespace

ScrollView::ScrollView(const Rect& frame) : View(frame) { setClipsToBounds(true); }

// The posted callbacks hold weak pointers and would find no view; cancelling just drops them
// early.
ScrollView::~ScrollView() { cancelPendingMotion(); }

std::shared_ptr<ScrollView> ScrollView::create(const Rect& frame) { return std::make_shared<ScrollView>(frame); }

void ScrollView::setContentSize(Size size) {
    size.width = std::max(0.0, finiteOr(size.width, 0));
    size.height = std::max(0.0, finiteOr(size.height, 0));
    if (size == contentSize_) return;
    // Stored before the calls below, because maximumContentOffset reads it when the offset is
    // clamped.
    contentSize_ = size;
    edgeControlsContentDidChange();
    visibleRegionDidChange();
    keepOffsetWithinContent();
}

void ScrollView::keepOffsetWithinContent() {
    // A finger holding the content may pull it past its edges; it comes back when the finger lets go.
    if (dragging_) return;
    const Point offset = contentOffset();
    const Point within = clampedOffset(offset);
    if (within != offset) setContentOffset(within);
}

// Returns owning copies, so a control's action may add or remove subviews while the callers loop
// over the result.
std::vector<std::shared_ptr<ScrollEdgeControl>> ScrollView::edgeControls() const {
    std::vector<std::shared_ptr<ScrollEdgeControl>> controls;
    for (const auto& subview : subviews()) {
        if (auto control = std::dynamic_pointer_cast<ScrollEdgeControl>(subview)) controls.push_back(control);
    }
    return controls;
}

void ScrollView::edgeControlsContentDidChange() {
    for (const auto& control : edgeControls()) control->scrollViewContentDidChange(*this);
}

void ScrollView::edgeControlsDragDidEnd(Point releasedOffset) {
    for (const auto& control : edgeControls()) control->scrollViewDidEndDrag(*this, releasedOffset);
}

void ScrollView::setContentOffset(Point offset) {
    if (!std::isfinite(offset.x) || !std::isfinite(offset.y)) return;
    // The offset is set against the content as it is now, not as it was before a pending reload.
    updateContentSizeIfNeeded();
    Rect b = bounds();
    b.origin = offset;
    setBounds(b);
}

void ScrollView::setContentOffset(Point offset, bool animated) {
    if (!std::isfinite(offset.x) || !std::isfinite(offset.y)) return;
    // Taken before the offset changes. An animated call to the offset already shown posts nothing,
    // so its end callback does not come.
    const bool moves = offset != contentOffset();
    // A new offset replaces a running animation, whose end callback is then dropped.
    if (animating_) {
        base::RunLoop::main().cancel(pendingAnimation_);
        animating_ = false;
    }
    setContentOffset(offset);
    if (!animated || !moves) return;
    animating_ = true;
    std::weak_ptr<View> weak = weak_from_this();
    pendingAnimation_ = base::RunLoop::main().postDelayed(kScrollAnimationDuration, [weak] {
        auto self = std::static_pointer_cast<ScrollView>(weak.lock());
        if (!self || !self->animating_) return;
        self->animating_ = false;
        if (auto d = self->scrollDelegate()) d->scrollViewDidEndScrollingAnimation(*self);
    });
}

void ScrollView::setContentInset(const EdgeInsets& insets) {
    contentInset_ = insets;
    visibleRegionDidChange();
    keepOffsetWithinContent();
}

void ScrollView::scrollRectToVisible(const Rect& rect, bool animated) {
    updateContentSizeIfNeeded();
    Point offset = contentOffset();
    const Size size = bounds().size;
    // Moves only as far as needed: in a view 100 tall at offset 0, a rect from 150 to 180 gives
    // min(150, 80) = 80. A rect taller than the view, from 150 to 350, gives min(150, 250) = 150,
    // so its start shows rather than its end.
    if (rect.minX() < offset.x) offset.x = rect.minX();
    else if (rect.maxX() > offset.x + size.width) offset.x = std::min(rect.minX(), rect.maxX() - size.width);
    if (rect.minY() < offset.y) offset.y = rect.minY();
    else if (rect.maxY() > offset.y + size.height) offset.y = std::min(rect.minY(), rect.maxY() - size.height);
    setContentOffset(clampedOffset(offset), animated);
}

Point ScrollView::minimumContentOffset() const { return {-contentInset_.left, -contentInset_.top}; }

Point ScrollView::maximumContentOffset() const {
    const Point min = minimumContentOffset();
    const Size size = bounds().size;
    // Never below the minimum, as std::clamp requires. Content 300 tall in a view 500 tall with a
    // top inset of 20 gives max(-20, -200) = -20, so it has a single resting offset.
    return {std::max(min.x, contentSize_.width + contentInset_.right - size.width),
            std::max(min.y, contentSize_.height + contentInset_.bottom - size.height)};
}

Point ScrollView::clampedOffset(Point offset) const {
    const Point min = minimumContentOffset();
    const Point max = maximumContentOffset();
    return {std::clamp(offset.x, min.x, max.x), std::clamp(offset.y, min.y, max.y)};
}

bool ScrollView::touchesShouldCancelInContentView(View& view) { return dynamic_cast<Control*>(&view) == nullptr; }

bool ScrollView::canScrollHorizontally() const {
    return maximumContentOffset().x > minimumContentOffset().x || (bounces_ && alwaysBounceHorizontal_);
}

bool ScrollView::canScrollVertically() const {
    return maximumContentOffset().y > minimumContentOffset().y || (bounces_ && alwaysBounceVertical_);
}

Point ScrollView::restingOffset(Point from, Point velocity) const {
    // Offsets run against the finger: from 100 with a velocity of -400 (finger moving up) the
    // content travels to 100 + 200 = 300.
    const Point travelled{from.x - velocity.x * kFlingTravelSeconds, from.y - velocity.y * kFlingTravelSeconds};
    if (!pagingEnabled_) return clampedOffset(travelled);
    // Pages are the view's size. A release without speed snaps to the nearest page; a fling turns to the next page
    // in its direction from where the finger left the content, never further.
    auto snap = [](double released, double v, double pageLength) {
        // With pages of 320 and a release at 400, page is 1.25: a negative velocity goes to page 2
        // (640), a positive one to page 1 (320), and no speed rounds to page 1. The tolerance is
        // for a page that rounding left just under a whole number, such as 0.9999999999: a forward
        // fling still turns to page 2 instead of settling on 1.
        if (pageLength <= 0) return released;
        const double page = released / pageLength;
        constexpr double kOnABoundary = 1e-9;
        if (v < 0) return (std::floor(page + kOnABoundary) + 1) * pageLength;
        if (v > 0) return (std::ceil(page - kOnABoundary) - 1) * pageLength;
        return std::floor(page + 0.5) * pageLength;
    };
    const Size page = bounds().size;
    return clampedOffset({snap(from.x, velocity.x, page.width), snap(from.y, velocity.y, page.height)});
}

void ScrollView::dismissKeyboardForDrag(Point translation) {
    if (keyboardDismissMode_ == ScrollViewKeyboardDismissMode::None) return;
    // Interactive: only a drag that pulls the content down, towards the keyboard.
    if (keyboardDismissMode_ == ScrollViewKeyboardDismissMode::Interactive && !(translation.y > 0)) return;
    auto* responder = dynamic_cast<View*>(Responder::currentFirstResponder());
    // The edited view need not be inside this scroll view; sharing its window is enough.
    if (!responder || !window() || responder->window() != window()) return;
    responder->endEditing(true);
}

void ScrollView::setAvoidsKeyboard(bool avoids) {
    if (avoids == avoidsKeyboard_) return;
    avoidsKeyboard_ = avoids;
    if (!avoids) {
        keyboardShowToken_ = {};
        keyboardHideToken_ = {};
        // The bottom inset includes the keyboard's share, and only that share is taken off: 226
        // with 216 for the keyboard goes back to 10.
        if (keyboardInset_ != 0) {
            EdgeInsets insets = contentInset_;
            insets.bottom -= keyboardInset_;
            keyboardInset_ = 0;
            setContentInset(insets);
        }
        return;
    }
    // The observers must not keep the view alive. The view has to be owned by a shared_ptr by now,
    // or this pointer is empty and the notifications do nothing.
    std::weak_ptr<View> weak = weak_from_this();
    const auto observe = [weak](bool showing) {
        return [weak, showing](const base::Notification& note) {
            auto self = std::static_pointer_cast<ScrollView>(weak.lock());
            const Rect* frame = note.get<Rect>(Keyboard::kFrameEndKey);
            if (self && frame) self->keyboardWillMove(*frame, showing);
        };
    };
    auto& centre = base::NotificationCenter::defaultCenter();
    keyboardShowToken_ = centre.addObserver(Keyboard::kWillShowNotification, nullptr, observe(true));
    keyboardHideToken_ = centre.addObserver(Keyboard::kWillHideNotification, nullptr, observe(false));
}

void ScrollView::keyboardWillMove(const Rect& keyboardFrame, bool showing) {
    double covered = 0;
    if (showing && window()) {
        // Both in window coordinates; the window covers the screen.
        const Rect mine = convertRectTo(bounds(), nullptr);
        const double keyboardTop = keyboardFrame.origin.y;
        // A view ending at 667 with the keyboard's top at 451 has 216 covered; one that ends above
        // the keyboard gives a negative number, clamped to 0.
        covered = std::clamp(mine.origin.y + mine.height() - keyboardTop, 0.0, mine.height());
    }
    EdgeInsets insets = contentInset_;
    // Adds just the difference from the share already counted, so repeated notifications do not
    // pile up: going from 216 to 260 adds 44.
    insets.bottom += covered - keyboardInset_;
    keyboardInset_ = covered;
    setContentInset(insets);
    if (!showing) {
        // setContentInset leaves the offset alone during a drag; this brings it within range even
        // then.
        setContentOffset(clampedOffset(contentOffset()));
        return;
    }
    auto* responder = dynamic_cast<View*>(Responder::currentFirstResponder());
    if (responder && responder->isDescendantOf(this)) {
        // Into the part of the view the keyboard leaves uncovered.
        const Rect field = responder->convertRectTo(responder->bounds(), this);
        const double visible = bounds().height() - covered;
        Point offset = contentOffset();
        // With 300 visible at offset 0, a field from 500 to 540 moves the offset to 240. The top
        // is checked last, so a field taller than the visible part shows its beginning.
        if (field.origin.y + field.height() > offset.y + visible) offset.y = field.origin.y + field.height() - visible;
        if (field.origin.y < offset.y) offset.y = field.origin.y;
        setContentOffset(clampedOffset(offset));
    }
}

void ScrollView::beginDragging() {
    if (!scrollEnabled_) return;
    cancelPendingMotion();
    auto keepAlive = shared_from_this();
    dragging_ = true;
    dragStartOffset_ = contentOffset();
    if (auto d = scrollDelegate()) d->scrollViewWillBeginDragging(*this);
}

void ScrollView::dragTo(Point translation) {
    if (!dragging_) return;
    auto keepAlive = shared_from_this();
    dismissKeyboardForDrag(translation);
    // The translation is the total since the drag began, so each move starts again from the first
    // offset: from 100, translations of -30 and then -50 give 130 and then 150.
    Point target = dragStartOffset_;
    if (canScrollHorizontally()) target.x -= finiteOr(translation.x, 0);
    if (canScrollVertically()) target.y -= finiteOr(translation.y, 0);
    if (!bounces_) target = clampedOffset(target);
    setContentOffset(target);
    // Pulled far enough down, a refresh control above the content starts refreshing.
    if (contentOffset().y - minimumContentOffset().y <= -RefreshControl::kTriggerDistance) {
        // Loops over a copy, since userDidPull may change the subviews. It is called again on each
        // further move past the trigger distance.
        for (const auto& subview : std::vector<std::shared_ptr<View>>(subviews())) {
            if (auto refresh = std::dynamic_pointer_cast<RefreshControl>(subview)) refresh->userDidPull();
        }
    }
}

// The speed is the length of the whole vector: 150 and 200 make 250, just enough to carry on,
// though neither part would be alone.
void ScrollView::endDragging(Point velocity) {
    if (!dragging_) return;
    velocity.x = finiteOr(velocity.x, 0);
    velocity.y = finiteOr(velocity.y, 0);
    // A finger that had nearly stopped leaves the content where it is.
    if (std::hypot(velocity.x, velocity.y) < kFlingSpeed) velocity = {};
    finishDrag(velocity);
}

void ScrollView::finishDrag(Point velocity) {
    // The actions and delegate calls below may release the view while this method still needs it.
    auto keepAlive = shared_from_this();
    // simulateFling skips endDragging, so the values are checked here as well. An axis that cannot
    // scroll loses its speed, so a sideways flick on a vertical list carries nothing on.
    velocity.x = canScrollHorizontally() ? finiteOr(velocity.x, 0) : 0;
    velocity.y = canScrollVertically() ? finiteOr(velocity.y, 0) : 0;
    // The edge controls judge the pull by where the content would have gone: where the finger left it, carried on
    // by the speed it left with.
    const Point released = contentOffset();
    // A release at -40 with a downward speed of 100 is judged as -90. dragging_ is still set while
    // the actions run, so content they change does not pull the offset back yet.
    edgeControlsDragDidEnd(
        {released.x - velocity.x * kFlingTravelSeconds, released.y - velocity.y * kFlingTravelSeconds});
    // An edge control's action may have changed the content: the content comes to rest within what it is now.
    updateContentSizeIfNeeded();
    const Point rest = restingOffset(released, velocity);
    // Speed counts even when the content is already at its limit and cannot move: the delegate
    // still gets the deceleration callbacks. A slow release within range gets none.
    const bool decelerate = rest != released || velocity.x != 0 || velocity.y != 0;
    // Cleared before the delegate call, so isDragging is false there and content changes clamp the
    // offset again.
    dragging_ = false;
    if (auto d = scrollDelegate()) d->scrollViewDidEndDragging(*this, decelerate);
    if (decelerate) startDeceleration(rest);
}

void ScrollView::simulateDrag(Point translation) {
    if (!scrollEnabled_) return;
    auto keepAlive = shared_from_this();
    beginDragging();
    dragTo(translation);
    endDragging({0, 0});
}

void ScrollView::simulateFling(Point velocity) {
    if (!scrollEnabled_) return;
    auto keepAlive = shared_from_this();
    // No dragTo runs in a fling, so the velocity stands in for the translation; just the sign of
    // its y matters.
    dismissKeyboardForDrag(velocity);
    beginDragging();
    // A flick is all speed: even a slow one carries the content on.
    finishDrag(velocity);
}

void ScrollView::startDeceleration(Point rest) {
    // Set before the offset jumps, so the delegate sees isDecelerating as true in the
    // scrollViewDidScroll it causes.
    decelerating_ = true;
    if (auto d = scrollDelegate()) d->scrollViewWillBeginDecelerating(*this);
    setContentOffset(rest);
    std::weak_ptr<View> weak = weak_from_this();
    pendingDeceleration_ = base::RunLoop::main().postDelayed(kDecelerationDuration, [weak] {
        auto self = std::static_pointer_cast<ScrollView>(weak.lock());
        if (!self || !self->decelerating_) return;
        self->decelerating_ = false;
        if (auto d = self->scrollDelegate()) d->scrollViewDidEndDecelerating(*self);
    });
}

void ScrollView::cancelPendingMotion() {
    // A new touch stops the motion where it is, without its end callbacks (as a finger on moving content does).
    if (decelerating_) base::RunLoop::main().cancel(pendingDeceleration_);
    if (animating_) base::RunLoop::main().cancel(pendingAnimation_);
    decelerating_ = false;
    animating_ = false;
}

void ScrollView::finishScrolling() {
    auto keepAlive = shared_from_this();
    if (decelerating_) {
        base::RunLoop::main().cancel(pendingDeceleration_);
        // Cleared before the callback, so the delegate finds the view at rest. If it starts an
        // animated scroll there, the next block finishes that one too.
        decelerating_ = false;
        if (auto d = scrollDelegate()) d->scrollViewDidEndDecelerating(*this);
    }
    if (animating_) {
        base::RunLoop::main().cancel(pendingAnimation_);
        animating_ = false;
        if (auto d = scrollDelegate()) d->scrollViewDidEndScrollingAnimation(*this);
    }
}

void ScrollView::setBounds(const Rect& newBounds) {
    const Rect old = bounds();
    View::setBounds(newBounds);
    // An unchanged result ends here, without delegate calls or another visible-region pass.
    if (bounds() == old) return;
    if (bounds().size.width != old.size.width) edgeControlsContentDidChange();
    if (bounds().origin != old.origin) {
        if (auto d = scrollDelegate()) d->scrollViewDidScroll(*this);
    }
    visibleRegionDidChange();
    // Only a new size brings the offset back. Doing so on a plain offset change would undo a pull
    // past the edges set from outside a drag.
    if (bounds().size != old.size) keepOffsetWithinContent();
}

void ScrollView::setFrame(const Rect& frame) {
    const Rect old = bounds();
    View::setFrame(frame);
    if (bounds().size.width != old.size.width) edgeControlsContentDidChange();
    // Compares bounds, not frames: moving the view without resizing it leaves its visible content
    // the same.
    if (bounds() != old) visibleRegionDidChange();
    if (bounds().size != old.size) keepOffsetWithinContent();
}

} // namespace ui
