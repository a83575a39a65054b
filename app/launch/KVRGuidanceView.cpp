#include "app/launch/KVRGuidanceView.h"

#include <mutex>

#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Screen.h"

namespace {

std::mutex& guideMutex() {
    static std::mutex mutex;
    return mutex;
}

std::shared_ptr<KVRGuidanceView>& sharedGuide() {
    static std::shared_ptr<KVRGuidanceView> guide;
    return guide;
}

bool isFourInchTallScreen(double screenHeight) { return screenHeight == 480; }

// Our pictures are PNG files: a ".jpg" name also finds the PNG of the same stem.
std::shared_ptr<ui::Image> pageImage(const std::string& name) {
    if (auto image = ui::Image::named(name)) return image;
    constexpr std::string_view kJpeg = ".jpg";
    if (name.size() > kJpeg.size() && name.ends_with(kJpeg)) {
        return ui::Image::named(name.substr(0, name.size() - kJpeg.size()));
    }
    return nullptr;
}

} // namespace

std::shared_ptr<KVRGuidanceView> KVRGuidanceView::shareGuidanceView() {
    std::lock_guard lock(guideMutex());
    auto& guide = sharedGuide();
    if (!guide) {
        guide = std::make_shared<KVRGuidanceView>();
        guide->build();
    }
    return guide;
}

void KVRGuidanceView::resetForTesting() {
    std::lock_guard lock(guideMutex());
    sharedGuide().reset();
}

std::vector<std::string> KVRGuidanceView::pageImageNames(double, double screenHeight) {
    if (isFourInchTallScreen(screenHeight)) return {"4sguidance1.jpg", "4sguidance2.jpg", "4sguidance3.jpg"};
    return {"guidance1.jpg", "guidance2.jpg", "guidance3.jpg"};
}

double KVRGuidanceView::goButtonTop(double screenWidth, double screenHeight) {
    if (isFourInchTallScreen(screenHeight)) return 395;
    if (screenWidth == 414) return 625;
    if (screenWidth == 375) return 570;
    if (screenWidth == 320) return 480;
    return 420;
}

void KVRGuidanceView::preparePictures(double screenWidth, double screenHeight) {
    const auto names = pageImageNames(screenWidth, screenHeight);
    if (names.empty()) return;
    if (auto picture = pageImage(names.front())) picture->decodeInBackground();
}

void KVRGuidanceView::build() {
    const auto screen = ui::Screen::main().size();
    const double width = screen.width;
    const double height = screen.height;

    pageNames_ = pageImageNames(width, height);
    for (std::size_t page = 0; page < pageNames_.size(); ++page) {
        auto picture = ui::ImageView::create(ui::Rect{width * static_cast<double>(page), 0, width, height});
        pages_.push_back(picture);
        addSubview(picture);
    }
    pageLoaded_.assign(pages_.size(), false);

    goBtn = ui::Button::create(ui::ButtonType::Custom);
    goBtn->setAccessibilityIdentifier("goBtn");
    auto goImage = ui::Image::named(kGoButtonImageName);
    goBtn->setImage(goImage);
    const ui::Size goSize = goImage ? goImage->size() : ui::Size{0, 0};
    goBtn->setFrame(ui::Rect{width * 2.5 - goSize.width / 2, goButtonTop(width, height), goSize.width, goSize.height});
    addSubview(goBtn);

    setFrame(ui::Rect{0, 0, width, height});
    setContentSize(ui::Size{width * 3, height});
    setShowsHorizontalScrollIndicator(false);
    setBounces(false);
    setPagingEnabled(true);
}

void KVRGuidanceView::visibleRegionDidChange() {
    const ui::Rect visible = bounds();
    for (std::size_t page = 0; page < pages_.size(); ++page) {
        if (pageLoaded_[page] || !pages_[page]->frame().intersects(visible)) continue;
        pageLoaded_[page] = true;
        pages_[page]->setImage(pageImage(pageNames_[page]));
    }
}

void KVRGuidanceView::show() { setHidden(false); }

void KVRGuidanceView::dismess() { setHidden(true); }

bool KVRGuidanceView::isShow() const { return !isHidden(); }
