/*
 * Draws one dot subview per page and turns taps into page changes. The current page and the
 * displayed page are kept apart, so a tap can change the first while the dots still show the
 * second. Changing the page count rebuilds the dots; changes of page or colour only repaint them,
 * and changes of size or gap only ask for a new layout.
 */
#include "platform/ui/PageControl.h"

#include <algorithm>
#include <cmath>

namespace ui {

PageControl::PageControl(const Rect& frame) : Control(frame) {}

std::shared_ptr<PageControl> PageControl::create(const Rect& frame) { return std::make_shared<PageControl>(frame); }

void PageControl::setNumberOfPages(int pages) {
    pages = std::clamp(pages, 0, 10'000);
    if (pages == numberOfPages_) return;
    numberOfPages_ = pages;
    // Shrinking from 5 pages to 3 while on page 4 moves to page 2. The inner max keeps the upper
    // bound at 0 when there are no pages, since std::clamp needs low <= high.
    currentPage_ = std::clamp(currentPage_, 0, std::max(0, pages - 1));
    displayedPage_ = currentPage_;
    rebuildDots();
}

void PageControl::setCurrentPage(int page) {
    currentPage_ = std::clamp(page, 0, std::max(0, numberOfPages_ - 1));
    // A page set from code shows at once, even when display is deferred; only taps wait.
    displayedPage_ = currentPage_;
    refreshDots();
}

void PageControl::updateCurrentPageDisplay() {
    displayedPage_ = currentPage_;
    refreshDots();
}

void PageControl::setHidesForSinglePage(bool hides) {
    hidesForSinglePage_ = hides;
    refreshDots();
}

void PageControl::setIndicatorDiameter(double diameter) {
    if (!std::isfinite(diameter) || diameter < 0 || diameter == indicatorDiameter_) return;
    indicatorDiameter_ = diameter;
    // Only the radius is set here; the dots get their new frames in layoutSubviews.
    for (auto& dot : dots_) dot->setCornerRadius(diameter / 2);
    setNeedsLayout();
}

void PageControl::setIndicatorMargin(double margin) {
    if (!std::isfinite(margin) || margin < 0 || margin == indicatorMargin_) return;
    indicatorMargin_ = margin;
    setNeedsLayout();
}

void PageControl::setPageIndicatorTintColor(const Color& color) {
    pageIndicatorTintColor_ = color;
    refreshDots();
}

void PageControl::setCurrentPageIndicatorTintColor(const Color& color) {
    currentPageIndicatorTintColor_ = color;
    refreshDots();
}

// Discards the old dot views, along with anything a subclass added to them. Index i in dots_ is
// page i, which refreshDots relies on.
void PageControl::rebuildDots() {
    for (auto& dot : dots_) dot->removeFromSuperview();
    dots_.clear();
    for (int i = 0; i < numberOfPages_; ++i) {
        auto dot = View::create({0, 0, indicatorDiameter_, indicatorDiameter_});
        dot->setCornerRadius(indicatorDiameter_ / 2);
        dot->setUserInteractionEnabled(false);
        addSubview(dot);
        dots_.push_back(dot);
    }
    refreshDots();
    setNeedsLayout();
}

void PageControl::refreshDots() {
    bool hideAll = hidesForSinglePage_ && numberOfPages_ <= 1;
    for (std::size_t i = 0; i < dots_.size(); ++i) {
        bool current = static_cast<int>(i) == displayedPage_;
        dots_[i]->setBackgroundColor(current ? currentPageIndicatorTintColor_ : pageIndicatorTintColor_);
        dots_[i]->setHidden(hideAll);
    }
    setNeedsDisplay();
}

Size PageControl::sizeForNumberOfPages(int pages) const {
    if (pages <= 0) return {0, kHeight};
    // There is one gap fewer than dots: 3 pages at the default sizes take 3 * 7 + 2 * 9 = 39
    // points.
    return {pages * indicatorDiameter_ + (pages - 1) * indicatorMargin_, kHeight};
}

Size PageControl::sizeThatFits(Size) const { return sizeForNumberOfPages(numberOfPages_); }

void PageControl::layoutSubviews() {
    Size used = PageControl::sizeForNumberOfPages(numberOfPages_); // the dots themselves, whatever subclasses report
    Rect b = bounds();
    // Centres the row: 39 points of dots in a width of 100 start at 30.5, then 46.5 and 62.5.
    double x = b.x() + (b.width() - used.width) / 2;
    double y = b.y() + (b.height() - indicatorDiameter_) / 2;
    for (auto& dot : dots_) {
        dot->setFrame({x, y, indicatorDiameter_, indicatorDiameter_});
        x += indicatorDiameter_ + indicatorMargin_;
    }
}

void PageControl::endTracking(const Touch& touch, const Event&) {
    if (!isTouchInside() || numberOfPages_ <= 1) return;
    Point p = touch.locationInView(this);
    // A touch exactly on the middle counts as forward.
    int next = currentPage_ + (p.x < bounds().midX() ? -1 : 1);
    next = std::clamp(next, 0, numberOfPages_ - 1);
    // At either end the clamp gives the same page, so no event is sent.
    if (next == currentPage_) return;
    // Written directly because setCurrentPage would also move the displayed page and defeat the
    // deferral. It comes before the action is sent, so handlers read the new page.
    currentPage_ = next;
    if (!defersCurrentPageDisplay_) {
        displayedPage_ = next;
        refreshDots();
    }
    sendActionsForControlEvents(ControlEvent::ValueChanged);
}

std::string PageControl::debugDescription() const {
    return Control::debugDescription() + " page=" + std::to_string(currentPage_) + "/" +
           std::to_string(numberOfPages_);
}

} // namespace ui
