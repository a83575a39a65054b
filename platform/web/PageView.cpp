/*
 * Shows a page document and tells taps from drags. A single finger going down records its window
 * position, moving too far or a cancel clears it, and lifting it with the record still there calls
 * the tap handler.
 */
#include "platform/web/PageView.h"

#include <cmath>

#include "platform/web/PageDocument.h"

namespace web {

PageView::PageView() { setBackgroundColor(ui::Color::clear()); }

void PageView::setDocument(std::shared_ptr<PageDocument> document) {
    document_ = std::move(document);
    setNeedsDisplay();
}

void PageView::draw(PageCanvas& canvas, const ui::Rect& clip) const {
    if (document_) document_->draw(canvas, {0, 0}, clip);
}

void PageView::touchesBegan(const std::vector<ui::Touch>& touches, const ui::Event&) {
    touchStart_.reset();
    if (touches.size() == 1) touchStart_ = touches.front().windowLocation;
}

void PageView::touchesMoved(const std::vector<ui::Touch>& touches, const ui::Event&) {
    if (!touchStart_ || touches.empty()) return;
    const ui::Point now = touches.front().windowLocation;
    // Once cleared, moving back does not restore the tap. A shift of 6 by 8 is exactly 10 and
    // still counts.
    if (std::hypot(now.x - touchStart_->x, now.y - touchStart_->y) > kTapSlop) touchStart_.reset();
}

void PageView::touchesEnded(const std::vector<ui::Touch>& touches, const ui::Event& event) {
    // Checks the lifting point too, in case the last stretch came without a move event.
    touchesMoved(touches, event);
    if (!touchStart_ || touches.empty()) return;
    touchStart_.reset();
    // The handler may replace the page (and this view's document) at once.
    auto handler = onTap_;
    if (handler) handler(touches.front().locationInView(this));
}

void PageView::touchesCancelled(const std::vector<ui::Touch>&, const ui::Event&) { touchStart_.reset(); }

} // namespace web
