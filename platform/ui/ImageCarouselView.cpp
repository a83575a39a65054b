#include "platform/ui/ImageCarouselView.h"

#include <algorithm>
#include <cmath>
#include <unordered_set>

#include "platform/base/Timer.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/NearbyPages.h"
#include "platform/ui/PageControl.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/TapGestureRecognizer.h"

namespace ui {

namespace {

// The paging scroll view inside the carousel; it tells the carousel when the visible pages may have changed and
// when it was tapped. The carousel clears both callbacks when it goes, as the scroll view may outlive it.
class CarouselScrollView : public ScrollView {
public:
    explicit CarouselScrollView(const Rect& frame) : ScrollView(frame) {}
    std::string typeName() const override { return "CarouselScrollView"; }

    std::function<void()> regionChanged;
    std::function<void(Point)> tapped;

protected:
    void visibleRegionDidChange() override {
        if (regionChanged) regionChanged();
    }
};

// Page dots of a chosen size; the standard control lays them out at its own size first.
class CarouselPageControl : public PageControl {
public:
    explicit CarouselPageControl(Size dotSize) : dotSize(dotSize) {}
    std::string typeName() const override { return "PageControl"; }

    Size sizeForNumberOfPages(int pages) const override {
        if (pages <= 0) return {0, kHeight};
        return {pages * dotSize.width + (pages - 1) * kDotSpacing, kHeight};
    }
    void layoutSubviews() override {
        PageControl::layoutSubviews();
        const Size used = sizeForNumberOfPages(numberOfPages());
        const Rect b = bounds();
        double x = alignRight ? b.x() + b.width() - used.width - kRightMargin : b.x() + (b.width() - used.width) / 2;
        const double y = b.y() + (b.height() - dotSize.height) / 2;
        for (const auto& dot : subviews()) {
            dot->setFrame({x, y, dotSize.width, dotSize.height});
            dot->setCornerRadius(std::min(dotSize.width, dotSize.height) / 2);
            x += dotSize.width + kDotSpacing;
        }
    }

    static constexpr double kRightMargin = 10;
    Size dotSize;
    bool alignRight = false;
};

// Addresses whose reply was no picture, for the rest of the run (main run loop only). A carousel comes round to each
// of its pages again and again, and its pages are made anew each time: such a picture would be downloaded again at
// every turn, for nothing. A picture that did not come for another reason (no network, a server error) is asked for
// again the next time its page comes into view.
std::unordered_set<std::string>& undecodablePictures() {
    static std::unordered_set<std::string> urls;
    return urls;
}

} // namespace

ImageCarouselView::ImageCarouselView(const Rect& frame)
    : View(frame), dotSize_{PageControl::kDotSize, PageControl::kDotSize} {
    setClipsToBounds(true);
    auto scroll = std::make_shared<CarouselScrollView>(Rect{{0, 0}, frame.size});
    scroll->setPagingEnabled(true);
    scroll->setShowsHorizontalScrollIndicator(false);
    scroll->setShowsVerticalScrollIndicator(false);
    scroll->setScrollsToTop(false);
    scroll->regionChanged = [this] { pageRegionChanged(); };
    scroll->tapped = [this](Point p) { handleTap(p); };
    auto tap = std::make_shared<TapGestureRecognizer>([](GestureRecognizer& recognizer) {
        auto view = std::dynamic_pointer_cast<CarouselScrollView>(recognizer.view());
        if (view && view->tapped) view->tapped(recognizer.locationInView(view.get()));
    });
    scroll->addGestureRecognizer(tap);
    scrollView_ = scroll;
    addSubview(scrollView_);

    pageControl_ = std::make_shared<CarouselPageControl>(dotSize_);
    pageControl_->setHidesForSinglePage(true);
    pageControl_->setUserInteractionEnabled(false);
    addSubview(pageControl_);
    setImageURLs({});
}

ImageCarouselView::~ImageCarouselView() {
    stopTimer();
    if (auto scroll = std::dynamic_pointer_cast<CarouselScrollView>(scrollView_)) {
        scroll->regionChanged = nullptr;
        scroll->tapped = nullptr;
    }
}

std::shared_ptr<ImageCarouselView> ImageCarouselView::create(const Rect& frame) {
    return std::make_shared<ImageCarouselView>(frame);
}

int ImageCarouselView::pageCount() const { return std::max<int>(1, static_cast<int>(urls_.size())); }

void ImageCarouselView::setImageURLs(std::vector<std::string> urls) {
    urls_ = std::move(urls);
    for (auto& [index, page] : pages_) page->removeFromSuperview();
    pages_.clear();
    currentIndex_ = 0;
    const Size size = bounds().size;
    scrollView_->setContentSize({size.width * pageCount(), size.height});
    scrollView_->setContentOffset({0, 0});
    pageControl_->setNumberOfPages(static_cast<int>(urls_.size()));
    pageControl_->setCurrentPage(0);
    layoutPages();
    restartTimer();
}

void ImageCarouselView::setPlaceholderImage(std::shared_ptr<Image> image) {
    placeholder_ = std::move(image);
    // Pages still waiting for their picture (or without one) show the new placeholder.
    for (auto& [index, page] : pages_) {
        if (!urls_.empty() && page->image()) continue;
        fillPage(*page, index);
    }
}

void ImageCarouselView::fillPage(ImageView& page, int index) {
    const std::string url = urls_.empty() ? std::string() : urls_[static_cast<std::size_t>(index)];
    if (undecodablePictures().count(url)) {
        // As a page without a picture: the placeholder, not fetched again.
        page.setImageWithURL(std::string(), placeholder_);
        return;
    }
    std::weak_ptr<View> weakPage = page.weak_from_this();
    page.setImageWithURL(url, placeholder_, [weakPage, url](const std::shared_ptr<Image>& image) {
        auto shown = std::static_pointer_cast<ImageView>(weakPage.lock());
        if (image || !shown) return;
        const auto& error = shown->imageLoadError();
        if (error && error->kind == net::HttpError::Kind::Decoding) undecodablePictures().insert(url);
    });
}

void ImageCarouselView::setCurrentPageDotColor(const Color& color) {
    pageControl_->setCurrentPageIndicatorTintColor(color);
}

void ImageCarouselView::setPageDotColor(const Color& color) { pageControl_->setPageIndicatorTintColor(color); }

void ImageCarouselView::setPageDotSize(Size size) {
    if (!(size.width > 0) || !(size.height > 0) || !std::isfinite(size.width) || !std::isfinite(size.height)) return;
    dotSize_ = size;
    if (auto dots = std::dynamic_pointer_cast<CarouselPageControl>(pageControl_)) dots->dotSize = size;
    pageControl_->setNeedsLayout();
    pageControl_->layoutIfNeeded();
}

void ImageCarouselView::setPageDotAlignment(PageDotAlignment alignment) {
    dotAlignment_ = alignment;
    if (auto dots = std::dynamic_pointer_cast<CarouselPageControl>(pageControl_)) {
        dots->alignRight = alignment == PageDotAlignment::Right;
    }
    pageControl_->setNeedsLayout();
    pageControl_->layoutIfNeeded();
}

void ImageCarouselView::setAutoScroll(bool autoScroll) {
    autoScroll_ = autoScroll;
    restartTimer();
}

void ImageCarouselView::setAutoScrollTimeInterval(double seconds) {
    if (!(seconds > 0) || !std::isfinite(seconds)) return;
    autoScrollInterval_ = seconds;
    restartTimer();
}

void ImageCarouselView::scrollToIndex(int index, bool animated) {
    index = std::clamp(index, 0, pageCount() - 1);
    scrollView_->setContentOffset({index * bounds().width(), 0}, animated);
}

std::shared_ptr<ImageView> ImageCarouselView::imageViewAtIndex(int index) const {
    auto it = pages_.find(index);
    return it == pages_.end() ? nullptr : it->second;
}

void ImageCarouselView::setFrame(const Rect& frame) {
    View::setFrame(frame);
    setNeedsLayout();
}

void ImageCarouselView::layoutSubviews() {
    const Size size = bounds().size;
    // Resizing the scroll view moves its content; the page shown stays the one chosen.
    const int shownIndex = currentIndex_;
    layingOut_ = true;
    scrollView_->setFrame({{0, 0}, size});
    scrollView_->setContentSize({size.width * pageCount(), size.height});
    scrollView_->setContentOffset({shownIndex * size.width, 0});
    layingOut_ = false;
    currentIndex_ = shownIndex;
    pageControl_->setFrame({0, size.height - kPageControlHeight, size.width, kPageControlHeight});
    for (auto& [index, page] : pages_) page->setFrame({index * size.width, 0, size.width, size.height});
    layoutPages();
}

void ImageCarouselView::pageRegionChanged() {
    const double width = bounds().width();
    if (!layingOut_ && width > 0) {
        const double position = scrollView_->contentOffset().x / width;
        currentIndex_ = std::clamp(static_cast<int>(std::lround(position)), 0, pageCount() - 1);
        pageControl_->setCurrentPage(currentIndex_);
    }
    layoutPages();
}

void ImageCarouselView::layoutPages() {
    layOutNearbyPages(*scrollView_, bounds().size, pageCount(), ContentMode::ScaleAspectFill, pages_,
                      [this](ImageView& page, int index) {
                          // Without pictures (yet) a page shows the placeholder as it does while its picture loads:
                          // decoded once it is drawn, not ahead, since pictures usually replace it first.
                          fillPage(page, index);
                      });
}

void ImageCarouselView::handleTap(Point locationInScrollView) {
    const double width = bounds().width();
    if (urls_.empty() || width <= 0 || !tapHandler_) return;
    const int index = static_cast<int>(std::floor(locationInScrollView.x / width));
    if (index < 0 || index >= static_cast<int>(urls_.size())) return;
    auto handler = tapHandler_; // the handler may replace itself
    handler(index);
}

void ImageCarouselView::stopTimer() {
    if (timer_) timer_->invalidate();
    timer_.reset();
}

void ImageCarouselView::restartTimer() {
    stopTimer();
    if (!autoScroll_ || urls_.size() < 2) return;
    std::weak_ptr<View> weakSelf = weak_from_this();
    if (weakSelf.expired()) return; // not shared yet: nothing could keep the timer's owner alive
    timer_ = base::Timer::scheduled(autoScrollInterval_, true, [weakSelf](base::Timer& timer) {
        auto self = std::static_pointer_cast<ImageCarouselView>(weakSelf.lock());
        if (!self) {
            timer.invalidate();
            return;
        }
        self->advancePage();
    });
}

void ImageCarouselView::advancePage() {
    if (urls_.size() < 2) return;
    const int next = (currentIndex_ + 1) % static_cast<int>(urls_.size());
    scrollView_->setContentOffset({next * bounds().width(), 0}, true);
}

} // namespace ui
