#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>

#include "platform/ui/View.h"

namespace ui {

class Image;
class ImageView;
class ImageViewer;
class ScrollView;

// Supplies the pictures of an image viewer, by index. Held weakly by the viewer.
class ImageViewerDataSource {
public:
    virtual ~ImageViewerDataSource() = default;

    // Shown at once, until the high-quality picture arrives (or for good when there is none).
    virtual std::shared_ptr<Image> placeholderImageForIndex(ImageViewer& viewer, int index) {
        (void)viewer;
        (void)index;
        return nullptr;
    }
    // The URL of the full picture; nothing keeps the placeholder.
    virtual std::optional<std::string> highQualityImageURLForIndex(ImageViewer& viewer, int index) {
        (void)viewer;
        (void)index;
        return std::nullopt;
    }
};

// A full-screen, black, sideways-paging viewer of `imageCount` pictures, opened at `currentImageIndex` over the key
// window. A tap closes it. Opened from a source view (`showFromView`) it first takes the source's place on screen
// and grows to full screen, and on closing shrinks back there. Only the pages in view and their neighbours hold
// image views.
class ImageViewer : public View {
public:
    static constexpr double kZoomDuration = 0.3;

    ImageViewer();
    ~ImageViewer() override;
    static std::shared_ptr<ImageViewer> create();
    std::string typeName() const override { return "ImageViewer"; }

    int imageCount() const { return imageCount_; }
    // Negative counts read as 0.
    void setImageCount(int count);
    int currentImageIndex() const { return currentIndex_; }
    // Clamped to the pictures there are.
    void setCurrentImageIndex(int index);

    // Pages already shown ask the new data source again.
    void setDataSource(std::weak_ptr<ImageViewerDataSource> dataSource);
    std::shared_ptr<ImageViewerDataSource> dataSource() const { return dataSource_.lock(); }

    // Covers the key window. False (and nothing shown) without a key window or without pictures.
    bool show();
    // As `show`, zooming out of the source view's place on screen (a source not on screen: as `show`).
    bool showFromView(const std::shared_ptr<View>& sourceView);
    // Closes the viewer (zooming back to the source view when it was opened from one).
    void dismiss();
    bool isShowing() const { return showing_; }

    const std::shared_ptr<ScrollView>& scrollView() const { return scrollView_; }
    // The page of `index` when it is laid out now, else nullptr.
    std::shared_ptr<ImageView> imageViewAtIndex(int index) const;

    void layoutSubviews() override;

private:
    void layoutPages();
    void pageRegionChanged();
    void fillPage(ImageView& page, int index);
    bool present(const std::shared_ptr<View>& sourceView);

    int imageCount_ = 0;
    int currentIndex_ = 0;
    bool layingOut_ = false;
    bool showing_ = false;
    std::weak_ptr<ImageViewerDataSource> dataSource_;
    std::weak_ptr<View> sourceView_;
    std::shared_ptr<ScrollView> scrollView_;
    std::map<int, std::shared_ptr<ImageView>> pages_;
};

} // namespace ui
