/*
 * Builds navigation bar items around a custom button with the back arrow. `makeButton` supplies
 * the shared image and tap handling; `backButton` wraps it as it is, while `leftButton` adds a
 * title, sizes the button to it and puts a spacer in front.
 */
#include "app/kit/BackButton.h"

#include "app/kit/TTBarButtons.h"
#include "app/kit/UIViewDDAddition.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/Button.h"

namespace {

// An empty action adds no handler, so a tap does nothing rather than calling an empty function.
std::shared_ptr<ui::Button> makeButton(const ui::Rect& frame, std::function<void()> action) {
    auto button = ui::Button::create(ui::ButtonType::Custom, frame);
    button->setImage(ui::Image::named("navi_back"));
    if (action) {
        button->addAction(ui::ControlEvent::TouchUpInside, [action = std::move(action)](ui::Control&) { action(); });
    }
    return button;
}

} // namespace

std::shared_ptr<ui::BarButtonItem> BackButton::backButton(std::function<void()> action) {
    return ui::BarButtonItem::withCustomView(makeButton({0, 0, 30, 40}, std::move(action)));
}

std::vector<std::shared_ptr<ui::BarButtonItem>> BackButton::leftButton(std::function<void()> action) {
    return leftButton(std::move(action), "返回");
}

std::vector<std::shared_ptr<ui::BarButtonItem>> BackButton::leftButton(std::function<void()> action,
                                                                      const std::string& title) {
    auto button = makeButton({0, 0, 60, 44}, std::move(action));
    button->setTitle(title);
    button->titleLabel()->setFont(ui::Font::systemFont(15));
    button->setTitleColor(ui::Color::fromWhite(125.0 / 255.0));
    button->setTitleColor(ui::Color::fromWhite(94.0 / 255.0), ui::ControlState::Highlighted);
    button->setTitleEdgeInsets({0, 4, 0, 0});
    button->setImageEdgeInsets({0, 0, 0, 10});
    // Must follow the title and font, which decide the fitted size. The extra 16 points come
    // afterwards because fitting would overwrite them: a fitted width of 50 ends as 66.
    button->sizeToFit();
    UIViewDDAddition::setWidth(*button, UIViewDDAddition::width(*button) + 16);
    return {ui::BarButtonItem::fixedSpace(TTBarButtons::kEdgeSpacerWidth), ui::BarButtonItem::withCustomView(button)};
}
