#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/base/Timer.h"
#include "platform/ui/ScrollViewDelegate.h"
#include "platform/ui/ViewController.h"

namespace ui {

class BarButtonItem;
class Button;
class GestureRecognizer;
class Image;
class ImageView;
class PhotoBrowser;
class ScrollView;
class Toolbar;

// One picture of a photo browser: a picture at hand, or one loaded from a URL when it is first shown.
class PhotoBrowserPhoto : public std::enable_shared_from_this<PhotoBrowserPhoto> {
public:
    static std::shared_ptr<PhotoBrowserPhoto> photoWithImage(std::shared_ptr<Image> image);
    static std::shared_ptr<PhotoBrowserPhoto> photoWithURL(std::string url);

    const std::optional<std::string>& url() const { return url_; }
    // The picture, once it is at hand.
    const std::shared_ptr<Image>& underlyingImage() const { return image_; }
    bool isLoading() const { return loading_; }
    bool loadFailed() const { return failed_; }
    // Loads the URL's picture (once; the image loader's caches serve repeats) and calls `done` on the main run loop
    // when it is in or has failed; at once when there is nothing to load.
    void loadUnderlyingImage(std::function<void()> done);

private:
    std::optional<std::string> url_;
    std::shared_ptr<Image> image_;
    bool loading_ = false;
    bool failed_ = false;
    std::vector<std::function<void()>> waiting_;
};

// What the browser shows, by index. Held weakly.
class PhotoBrowserDelegate {
public:
    virtual ~PhotoBrowserDelegate() = default;
    virtual std::size_t numberOfPhotosInPhotoBrowser(PhotoBrowser& browser) = 0;
    // Nothing for an index past the end.
    virtual std::shared_ptr<PhotoBrowserPhoto> photoAtIndex(PhotoBrowser& browser, std::size_t index) = 0;
};

// A full-screen browser of pictures on black: one picture a page, swiped sideways; each picture shows whole at rest
// (fitted to the page) and a double tap zooms it in and back. The navigation bar shows "n / count" when there are
// several pictures (a single one has nothing to count) and a Done button that closes the browser when it was
// presented; a toolbar below holds the previous and next arrows and the action button (save the picture to the
// photo album, when the app has given a way to). Without `alwaysShowControls` the bars hide a few seconds after the
// last touch (on the pictures or on the bars) and a tap brings them back. Only the page in view and its neighbours
// hold pictures.
class PhotoBrowser : public ViewController, public ScrollViewDelegate {
public:
    static constexpr double kControlsHideDelay = 5;
    static constexpr double kMaxZoomScale = 3;
    static constexpr double kDoubleTapZoomScale = 2;
    // With zoomPhotosToFill, a picture fills the screen only when filling keeps at least this share of it.
    static constexpr double kFillShapeTolerance = 0.9;
    // Saves a picture to the photo album; true when it is saved.
    using SaveHandler = std::function<bool(const Image& image)>;

    explicit PhotoBrowser(std::weak_ptr<PhotoBrowserDelegate> delegate);
    ~PhotoBrowser() override;
    static std::shared_ptr<PhotoBrowser> initWithDelegate(std::weak_ptr<PhotoBrowserDelegate> delegate);
    std::string typeName() const override { return "PhotoBrowser"; }

    // Options, to be set before the browser is shown.
    bool displayActionButton = true;
    bool displayNavArrows = false;
    bool displaySelectionButtons = false;
    bool alwaysShowControls = false;
    bool zoomPhotosToFill = true;
    bool enableGrid = true;
    bool startOnGrid = false;

    // Asks the delegate again for the count and the pictures; keeps the current index within the count.
    void reloadData();
    std::size_t numberOfPhotos() const { return photoCount_; }
    std::size_t currentIndex() const { return currentIndex_; }
    // Clamped to the pictures there are.
    void setCurrentPhotoIndex(std::size_t index);
    void showNextPhoto();
    void showPreviousPhoto();

    // The current picture's zoom: 1 shows it whole (filling the screen instead, with zoomPhotosToFill, when it has
    // nearly the screen's shape).
    double zoomScale() const { return zoomScale_; }
    void setZoomScale(double scale);
    // A double tap: zooms in when at rest, back out when zoomed.
    void toggleZoom();

    bool areControlsHidden() const { return controlsHidden_; }
    void setControlsHidden(bool hidden);
    // The action button: offers to save the current picture.
    void actionButtonPressed();

    // How the action button's "save" reaches the photo album; without one the button shows no sheet.
    static void setSaveHandler(SaveHandler handler);

    // The page view of an index now laid out, else nullptr.
    std::shared_ptr<ImageView> imageViewAtIndex(std::size_t index) const;
    const std::shared_ptr<ScrollView>& pagingScrollView() const { return pagingScrollView_; }
    const std::shared_ptr<Toolbar>& toolbar() const { return toolbar_; }

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidDisappear(bool animated) override;
    void viewDidLayoutSubviews() override;

    void scrollViewDidScroll(ScrollView& scrollView) override;
    void scrollViewDidEndDecelerating(ScrollView& scrollView) override;

private:
    struct Page {
        std::size_t index = 0;
        std::shared_ptr<ImageView> imageView;
    };
    std::shared_ptr<PhotoBrowserPhoto> photoAt(std::size_t index);
    void layoutPages();
    void fillPage(Page& page);
    void fitImage(ImageView& imageView, double scale) const;
    void updateBars();
    void touched();
    void scheduleHidingControls();

    std::weak_ptr<PhotoBrowserDelegate> delegate_;
    std::size_t photoCount_ = 0;
    std::size_t currentIndex_ = 0;
    std::vector<std::shared_ptr<PhotoBrowserPhoto>> photos_; // by index, asked for once per reload
    std::vector<Page> pages_;
    std::shared_ptr<ScrollView> pagingScrollView_;
    std::shared_ptr<Toolbar> toolbar_;
    std::shared_ptr<BarButtonItem> previousItem_;
    std::shared_ptr<BarButtonItem> nextItem_;
    std::shared_ptr<BarButtonItem> actionItem_;
    double zoomScale_ = 1;
    bool controlsHidden_ = false;
    std::shared_ptr<base::Timer> hideTimer_;
    // Restarts the countdown at every touch of the browser, its bars included.
    std::shared_ptr<GestureRecognizer> touchWatcher_;
    bool settingOffset_ = false;
};

} // namespace ui
