#pragma once

#include "platform/net/HttpError.h"
#include "platform/ui/Image.h"
#include "platform/ui/View.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace ui {

// Shows an image fitted by the view's content mode; can cycle through frames and load a picture from a URL.
class ImageView : public View {
public:
    explicit ImageView(const Rect& frame = {});
    explicit ImageView(std::shared_ptr<Image> image);
    ~ImageView() override;
    static std::shared_ptr<ImageView> create(const Rect& frame = {});
    static std::shared_ptr<ImageView> create(std::shared_ptr<Image> image);
    std::string typeName() const override { return "ImageView"; }

    const std::shared_ptr<Image>& image() const { return image_; }
    void setImage(std::shared_ptr<Image> image);
    const std::shared_ptr<Image>& highlightedImage() const { return highlightedImage_; }
    void setHighlightedImage(std::shared_ptr<Image> image) { highlightedImage_ = std::move(image); }
    bool isHighlighted() const { return highlighted_; }
    void setHighlighted(bool highlighted) { highlighted_ = highlighted; }
    // The image shown now: the current animation frame, else the highlighted image while highlighted, else image.
    std::shared_ptr<Image> displayedImage() const;

    // A named picture starts decoding in the background once its view is in a window (see Image::isDecoded).
    void didMoveToWindow() override;

    // Frame animation: frames shown in turn over `animationDuration` (default: 1/30 s per frame), repeated
    // `animationRepeatCount` times (0: until stopped). Frames advance with the run loop's clock.
    const std::vector<std::shared_ptr<Image>>& animationImages() const { return animationImages_; }
    void setAnimationImages(std::vector<std::shared_ptr<Image>> images);
    double animationDuration() const { return animationDuration_; }
    void setAnimationDuration(double seconds) { animationDuration_ = seconds; }
    int animationRepeatCount() const { return animationRepeatCount_; }
    void setAnimationRepeatCount(int count) { animationRepeatCount_ = count; }
    void startAnimating();
    void stopAnimating();
    bool isAnimating() const { return animating_; }
    std::size_t currentAnimationFrame() const { return frameIndex_; }

    // Shows `placeholder` at once, then the picture at `url` when it arrives through the shared image loader.
    // A newer call (or setImage) replaces a pending load; the completion gets the image or nullptr on failure.
    void setImageWithURL(const std::string& url, std::shared_ptr<Image> placeholder = nullptr,
                         std::function<void(std::shared_ptr<Image>)> completion = {});
    void cancelImageLoad();
    const std::string& imageURL() const { return imageURL_; }
    // Whether the picture of the last setImageWithURL is still on its way.
    bool isLoadingImage() const { return loading_; }
    // Why the picture of the last setImageWithURL did not come (read it in the completion); nothing while it loads,
    // once it came, and for an empty URL.
    const std::optional<net::HttpError>& imageLoadError() const { return imageLoadError_; }

    // The image's size.
    Size sizeThatFits(Size size) const override;
    Size intrinsicContentSize() const override;
    std::string debugDescription() const override;

private:
    void decodeShownImageIfInWindow() const;
    void scheduleNextFrame();

    std::shared_ptr<Image> image_;
    std::shared_ptr<Image> highlightedImage_;
    bool highlighted_ = false;
    std::vector<std::shared_ptr<Image>> animationImages_;
    double animationDuration_ = 0;
    int animationRepeatCount_ = 0;
    bool animating_ = false;
    std::size_t frameIndex_ = 0;
    int cyclesDone_ = 0;
    std::uint64_t frameTask_ = 0;
    std::string imageURL_;
    bool loading_ = false;
    std::optional<net::HttpError> imageLoadError_;
    // The image shown stands in for a picture: one on its way, or none given (an empty URL).
    bool showsPlaceholder_ = false;
};

} // namespace ui
