/*
 * Styles the button once in the constructor, so a tab made directly and one made by
 * p_buttonWithTitle differ only in their title.
 */
#include "app/mall/PriceButton.h"

#include "app/kit/UIColorHelp.h"
#include "platform/ui/Font.h"

PriceButton::PriceButton() : ui::Button(ui::ButtonType::Custom) {
    setFrame({140, 0, 50, 40});
    setTitleColor(UIColorHelp::colorFromHexString("#868686"));
    // Both states share one colour, so the title does not change colour when a pressed tab becomes
    // selected.
    setTitleColor(UIColorHelp::colorFromHexString("#fd6262"), ui::ControlState::Highlighted);
    setTitleColor(UIColorHelp::colorFromHexString("#fd6262"), ui::ControlState::Selected);
    titleLabel()->setFont(ui::Font::systemFont(14));
    setBackgroundColor(ui::Color::clear());
}

std::shared_ptr<PriceButton> PriceButton::p_buttonWithTitle(const std::string& title) {
    auto button = std::make_shared<PriceButton>();
    button->setTitle(title);
    return button;
}
