/*
 * Shows a row of pictures in a paging scroll view and keeps the current index, the zoom, the
 * laid-out image views and the bars in step with one another. The delegate supplies a count and
 * photo objects; reloadData resets everything from them, and swipes, arrows and
 * setCurrentPhotoIndex then move the index. Index changes end in layoutPages, which keeps image
 * views around the current page and starts loads for missing pictures, and a finished load runs
 * layoutPages again. Touches feed a separate countdown that hides the bars. The browser must be
 * owned by a shared_ptr, since its callbacks hold it weakly through shared_from_this.
 */
#include "platform/ui/PhotoBrowser.h"

#include <algorithm>
#include <cmath>

#include "platform/net/ImageLoader.h"
#include "platform/ui/AlertAction.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/Image.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/TapGestureRecognizer.h"
#include "platform/ui/Toolbar.h"

namespace ui {

namespace {

// One handler serves all browsers. It is empty until setSaveHandler is called, so callers test it
// before use.
PhotoBrowser::SaveHandler& saveHandler() {
    static PhotoBrowser::SaveHandler handler;
    return handler;
}

// A tap that is the first of a double tap still shows or hides the bars; the double tap itself only zooms.
class SingleTapRecognizer : public TapGestureRecognizer {
public:
    using TapGestureRecognizer::TapGestureRecognizer;
    // The first tap ends with tapCount 1 and reaches the base class, which toggles the bars. The
    // second ends with tapCount 2 and stops here, otherwise it would toggle them back while the
    // double tap zooms.
    void touchesEnded(const std::vector<Touch>& touches, const Event& event) override {
        if (!touches.empty() && touches.front().tapCount > 1) return;
        TapGestureRecognizer::touchesEnded(touches, event);
    }
};

// Hears every touch of its view and the views inside without ever taking one: the browser's sign of life for the
// bars' countdown.
class TouchWatcher : public GestureRecognizer {
public:
    explicit TouchWatcher(std::function<void()> touched) : touched_(std::move(touched)) {
        // Without this, a recognised touch could be taken away from the scroll view, buttons and
        // bars underneath.
        setCancelsTouchesInView(false);
    }
    std::string typeName() const override { return "TouchWatcher"; }
    void touchesBegan(const std::vector<Touch>&, const Event&) override { touched_(); }
    void touchesMoved(const std::vector<Touch>&, const Event&) override { touched_(); }
    void touchesEnded(const std::vector<Touch>&, const Event&) override { touched_(); }
    // Unlike the other three overrides this one also runs the base class handling, before
    // reporting the touch.
    void touchesCancelled(const std::vector<Touch>& touches, const Event& event) override {
        GestureRecognizer::touchesCancelled(touches, event);
        touched_();
    }

private:
    std::function<void()> touched_;
};

constexpr const char* kSaveTitle = "保存到相册";
constexpr const char* kCancelTitle = "取消";
constexpr const char* kDoneTitle = "完成";

} // namespace

// Photos ---------------------------------------------------------------------------------------------------------

std::shared_ptr<PhotoBrowserPhoto> PhotoBrowserPhoto::photoWithImage(std::shared_ptr<Image> image) {
    // With no URL set, loadUnderlyingImage has nothing to fetch and answers its caller at once.
    auto photo = std::make_shared<PhotoBrowserPhoto>();
    photo->image_ = std::move(image);
    return photo;
}

std::shared_ptr<PhotoBrowserPhoto> PhotoBrowserPhoto::photoWithURL(std::string url) {
    auto photo = std::make_shared<PhotoBrowserPhoto>();
    photo->url_ = std::move(url);
    return photo;
}

// A photo moves from idle to loading and then to either loaded or failed. Failure is final for
// this object: later calls run `done` immediately and do not try the URL again.
void PhotoBrowserPhoto::loadUnderlyingImage(std::function<void()> done) {
    if (image_ || !url_ || failed_) {
        if (done) done();
        return;
    }
    // Queued before the loading test, so a caller that arrives during a running load joins it and
    // is told when it ends, without a second request.
    if (done) waiting_.push_back(std::move(done));
    if (loading_) return;
    loading_ = true;
    // The load does not keep the photo alive. If the browser drops it meanwhile, for instance in
    // reloadData, the result is ignored and the waiting callbacks never run.
    std::weak_ptr<PhotoBrowserPhoto> weak = weak_from_this();
    net::ImageLoader::shared().load(*url_, [weak](std::shared_ptr<const base::Bitmap> bitmap, auto) {
        auto self = weak.lock();
        if (!self) return;
        // The state must be settled before the callbacks run: they lay out pages again, and those
        // read the image and the failure flag to decide whether to load.
        self->loading_ = false;
        if (bitmap) self->image_ = Image::fromBitmap(std::move(bitmap));
        else self->failed_ = true;
        // The list is moved out first because a callback may call loadUnderlyingImage again, and
        // adding to the vector being walked would invalidate the loop.
        auto waiting = std::move(self->waiting_);
        self->waiting_.clear();
        for (auto& callback : waiting) callback();
    });
}

// Browser ------------------------------------------------------------------------------------------------------

PhotoBrowser::PhotoBrowser(std::weak_ptr<PhotoBrowserDelegate> delegate) : delegate_(std::move(delegate)) {}

// The pending countdown is stopped here, so no timer outlives the browser it was meant for.
PhotoBrowser::~PhotoBrowser() {
    if (hideTimer_) hideTimer_->invalidate();
}

std::shared_ptr<PhotoBrowser> PhotoBrowser::initWithDelegate(std::weak_ptr<PhotoBrowserDelegate> delegate) {
    return std::make_shared<PhotoBrowser>(std::move(delegate));
}

void PhotoBrowser::setSaveHandler(SaveHandler handler) {
    saveHandler() = std::move(handler);
}

// Fetches photos lazily: the delegate is asked the first time an index is needed and its answer is
// kept. A null answer is not remembered, so that index is asked for again next time.
std::shared_ptr<PhotoBrowserPhoto> PhotoBrowser::photoAt(std::size_t index) {
    if (index >= photoCount_) return nullptr;
    if (index >= photos_.size()) photos_.resize(photoCount_);
    if (!photos_[index]) {
        if (auto delegate = delegate_.lock()) photos_[index] = delegate->photoAtIndex(*this, index);
    }
    return photos_[index];
}

// Drops all photos and page views, so pictures are fetched anew from the delegate's objects. A
// delegate that is gone counts as zero photos. If index 7 was current and 5 photos remain, index 4
// becomes current.
void PhotoBrowser::reloadData() {
    auto delegate = delegate_.lock();
    photoCount_ = delegate ? delegate->numberOfPhotosInPhotoBrowser(*this) : 0;
    photos_.assign(photoCount_, nullptr);
    currentIndex_ = photoCount_ == 0 ? 0 : std::min(currentIndex_, photoCount_ - 1);
    zoomScale_ = 1;
    // Clearing pages_ alone would leave the old image views inside the scroll view.
    for (const auto& page : pages_) page.imageView->removeFromSuperview();
    pages_.clear();
    if (isViewLoaded()) {
        layoutPages();
        updateBars();
    }
}

// While the count is 0 every index becomes 0, so a starting index holds only if reloadData has
// fetched the count first. The offset is moved without animation arguments, and the zoom returns
// to 1 even when the index stays the same.
void PhotoBrowser::setCurrentPhotoIndex(std::size_t index) {
    currentIndex_ = photoCount_ == 0 ? 0 : std::min(index, photoCount_ - 1);
    zoomScale_ = 1;
    if (!isViewLoaded()) return;
    const double pageWidth = pagingScrollView_->bounds().width();
    // The flag makes scrollViewDidScroll ignore this offset change, which is not a swipe. With
    // pages 400 wide, index 3 puts the offset at 1200.
    settingOffset_ = true;
    pagingScrollView_->setContentOffset({pageWidth * static_cast<double>(currentIndex_), 0});
    settingOffset_ = false;
    layoutPages();
    updateBars();
}

void PhotoBrowser::showNextPhoto() {
    // Adding to the index instead of subtracting from the count keeps the test right for zero
    // photos, where an unsigned count minus one would wrap.
    if (currentIndex_ + 1 < photoCount_) setCurrentPhotoIndex(currentIndex_ + 1);
}

void PhotoBrowser::showPreviousPhoto() {
    if (currentIndex_ > 0) setCurrentPhotoIndex(currentIndex_ - 1);
}

// Builds the views once; their frames are set later in viewDidLayoutSubviews. The closures capture
// the browser weakly because it owns, directly or through its views, the objects that hold them,
// and a strong capture would form a cycle.
void PhotoBrowser::viewDidLoad() {
    auto root = view();
    root->setBackgroundColor(Color::black());
    std::weak_ptr<PhotoBrowser> weak = std::static_pointer_cast<PhotoBrowser>(shared_from_this());

    pagingScrollView_ = ScrollView::create(root->bounds());
    pagingScrollView_->setPagingEnabled(true);
    pagingScrollView_->setBackgroundColor(Color::black());
    pagingScrollView_->setShowsHorizontalScrollIndicator(false);
    pagingScrollView_->setShowsVerticalScrollIndicator(false);
    pagingScrollView_->setAccessibilityIdentifier("photoBrowserPages");
    pagingScrollView_->setDelegate(std::static_pointer_cast<ScrollViewDelegate>(weak.lock()));
    root->addSubview(pagingScrollView_);

    // A tap shows or hides the bars; a double tap zooms.
    auto doubleTap = std::make_shared<TapGestureRecognizer>([weak](GestureRecognizer&) {
        if (auto self = weak.lock()) self->toggleZoom();
    });
    doubleTap->setNumberOfTapsRequired(2);
    auto tap = std::make_shared<SingleTapRecognizer>([weak](GestureRecognizer&) {
        if (auto self = weak.lock()) self->setControlsHidden(!self->areControlsHidden());
    });
    pagingScrollView_->addGestureRecognizer(doubleTap);
    pagingScrollView_->addGestureRecognizer(tap);
    // Only created here. It is attached at each appearance, when the navigation controller to
    // watch is known.
    touchWatcher_ = std::make_shared<TouchWatcher>([weak] {
        if (auto self = weak.lock()) self->touched();
    });

    toolbar_ = Toolbar::create();
    toolbar_->setBarStyle(BarStyle::Black);
    toolbar_->setTranslucent(true);
    previousItem_ = BarButtonItem::withTitle("‹", BarButtonItemStyle::Plain, [weak](BarButtonItem&) {
        if (auto self = weak.lock()) self->showPreviousPhoto();
    });
    nextItem_ = BarButtonItem::withTitle("›", BarButtonItemStyle::Plain, [weak](BarButtonItem&) {
        if (auto self = weak.lock()) self->showNextPhoto();
    });
    actionItem_ = BarButtonItem::systemItem(BarButtonSystemItem::Action, [weak](BarButtonItem&) {
        if (auto self = weak.lock()) self->actionButtonPressed();
    });
    // With arrows the spaces spread the two buttons out. Without them a single flexible space
    // pushes the action button to the right edge.
    std::vector<std::shared_ptr<BarButtonItem>> items;
    if (displayNavArrows) {
        items = {BarButtonItem::flexibleSpace(), previousItem_, BarButtonItem::flexibleSpace(), nextItem_,
                 BarButtonItem::flexibleSpace()};
    } else {
        items = {BarButtonItem::flexibleSpace()};
    }
    if (displayActionButton) items.push_back(actionItem_);
    toolbar_->setItems(std::move(items));
    root->addSubview(toolbar_);

    navigationItem()->setRightBarButtonItem(BarButtonItem::withTitle(kDoneTitle, BarButtonItemStyle::Done,
                                                                     [weak](BarButtonItem&) {
                                                                         // A presented navigation controller is dismissed as
                                                                         // a whole, before the browser's own presentation is
                                                                         // considered. When neither was presented, the button
                                                                         // does nothing.
                                                                         auto self = weak.lock();
                                                                         if (!self) return;
                                                                         auto shown = self->navigationController();
                                                                         if (shown && shown->presentingViewController()) {
                                                                             shown->dismissViewController(true);
                                                                         } else if (self->presentingViewController()) {
                                                                             self->dismissViewController(true);
                                                                         }
                                                                     }));
    // A count fetched before the view existed is kept, along with the index chosen against it;
    // reloading here would discard the photos already obtained.
    if (photoCount_ == 0) reloadData();
}

// Showing the bars also starts the countdown, so each appearance begins with visible bars and a
// full delay.
void PhotoBrowser::viewWillAppear(bool animated) {
    ViewController::viewWillAppear(animated);
    // The navigation bar's 完成 counts as much as the pictures and the toolbar: the watcher sits above them all.
    auto navigation = navigationController();
    (navigation ? navigation->view() : view())->addGestureRecognizer(touchWatcher_);
    setControlsHidden(false);
}

void PhotoBrowser::viewDidDisappear(bool animated) {
    ViewController::viewDidDisappear(animated);
    // The recognizer itself is asked where it is attached, because the browser may have left its
    // navigation controller by now. Left in place, it would stay on a view that can outlive the
    // browser.
    if (auto watched = touchWatcher_->view()) watched->removeGestureRecognizer(touchWatcher_);
}

void PhotoBrowser::viewDidLayoutSubviews() {
    const Rect bounds = view()->bounds();
    pagingScrollView_->setFrame(bounds);
    pagingScrollView_->setContentSize({bounds.width() * static_cast<double>(std::max<std::size_t>(photoCount_, 1)),
                                       bounds.height()});
    // The offset is rebuilt from the index because page width may have changed: page 2 sits at 800
    // when pages are 400 wide and at 1600 when they are 800 wide. The flag stops this from being
    // read as a swipe.
    settingOffset_ = true;
    pagingScrollView_->setContentOffset({bounds.width() * static_cast<double>(currentIndex_), 0});
    settingOffset_ = false;
    toolbar_->setFrame({0, bounds.height() - Toolbar::kHeight, bounds.width(), Toolbar::kHeight});
    layoutPages();
    updateBars();
}

// Brings the page views in line with the current index and may be called repeatedly, since
// existing pages are reused. For index 4 of 10 it keeps pages 3 to 5, for index 0 pages 0 and 1.
// Photos of dropped pages stay in photos_, so a loaded picture needs no new load on return.
void PhotoBrowser::layoutPages() {
    if (!pagingScrollView_) return;
    const Rect bounds = pagingScrollView_->bounds();
    pagingScrollView_->setContentSize({bounds.width() * static_cast<double>(std::max<std::size_t>(photoCount_, 1)),
                                       bounds.height()});
    // Pages in view and their neighbours; the rest are let go.
    const std::size_t first = currentIndex_ > 0 ? currentIndex_ - 1 : 0;
    // The zero case avoids wrapping below 0. It leaves first and last both at 0, which is why the
    // keep test below checks the count as well.
    const std::size_t last = photoCount_ == 0 ? 0 : std::min(currentIndex_ + 1, photoCount_ - 1);
    std::erase_if(pages_, [&](const Page& page) {
        const bool keep = photoCount_ > 0 && page.index >= first && page.index <= last;
        if (!keep) page.imageView->removeFromSuperview();
        return !keep;
    });
    if (photoCount_ == 0) return;
    for (std::size_t index = first; index <= last; ++index) {
        auto it = std::find_if(pages_.begin(), pages_.end(), [index](const Page& page) { return page.index == index; });
        if (it == pages_.end()) {
            Page page{index, ImageView::create()};
            page.imageView->setClipsToBounds(true);
            page.imageView->setAccessibilityIdentifier("photoBrowserPhoto");
            pagingScrollView_->addSubview(page.imageView);
            // The page must be in pages_ before fillPage runs, because fitImage finds its index by
            // searching there.
            pages_.push_back(page);
            it = std::prev(pages_.end());
        }
        // Pages already present are filled again too, as their picture may have arrived or their
        // zoom may have changed.
        fillPage(*it);
    }
}

void PhotoBrowser::fillPage(Page& page) {
    auto photo = photoAt(page.index);
    page.imageView->setImage(photo ? photo->underlyingImage() : nullptr);
    // Only the current page takes the zoom; its neighbours are at rest.
    fitImage(*page.imageView, page.index == currentIndex_ ? zoomScale_ : 1);
    // A failed photo, or one without a URL, must not get past this test: loadUnderlyingImage would
    // call back at once, layoutPages would return here, and the two would call each other without
    // end.
    if (photo && !photo->underlyingImage() && photo->url() && !photo->loadFailed()) {
        std::weak_ptr<PhotoBrowser> weak = std::static_pointer_cast<PhotoBrowser>(shared_from_this());
        photo->loadUnderlyingImage([weak] {
            if (auto self = weak.lock()) self->layoutPages();
        });
    }
}

// Places the picture centred on its page, in the scroll view's coordinates. The page is found by
// the view's identity in pages_.
void PhotoBrowser::fitImage(ImageView& imageView, double scale) const {
    const Rect bounds = pagingScrollView_->bounds();
    std::size_t index = 0;
    for (const auto& page : pages_) {
        if (page.imageView.get() == &imageView) index = page.index;
    }
    const Rect pageFrame{bounds.width() * static_cast<double>(index), 0, bounds.width(), bounds.height()};
    auto image = imageView.image();
    // Without a usable size the view takes the whole page, which also keeps zero out of the
    // divisions below.
    if (!image || image->size().width <= 0 || image->size().height <= 0) {
        imageView.setFrame(pageFrame);
        return;
    }
    const Size size = image->size();
    const double widthRatio = pageFrame.width() / size.width;
    const double heightRatio = pageFrame.height() / size.height;
    // At rest the whole picture shows (fitted), and zooming starts from there. Filling the screen cuts off the
    // longer side, so it is done only for a picture of nearly the screen's shape, where it cuts off a sliver.
    const double fit = std::min(widthRatio, heightRatio);
    const double fill = std::max(widthRatio, heightRatio);
    // On a 400 by 800 page, an 800 by 800 picture has ratios 0.5 and 1; 0.5 is below the
    // tolerance, so it is fitted to 400 by 400. A 200 by 380 picture has ratios 2 and about 2.105;
    // their quotient 0.95 passes, so it fills as about 421 by 800.
    const double base = zoomPhotosToFill && fit / fill >= kFillShapeTolerance ? fill : fit;
    const Size shown{size.width * base * scale, size.height * base * scale};
    imageView.setFrame({pageFrame.x() + (pageFrame.width() - shown.width) / 2,
                        (pageFrame.height() - shown.height) / 2, shown.width, shown.height});
    // Limits a zoomed picture to its own page so it cannot cover the neighbours. The page's corner
    // is expressed relative to the image view: on the page at x 400, a view starting at x 200 gets
    // a mask starting at 200.
    imageView.setMaskRect(Rect{pageFrame.x() - imageView.frame().x(), -imageView.frame().y(), pageFrame.width(),
                               pageFrame.height()});
}

std::shared_ptr<ImageView> PhotoBrowser::imageViewAtIndex(std::size_t index) const {
    for (const auto& page : pages_) {
        if (page.index == index) return page.imageView;
    }
    return nullptr;
}

void PhotoBrowser::setZoomScale(double scale) {
    // Non-finite values become 1 first, since clamp would let NaN through. The result lies between
    // 1 and kMaxZoomScale.
    zoomScale_ = std::clamp(std::isfinite(scale) ? scale : 1.0, 1.0, kMaxZoomScale);
    if (auto imageView = imageViewAtIndex(currentIndex_)) fitImage(*imageView, zoomScale_);
}

// Any zoom above 1 goes back to 1, so 1.5 is zoomed out and not raised to the double-tap scale.
void PhotoBrowser::toggleZoom() {
    touched();
    setZoomScale(zoomScale_ > 1 ? 1 : kDoubleTapZoomScale);
}

// Index 2 of 5 gives "3 / 5". The arrows are disabled at either end, and all three buttons when
// there are no photos.
void PhotoBrowser::updateBars() {
    const std::string title = photoCount_ > 1 ? std::to_string(currentIndex_ + 1) + " / " + std::to_string(photoCount_)
                                              : std::string();
    navigationItem()->setTitle(title);
    setTitle(title);
    if (previousItem_) previousItem_->setEnabled(currentIndex_ > 0);
    if (nextItem_) nextItem_->setEnabled(currentIndex_ + 1 < photoCount_);
    if (actionItem_) actionItem_->setEnabled(photoCount_ > 0);
}

// Hiding leaves a running countdown alone, as its firing would just hide the bars again. Showing
// replaces it with a fresh one.
void PhotoBrowser::setControlsHidden(bool hidden) {
    controlsHidden_ = hidden;
    if (toolbar_) toolbar_->setHidden(hidden);
    if (auto navigation = navigationController()) navigation->setNavigationBarHidden(hidden, true);
    if (!hidden) scheduleHidingControls();
}

void PhotoBrowser::touched() {
    // Hidden bars need no countdown; the next one starts when they are shown.
    if (!controlsHidden_) scheduleHidingControls();
}

void PhotoBrowser::scheduleHidingControls() {
    // The old timer must go first, or it would hide the bars too early: shown at 0 s and touched
    // at 3 s, they hide at 8 s. Stopping it before the option test also ends a countdown begun
    // before alwaysShowControls was set.
    if (hideTimer_) hideTimer_->invalidate();
    hideTimer_.reset();
    if (alwaysShowControls) return;
    std::weak_ptr<PhotoBrowser> weak = std::static_pointer_cast<PhotoBrowser>(shared_from_this());
    hideTimer_ = base::Timer::scheduled(kControlsHideDelay, false, [weak](base::Timer&) {
        if (auto self = weak.lock()) self->setControlsHidden(true);
    });
}

void PhotoBrowser::actionButtonPressed() {
    touched();
    auto photo = photoAt(currentIndex_);
    auto image = photo ? photo->underlyingImage() : nullptr;
    // No sheet appears while the picture is still loading or has failed, nor without a save
    // handler.
    if (!image || !saveHandler()) return;
    auto sheet = AlertController::create("", "", AlertControllerStyle::ActionSheet);
    // The action holds the image itself, so it saves the picture that was current when the sheet
    // opened. The handler is tested again because it can be replaced or emptied while the sheet is
    // up.
    sheet->addAction(AlertAction::create(kSaveTitle, AlertActionStyle::Default, [image](AlertAction&) {
        if (saveHandler()) saveHandler()(*image);
    }));
    sheet->addAction(AlertAction::create(kCancelTitle, AlertActionStyle::Cancel));
    presentViewController(sheet, true);
}

// The current page is the one nearest the offset, so it changes halfway across. With pages 400
// wide, 590 rounds to page 1 and 610 to page 2. Offsets beyond either end are clamped to the first
// or last photo.
void PhotoBrowser::scrollViewDidScroll(ScrollView& scrollView) {
    if (settingOffset_) return;
    const double width = scrollView.bounds().width();
    if (width <= 0 || photoCount_ == 0) return;
    const auto index = static_cast<std::size_t>(
        std::clamp(std::lround(scrollView.contentOffset().x / width), 0L, static_cast<long>(photoCount_ - 1)));
    // Movement within one page stops here, which keeps its zoom and avoids a layout at every
    // scroll step.
    if (index == currentIndex_) return;
    // Another picture in view: the one left behind is shown whole again.
    currentIndex_ = index;
    zoomScale_ = 1;
    layoutPages();
    updateBars();
}

void PhotoBrowser::scrollViewDidEndDecelerating(ScrollView& scrollView) {
    // Checks the resting position once more; nothing happens if the index is already right.
    scrollViewDidScroll(scrollView);
}

} // namespace ui
