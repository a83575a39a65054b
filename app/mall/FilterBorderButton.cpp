#include "app/mall/FilterBorderButton.h"

#include "app/kit/UIColorHelp.h"
#include "platform/ui/Font.h"

FilterBorderButton::FilterBorderButton() : ui::Button(ui::ButtonType::Custom) {
    setTitleColor(UIColorHelp::colorFromHexString(kNormalTitleColor));
    setTitleColor(UIColorHelp::colorFromHexString(kSelectedColor), ui::ControlState::Selected);
    setTitleColor(UIColorHelp::colorFromHexString(kSelectedColor), ui::ControlState::Highlighted);
    setBorderWidth(1);
    setBorderColor(UIColorHelp::colorFromHexString(kBorderColor));
    setCornerRadius(2);
    setClipsToBounds(true);
    titleLabel()->setFont(ui::Font::systemFont(13));
    setBackgroundColor(ui::Color::clear());
}

std::shared_ptr<FilterBorderButton> FilterBorderButton::create(const std::string& title, const std::string& name) {
    auto button = std::make_shared<FilterBorderButton>();
    button->setTitle(title);
    button->setAccessibilityIdentifier(name);
    return button;
}

void FilterBorderButton::p_setSelected(bool selected) {
    setSelected(selected);
    setBorderColor(UIColorHelp::colorFromHexString(selected ? kSelectedColor : kBorderColor));
}
