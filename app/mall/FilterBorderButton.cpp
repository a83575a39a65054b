/*
 * Sets up a filter option button with a thin rounded border and keeps that border in step with its
 * selection. Title colours are registered per control state, while the border has a single colour
 * that p_setSelected replaces.
 */
#include "app/mall/FilterBorderButton.h"

#include "app/kit/UIColorHelp.h"
#include "app/kit/UIViewLayer.h"
#include "platform/ui/Font.h"

FilterBorderButton::FilterBorderButton() : ui::Button(ui::ButtonType::Custom) {
    setTitleColor(UIColorHelp::colorFromHexString(kNormalTitleColor));
    setTitleColor(UIColorHelp::colorFromHexString(kSelectedColor), ui::ControlState::Selected);
    // A pressed button already shows the selected title colour; its border changes only in
    // p_setSelected.
    setTitleColor(UIColorHelp::colorFromHexString(kSelectedColor), ui::ControlState::Highlighted);
    UIViewLayer::setBorderWidth(*this, 1);
    UIViewLayer::setBorderColor(*this, UIColorHelp::colorFromHexString(kBorderColor));
    UIViewLayer::setCornerRadius(*this, 2);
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
    // Calling setSelected alone would change the title and leave the border in its former colour.
    UIViewLayer::setBorderColor(*this, UIColorHelp::colorFromHexString(selected ? kSelectedColor : kBorderColor));
}
