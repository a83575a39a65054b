#include "app/launch/KVRADPageView.h"

#include <nlohmann/json.hpp>

#include "app/kit/TTCacheUtil.h"
#include "platform/base/Timer.h"
#include "platform/ui/Button.h"
#include "platform/ui/Font.h"
#include "platform/ui/Image.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/Screen.h"

namespace {

constexpr double kButtonRadius = 15;
constexpr double kFontSize = 12;

std::shared_ptr<ui::Button> roundButton(const ui::Rect& frame, double backgroundAlpha) {
    auto button = ui::Button::create(ui::ButtonType::Custom, frame);
    button->setBackgroundColor(ui::Color(0, 0, 0, backgroundAlpha));
    button->setCornerRadius(kButtonRadius);
    button->setClipsToBounds(true);
    button->titleLabel()->setFont(ui::Font::systemFont(kFontSize));
    return button;
}

} // namespace

std::shared_ptr<KVRADPageView> KVRADPageView::shareADPageView() {
    auto overlay = std::make_shared<KVRADPageView>();
    overlay->build();
    return overlay;
}

std::shared_ptr<ui::Image> KVRADPageView::cachedPicture() {
    const auto stored = TTCacheUtil::jsonFromFile(kCacheFileName, TTCacheUtil::Holds::Picture);
    if (!stored || !stored->is_binary()) return nullptr;
    const auto& bytes = stored->get_binary();
    // Decoded off the main loop once the overlay is on the window, not while the app launches.
    return ui::Image::fromDataDecodedLater(std::string(bytes.begin(), bytes.end()));
}

std::string KVRADPageView::countdownTitle(std::int64_t seconds) { return std::to_string(seconds) + "    "; }

void KVRADPageView::build() {
    const auto screen = ui::Screen::main().size();
    const double width = screen.width;
    const double height = screen.height;

    pictureView = ui::ImageView::create(ui::Rect{0, 0, width, height});
    pictureView->setAccessibilityIdentifier("pictureView");
    pictureView->setImage(cachedPicture());
    addSubview(pictureView);

    jumpBtn = roundButton(ui::Rect{width - 60 - 15, 30, 60, 30}, 0.4);
    jumpBtn->setAccessibilityIdentifier("jumpBtn");
    jumpBtn->setTitle(std::string(kSkipTitle));
    jumpBtn->setTitleColor(ui::Color::white());
    std::weak_ptr<KVRADPageView> weakSelf = std::static_pointer_cast<KVRADPageView>(shared_from_this());
    jumpBtn->addAction(ui::ControlEvent::TouchUpInside, [weakSelf](ui::Control&) {
        if (auto self = weakSelf.lock()) self->jumpBtnClick();
    });
    addSubview(jumpBtn);

    const ui::Rect timeFrame{width - 30 - 15, height - 30 - 30, 30, 30};
    coverTimeBtn = roundButton(timeFrame, 0.2);
    coverTimeBtn->setAccessibilityIdentifier("coverTimeBtn");
    coverTimeBtn->setTitle(std::string(kSecondSignTitle));
    addSubview(coverTimeBtn);

    times = kSeconds;
    timeBtn = roundButton(timeFrame, 0.2);
    timeBtn->setAccessibilityIdentifier("timeBtn");
    timeBtn->setTitle(countdownTitle(times));
    timeBtn->setTitleColor(ui::Color::red());
    addSubview(timeBtn);

    // The scheduled timer holds the overlay until the countdown ends, even after a skip; the overlay only looks
    // at the timer, so invalidating it (or a run loop that goes away) releases both.
    auto self = std::static_pointer_cast<KVRADPageView>(shared_from_this());
    timer_ = base::Timer::scheduled(1.0, true, [self](base::Timer& timer) { self->showTimes(timer); });

    setFrame(ui::Rect{0, 0, width, height});
}

void KVRADPageView::showTimes(base::Timer& timer) {
    --times;
    timeBtn->setAccessibilityIdentifier("timeBtn");
    timeBtn->setTitle(countdownTitle(times));
    if (times <= 0) removeLunchAndLoadTimeView(timer);
}

void KVRADPageView::removeLunchAndLoadTimeView(base::Timer& timer) {
    if (timer.isValid()) timer.invalidate();
    removeFromSuperview();
}

void KVRADPageView::jumpBtnClick() { removeFromSuperview(); }
