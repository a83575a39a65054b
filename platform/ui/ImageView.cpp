#include "platform/ui/ImageView.h"

#include "platform/base/RunLoop.h"
#include "platform/net/ImageLoader.h"

#include <cmath>

namespace ui {

namespace {
// "name@2x.png" style URLs carry their scale.
double scaleForUrl(const std::string& url) {
    if (url.find("@3x.") != std::string::npos) return 3;
    if (url.find("@2x.") != std::string::npos) return 2;
    return 1;
}
} // namespace

ImageView::ImageView(const Rect& frame) : View(frame) {
    setUserInteractionEnabled(false);
    setOpaque(false);
}

ImageView::ImageView(std::shared_ptr<Image> image)
    : ImageView(Rect{{0, 0}, image ? image->size() : Size{}}) {
    image_ = std::move(image);
}

ImageView::~ImageView() {
    base::RunLoop::main().cancel(frameTask_);
    if (loading_) net::ImageLoader::shared().cancelFor(this);
}

std::shared_ptr<ImageView> ImageView::create(const Rect& frame) { return std::make_shared<ImageView>(frame); }

std::shared_ptr<ImageView> ImageView::create(std::shared_ptr<Image> image) {
    return std::make_shared<ImageView>(std::move(image));
}

void ImageView::setImage(std::shared_ptr<Image> image) {
    cancelImageLoad();
    imageLoadError_.reset();
    image_ = std::move(image);
    showsPlaceholder_ = false;
    decodeShownImageIfInWindow();
    setNeedsDisplay();
}

void ImageView::didMoveToWindow() {
    View::didMoveToWindow();
    decodeShownImageIfInWindow();
}

// A picture that enters the window where it can be seen starts decoding in the background; one placed out of sight
// (a later page of a pager, say) waits until it is first drawn, so pictures nobody looks at cost no pixels.
void ImageView::decodeShownImageIfInWindow() const {
    // A placeholder (while the picture is on its way, or before there is one) is seldom seen: it waits until drawn,
    // or until the load fails.
    if (!image_ || image_->isDecoded() || showsPlaceholder_) return;
    const auto shownIn = window();
    if (!shownIn) return;
    // A view not given its size yet is not known to be out of sight.
    const Rect onWindow = convertRectTo(bounds(), shownIn.get());
    if (onWindow.isEmpty() || onWindow.intersects(shownIn->bounds())) image_->decodeInBackground();
}

std::shared_ptr<Image> ImageView::displayedImage() const {
    if (animating_ && !animationImages_.empty()) return animationImages_[frameIndex_ % animationImages_.size()];
    if (highlighted_ && highlightedImage_) return highlightedImage_;
    return image_;
}

// --- Frame animation

void ImageView::setAnimationImages(std::vector<std::shared_ptr<Image>> images) {
    stopAnimating();
    animationImages_ = std::move(images);
}

void ImageView::startAnimating() {
    if (animating_ || animationImages_.empty()) return;
    animating_ = true;
    frameIndex_ = 0;
    cyclesDone_ = 0;
    scheduleNextFrame();
}

void ImageView::stopAnimating() {
    if (!animating_) return;
    animating_ = false;
    frameIndex_ = 0;
    base::RunLoop::main().cancel(frameTask_);
    frameTask_ = 0;
    setNeedsDisplay();
}

void ImageView::scheduleNextFrame() {
    std::size_t count = animationImages_.size();
    double cycle = animationDuration_ > 0 && std::isfinite(animationDuration_) ? animationDuration_ : count / 30.0;
    double interval = cycle / static_cast<double>(count);
    std::weak_ptr<View> weak = weak_from_this();
    frameTask_ = base::RunLoop::main().postDelayed(interval, [weak, this] {
        auto self = weak.lock();
        if (!self || !animating_) return;
        frameTask_ = 0;
        if (++frameIndex_ >= animationImages_.size()) {
            frameIndex_ = 0;
            ++cyclesDone_;
            if (animationRepeatCount_ > 0 && cyclesDone_ >= animationRepeatCount_) {
                stopAnimating();
                return;
            }
        }
        setNeedsDisplay();
        scheduleNextFrame();
    });
}

// --- URL images

void ImageView::setImageWithURL(const std::string& url, std::shared_ptr<Image> placeholder,
                                std::function<void(std::shared_ptr<Image>)> completion) {
    cancelImageLoad();
    imageURL_ = url;
    imageLoadError_.reset();
    image_ = std::move(placeholder);
    showsPlaceholder_ = true;
    setNeedsDisplay();
    if (url.empty()) {
        if (completion) base::RunLoop::main().post([completion] { completion(nullptr); });
        return;
    }
    auto& loader = net::ImageLoader::shared();
    double scale = scaleForUrl(url);
    // Shown at once when already in memory, so reused cells do not flicker.
    if (auto cached = loader.memoryCached(url)) {
        image_ = Image::fromBitmap(cached, scale);
        showsPlaceholder_ = false;
        if (completion) completion(image_);
        return;
    }
    loading_ = true;
    std::weak_ptr<View> weak = weak_from_this();
    loader.loadFor(this, url, [weak, this, scale, completion](std::shared_ptr<const base::Bitmap> bitmap,
                                                               std::optional<net::HttpError> error) {
        auto self = weak.lock();
        if (!self) return;
        loading_ = false;
        imageLoadError_ = bitmap ? std::nullopt : std::move(error);
        showsPlaceholder_ = false;
        std::shared_ptr<Image> loaded = bitmap ? Image::fromBitmap(bitmap, scale) : nullptr;
        if (loaded) {
            image_ = loaded;
            setNeedsDisplay();
        } else {
            decodeShownImageIfInWindow(); // the placeholder stays
        }
        if (completion) completion(loaded);
    });
}

void ImageView::cancelImageLoad() {
    if (!loading_) return;
    loading_ = false;
    net::ImageLoader::shared().cancelFor(this);
}

// --- Sizing

Size ImageView::sizeThatFits(Size) const {
    auto shown = displayedImage();
    return shown ? shown->size() : Size{0, 0};
}

Size ImageView::intrinsicContentSize() const { return sizeThatFits({}); }

std::string ImageView::debugDescription() const {
    std::string out = View::debugDescription();
    if (auto shown = displayedImage()) out += " image=" + toString(shown->size());
    if (!imageURL_.empty()) out += " url=" + imageURL_;
    return out;
}

} // namespace ui
