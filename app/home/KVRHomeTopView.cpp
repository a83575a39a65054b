/*
 * Lays out the bar's three buttons and swaps the message picture when the unread state changes.
 * create() shows the plain picture and subscribes to the message-state notification; from then on
 * a notification runs loadMessageImage(), which asks hasMessage() and passes the matching name to
 * setMessageImage(). That method sets the name and the picture together, so messageImageName()
 * matches what was last set through it.
 */
#include "app/home/KVRHomeTopView.h"

#include "app/kit/KVRCustomBtn.h"
#include "app/kit/KVRMessageButton.h"
#include "platform/ui/Image.h"
#include "platform/ui/Screen.h"

KVRHomeTopView::KVRHomeTopView() : ui::View({0, 0, ui::Screen::main().size().width, kHeight}) {}

std::shared_ptr<KVRHomeTopView> KVRHomeTopView::create() {
    auto bar = std::make_shared<KVRHomeTopView>();
    bar->initUI();
    return bar;
}

void KVRHomeTopView::initUI() {
    const double W = ui::Screen::main().size().width;
    setBackgroundColor(ui::Color::clear());

    // The three buttons share the vertical centre y = 42: the outer two run from 10 to 74, the
    // search button from 22 to 62.
    filterBtn_ = std::make_shared<KVRCustomBtn>(ui::Rect{0, 42 - 32, 40, 64});
    filterBtn_->setImage(ui::Image::named("homeFilter"), kFilterTitle, ui::ControlState::Normal);
    filterBtn_->setTitleColor(ui::Color::white());
    filterBtn_->setAccessibilityIdentifier("filterBtn");
    addSubview(filterBtn_);

    searchBtn_ = std::make_shared<KVRCustomBtn>(ui::Rect{50, 42 - 20, W - 100, 40});
    searchBtn_->setHorizontalImage(ui::Image::named("homeSearch"), kSearchTitle, ui::ControlState::Normal, 14);
    searchBtn_->setTitleColor(ui::Color::fromRGB255(56, 49, 49));
    searchBtn_->setBackgroundColor(ui::Color::white());
    searchBtn_->setCornerRadius(5);
    searchBtn_->setClipsToBounds(true);
    searchBtn_->setAccessibilityIdentifier("searchBtn");
    addSubview(searchBtn_);

    messageBtn_ = std::make_shared<KVRCustomBtn>(ui::Rect{W - 40, 42 - 32, 40, 64});
    messageBtn_->setAccessibilityIdentifier("messageBtn");
    // Needs messageBtn_ to exist already. The bar starts with the plain picture whatever the
    // unread state is, until loadMessageImage() is called.
    setMessageImage(kMessageImage);
    addSubview(messageBtn_);

    // The callback holds the bar weakly, so the subscription does not keep it alive, and a
    // notification that comes after the bar is gone does nothing.
    std::weak_ptr<KVRHomeTopView> weak = std::static_pointer_cast<KVRHomeTopView>(shared_from_this());
    messageObserver_ = base::NotificationCenter::defaultCenter().addObserver(
        KVRMessageButton::kMessageStateNotification, nullptr, [weak](const base::Notification&) {
            if (auto bar = weak.lock()) bar->loadMessageImage();
        });
}

// The chat's unread state, through the source the app's start-up gives the message buttons.
bool KVRHomeTopView::hasMessage() { return KVRMessageButton::hasUnreadMessage(); }

void KVRHomeTopView::loadMessageImage() { setMessageImage(hasMessage() ? kUnreadImage : kMessageImage); }

void KVRHomeTopView::setMessageImage(const std::string& name) {
    messageImageName_ = name;
    messageBtn_->setImage(ui::Image::named(name), kMessageTitle, ui::ControlState::Normal);
    messageBtn_->setTitleColor(ui::Color::white());
}
