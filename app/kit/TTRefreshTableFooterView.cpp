/*
 * Fills the footer with one button and switches it between an idle and a loading state.
 * displayIndicator and hideIndicator are the two halves of that switch and set the title, the
 * button's interaction and the spinner together. A tap in the idle state goes to the loader
 * registered last.
 */
#include "app/kit/TTRefreshTableFooterView.h"

#include "platform/ui/ActivityIndicatorView.h"
#include "platform/ui/Button.h"

TTRefreshTableFooterView::TTRefreshTableFooterView(const ui::Rect& frame) : ui::View(frame) {
    button_ = ui::Button::create(ui::ButtonType::Custom, bounds());
    button_->setBackgroundColor(ui::Color::white());
    button_->setTitleColor(ui::Color::darkGray());
    button_->titleLabel()->setFont(ui::Font::systemFont(14));
    button_->setTitle(std::string(kIdleTitle));
    button_->setBackgroundImage(ui::Image::named("more_button_bg"));
    button_->setTag(kButtonTag);
    addSubview(button_);
}

std::shared_ptr<TTRefreshTableFooterView> TTRefreshTableFooterView::create() {
    auto footer = std::make_shared<TTRefreshTableFooterView>(ui::Rect{0, 0, 320, 40});
    footer->setBackgroundColor(ui::Color::fromWhite(238.0 / 255.0));
    return footer;
}

void TTRefreshTableFooterView::setMoreDataLoader(const std::shared_ptr<TTMoreDataLoader>& loader) {
    // 0 means that no action has been registered yet. Removing the earlier one keeps a single tap
    // from reaching two loaders.
    if (loaderAction_ != 0) button_->removeAction(loaderAction_);
    std::weak_ptr<TTMoreDataLoader> weak = loader;
    loaderAction_ = button_->addTarget(loader, ui::ControlEvent::TouchUpInside, [weak](ui::Control&) {
        if (auto strong = weak.lock()) strong->loadMore();
    });
}

void TTRefreshTableFooterView::displayIndicator() {
    if (!indicator_) {
        indicator_ = ui::ActivityIndicatorView::create(ui::ActivityIndicatorStyle::Gray);
        // For a 320 × 40 footer the side is 40 and x is (320 − 40) / 2 − 60 = 80, so the spinner's
        // square sits 60 points left of the centred position.
        double side = bounds().height();
        indicator_->setFrame({(bounds().width() - side) / 2 - 60, 0, side, side});
        indicator_->setTransform(ui::AffineTransform::makeScale(0.75, 0.75));
        addSubview(indicator_);
    }
    button_->setTitle(std::string(kLoadingTitle));
    // Blocks further taps while a page loads; hideIndicator must follow, or the button stays dead.
    button_->setUserInteractionEnabled(false);
    indicator_->setHidden(false);
    indicator_->startAnimating();
}

void TTRefreshTableFooterView::hideIndicator() {
    button_->setUserInteractionEnabled(true);
    button_->setTitle(std::string(kIdleTitle));
    // The spinner is made on the first displayIndicator, so it may not exist yet when loading
    // ends.
    if (indicator_) {
        indicator_->stopAnimating();
        indicator_->setHidden(true);
    }
}
