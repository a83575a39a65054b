/*
 * Runs a paging picture viewer in which the current index decides what is shown. Layout turns the
 * index into a scroll offset, and scrolling turns the offset back into an index; a flag keeps the
 * first from setting off the second. Either way the pages near the offset are then laid out and
 * filled from the data source. Opening adds the viewer to the key window, and closing takes it out
 * again, after a zoom if the source view is still in that window.
 */
#include "platform/ui/ImageViewer.h"

#include <algorithm>
#include <cmath>
#include <functional>

#include "platform/ui/Application.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/NearbyPages.h"
#include "platform/ui/Screen.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/TapGestureRecognizer.h"
#include "platform/ui/Window.h"

namespace ui {

namespace {

// The viewer's paging scroll view; the viewer clears the callbacks when it goes.
class ViewerScrollView : public ScrollView {
public:
    explicit ViewerScrollView(const Rect& frame) : ScrollView(frame) {}
    std::string typeName() const override { return "ImageViewerScrollView"; }

    std::function<void()> regionChanged;
    std::function<void()> tapped;

protected:
    void visibleRegionDidChange() override {
        // Empty until the viewer sets it and again once the viewer is destroyed; changes at those
        // times are ignored.
        if (regionChanged) regionChanged();
    }
};

} // namespace

ImageViewer::ImageViewer() : View(Screen::main().bounds()) {
    setBackgroundColor(Color::black());
    setClipsToBounds(true);
    auto scroll = std::make_shared<ViewerScrollView>(bounds());
    scroll->setPagingEnabled(true);
    scroll->setShowsHorizontalScrollIndicator(false);
    scroll->setShowsVerticalScrollIndicator(false);
    // Both callbacks hold a bare `this`, which is why the destructor must clear them.
    scroll->regionChanged = [this] { pageRegionChanged(); };
    scroll->tapped = [this] { dismiss(); };
    // Reaches the scroll view through the recognizer instead of capturing it, so this closure
    // holds no reference that could keep the scroll view alive.
    scroll->addGestureRecognizer(std::make_shared<TapGestureRecognizer>([](GestureRecognizer& recognizer) {
        auto view = std::dynamic_pointer_cast<ViewerScrollView>(recognizer.view());
        if (view && view->tapped) view->tapped();
    }));
    scrollView_ = scroll;
    addSubview(scrollView_);
}

ImageViewer::~ImageViewer() {
    // Others can hold the scroll view through `scrollView()`, so it may outlive the viewer and
    // must not call back into it.
    if (auto scroll = std::dynamic_pointer_cast<ViewerScrollView>(scrollView_)) {
        scroll->regionChanged = nullptr;
        scroll->tapped = nullptr;
    }
}

std::shared_ptr<ImageViewer> ImageViewer::create() { return std::make_shared<ImageViewer>(); }

void ImageViewer::setImageCount(int count) {
    imageCount_ = std::max(0, count);
    // Going from 5 pictures to 2 moves index 4 to 1. With none, the inner max keeps the upper
    // bound at 0, as std::clamp needs bounds in order.
    currentIndex_ = std::clamp(currentIndex_, 0, std::max(0, imageCount_ - 1));
    // Drops even the pages whose index is still in range, so no picture from the old set stays
    // behind.
    for (auto& [index, page] : pages_) page->removeFromSuperview();
    pages_.clear();
    setNeedsLayout();
}

void ImageViewer::setDataSource(std::weak_ptr<ImageViewerDataSource> dataSource) {
    dataSource_ = std::move(dataSource);
    for (auto& [index, page] : pages_) fillPage(*page, index);
}

void ImageViewer::setCurrentImageIndex(int index) {
    currentIndex_ = std::clamp(index, 0, std::max(0, imageCount_ - 1));
    // The scroll offset follows in layoutSubviews, not here.
    setNeedsLayout();
}

bool ImageViewer::show() { return present(nullptr); }

bool ImageViewer::showFromView(const std::shared_ptr<View>& sourceView) { return present(sourceView); }

bool ImageViewer::present(const std::shared_ptr<View>& sourceView) {
    auto window = Application::shared().keyWindow();
    if (!window || imageCount_ == 0) return false;
    const Rect full = window->bounds();
    sourceView_ = sourceView;
    // shared_from_this needs the viewer to be owned by a shared_ptr already, as `create` ensures.
    window->addSubview(shared_from_this());
    showing_ = true;
    if (sourceView && sourceView->window() == window) {
        // Start where the source is and grow to the whole window.
        setFrame(sourceView->convertRectTo(sourceView->bounds(), nullptr));
        // Lays the pages out at the source's size before the animation, so that the growth starts
        // from there.
        layoutIfNeeded();
        auto self = std::static_pointer_cast<ImageViewer>(shared_from_this());
        View::animate(kZoomDuration, [self, full] {
            self->setFrame(full);
            self->setNeedsLayout();
            self->layoutIfNeeded();
        });
    } else {
        setFrame(full);
        setNeedsLayout();
        layoutIfNeeded();
    }
    return true;
}

void ImageViewer::dismiss() {
    if (!showing_) return;
    // Cleared before the animation, so a second tap while shrinking does nothing and the
    // completion can tell whether the viewer was opened again.
    showing_ = false;
    // Also keeps the viewer alive through the removal below if the window held the last reference.
    auto self = std::static_pointer_cast<ImageViewer>(shared_from_this());
    auto source = sourceView_.lock();
    auto window = this->window();
    // The source may have been destroyed or moved out of the window since opening; the viewer then
    // closes without a zoom.
    if (source && window && source->window() == window) {
        const Rect target = source->convertRectTo(source->bounds(), nullptr);
        View::animate(
            kZoomDuration, [self, target] { self->setFrame(target); },
            [self](bool) {
                // Shown again while shrinking: stay.
                if (!self->showing_) self->removeFromSuperview();
            });
    } else {
        removeFromSuperview();
    }
}

std::shared_ptr<ImageView> ImageViewer::imageViewAtIndex(int index) const {
    auto it = pages_.find(index);
    return it == pages_.end() ? nullptr : it->second;
}

void ImageViewer::layoutSubviews() {
    const Size size = bounds().size;
    // Resizing the scroll view moves its content; the page shown stays the one chosen.
    const int shownIndex = currentIndex_;
    // The three scroll view calls below can report region changes while the offset and width do
    // not match yet; the flag stops pageRegionChanged from reading an index out of them.
    layingOut_ = true;
    scrollView_->setFrame({{0, 0}, size});
    // At least one page wide, even without pictures.
    scrollView_->setContentSize({size.width * std::max(1, imageCount_), size.height});
    // Index 2 at a width of 320 gives an offset of 640.
    scrollView_->setContentOffset({shownIndex * size.width, 0});
    layingOut_ = false;
    currentIndex_ = shownIndex;
    for (auto& [index, page] : pages_) page->setFrame({index * size.width, 0, size.width, size.height});
    layoutPages();
}

void ImageViewer::pageRegionChanged() {
    const double width = bounds().width();
    if (!layingOut_ && width > 0 && imageCount_ > 0) {
        const double position = scrollView_->contentOffset().x / width;
        // The index changes halfway between pages: offset 500 at width 320 is 1.56, which rounds
        // to 2. Clamping covers offsets pulled past either end.
        currentIndex_ = std::clamp(static_cast<int>(std::lround(position)), 0, imageCount_ - 1);
    }
    layoutPages();
}

void ImageViewer::layoutPages() {
    layOutNearbyPages(*scrollView_, bounds().size, imageCount_, ContentMode::ScaleAspectFit, pages_,
                      [this](ImageView& page, int index) { fillPage(page, index); });
}

void ImageViewer::fillPage(ImageView& page, int index) {
    auto source = dataSource();
    std::shared_ptr<Image> placeholder = source ? source->placeholderImageForIndex(*this, index) : nullptr;
    std::optional<std::string> url = source ? source->highQualityImageURLForIndex(*this, index) : std::nullopt;
    // Without a usable URL, setImage also cancels a load still pending on the page and treats the
    // placeholder as the final picture. Without a data source the page is emptied.
    if (url && !url->empty()) page.setImageWithURL(*url, placeholder);
    else page.setImage(placeholder);
}

} // namespace ui
