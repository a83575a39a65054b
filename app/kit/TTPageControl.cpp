/*
 * Keeps a picture on every dot of the page control by redrawing all dots after each change. The
 * overrides call the base class first, so that updateDots sees the new current page and the base
 * class's own changes to the dots are finished. The subviews are taken as the dots, in page order.
 */
#include "app/kit/TTPageControl.h"

#include <algorithm>

std::shared_ptr<TTPageControl> TTPageControl::create(const ui::Rect& frame) {
    return std::make_shared<TTPageControl>(frame);
}

void TTPageControl::setImageNormal(std::shared_ptr<ui::Image> image) {
    imageNormal_ = std::move(image);
    updateDots();
}

void TTPageControl::setImageCurrent(std::shared_ptr<ui::Image> image) {
    imageCurrent_ = std::move(image);
    updateDots();
}

void TTPageControl::setCurrentPage(int page) {
    ui::PageControl::setCurrentPage(page);
    updateDots();
}

void TTPageControl::updateCurrentPageDisplay() {
    ui::PageControl::updateCurrentPageDisplay();
    updateDots();
}

void TTPageControl::endTracking(const ui::Touch& touch, const ui::Event& event) {
    ui::PageControl::endTracking(touch, event);
    updateDots();
}

ui::Size TTPageControl::sizeForNumberOfPages(int pages) const {
    const int n = std::max(0, pages);
    const double dotWidth = imageCurrent_ ? imageCurrent_->size().width / 2 : 0;
    // With four pages and a current image 16 wide this is 3 * 10 + 4 * 8 = 62. The inner max keeps
    // zero pages from giving a width of -10; without a current image only the gaps count.
    return {std::max(0, n - 1) * kDotGap + n * dotWidth, kControlHeight};
}

std::shared_ptr<ui::ImageView> TTPageControl::imageViewForSubview(ui::View& dot) {
    for (const auto& subview : dot.subviews()) {
        if (auto imageView = std::dynamic_pointer_cast<ui::ImageView>(subview)) return imageView;
    }
    auto imageView = ui::ImageView::create({0, 0, dot.frame().width(), dot.frame().height()});
    dot.addSubview(imageView);
    return imageView;
}

void TTPageControl::updateDots() {
    const auto dots = subviews(); // a copy: adding image views changes the dots, not this list
    for (std::size_t i = 0; i < dots.size(); ++i) {
        const bool current = static_cast<int>(i) == currentPage();
        imageViewForSubview(*dots[i])->setImage(current ? imageCurrent_ : imageNormal_);
    }
}
