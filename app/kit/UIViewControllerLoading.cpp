#include "app/kit/UIViewControllerLoading.h"

#include "app/kit/KVRLocalizedStrings.h"

#include "platform/ui/Screen.h"
#include "platform/ui/TextHud.h"
#include "platform/ui/ViewController.h"

namespace {

void showText(ui::ViewController& controller, const std::string& text, double seconds) {
    auto hud = ui::TextHud::create(ui::TextHudStyle::Dark);
    hud->setIndicator(ui::TextHudIndicator::None);
    hud->setInteraction(ui::TextHudInteraction::BlockAllTouches);
    // The text is a key of the app's localised strings; an untranslated text shows unchanged.
    hud->setText(KVRLocalizedStrings::text(text));
    hud->setFont(ui::Font::named("HelveticaNeue-Light", 15));
    hud->setPosition(ui::TextHudPosition::BottomCenter);
    auto margins = hud->marginInsets();
    margins.bottom = ui::Screen::main().size().height / 2;
    hud->setMarginInsets(margins);
    hud->showInView(controller.view());
    hud->dismissAfterDelay(seconds);
}

} // namespace

void UIViewControllerLoading::showLoadingHUDWithText(ui::ViewController& controller, const std::string& text) {
    auto hud = ui::TextHud::create(ui::TextHudStyle::Dark);
    hud->setIndicator(ui::TextHudIndicator::Spinner);
    hud->setText(text);
    hud->setInteraction(ui::TextHudInteraction::BlockAllTouches);
    hud->setPosition(ui::TextHudPosition::Center);
    hud->showInView(controller.view());
}

void UIViewControllerLoading::showHUDWithSuccess(ui::ViewController& controller, const std::string& text) {
    auto huds = ui::TextHud::allHudsIn(controller.view());
    if (huds.empty()) return;
    // The first spinner still turning is the one to finish: a message of an earlier request may still be fading
    // out in front of it.
    auto hud = huds.front();
    for (const auto& candidate : huds) {
        if (candidate->isVisible() && candidate->indicator() == ui::TextHudIndicator::Spinner) {
            hud = candidate;
            break;
        }
    }
    hud->setIndicator(ui::TextHudIndicator::None);
    hud->setText(text);
    hud->setPosition(ui::TextHudPosition::Center);
    hud->dismissAfterDelay(kSuccessSeconds);
}

void UIViewControllerLoading::showHUDWithText(ui::ViewController& controller, const std::string& text) {
    showText(controller, text, kTextSeconds);
}

void UIViewControllerLoading::showTryLiveHUDWithText(ui::ViewController& controller, const std::string& text) {
    showText(controller, text, kLongerTextSeconds);
}

void UIViewControllerLoading::hideAllHUD(ui::ViewController& controller) {
    for (const auto& hud : ui::TextHud::allHudsIn(controller.view())) hud->dismiss();
}

void UIViewControllerLoading::hideLoadingHUDs(ui::ViewController& controller) {
    for (const auto& hud : ui::TextHud::allHudsIn(controller.view())) {
        if (hud->indicator() == ui::TextHudIndicator::Spinner) hud->dismiss();
    }
}
