/*
 * Provides a bordered filter button whose title, optional picture and border show whether it is
 * selected. Title and picture are registered per control state, so setSelected switches them; the
 * border colour is not, so p_setSelected sets it separately.
 */
#include "app/mall/FilterButton.h"

#include "app/kit/UIColorHelp.h"
#include "platform/ui/Font.h"
#include "platform/ui/Image.h"

FilterButton::FilterButton() : ui::Button(ui::ButtonType::Custom) {
    setTitleColor(UIColorHelp::colorFromHexString(kNormalTitleColor));
    setTitleColor(UIColorHelp::colorFromHexString(kSelectedColor), ui::ControlState::Selected);
    setBorderWidth(1);
    setBorderColor(UIColorHelp::colorFromHexString(kBorderColor));
    setCornerRadius(2);
    setClipsToBounds(true);
    titleLabel()->setFont(ui::Font::systemFont(14));
    setBackgroundColor(ui::Color::clear());
}

std::shared_ptr<FilterButton> FilterButton::p_buttonWithTitle(const std::string& title) {
    auto button = std::make_shared<FilterButton>();
    button->setTitle(title);
    return button;
}

void FilterButton::p_setImageForNormalNamed(const std::string& normalName, const std::string& selectedName) {
    setImage(ui::Image::named(normalName));
    // Registered for the selected state, so p_setSelected needs no picture handling of its own.
    setImage(ui::Image::named(selectedName), ui::ControlState::Selected);
    setImageEdgeInsets({0, -10, 0, 0});
}

void FilterButton::p_setSelected(bool selected) {
    setSelected(selected);
    // Deselecting goes through here too, which brings back the normal border colour.
    setBorderColor(UIColorHelp::colorFromHexString(selected ? kSelectedColor : kBorderColor));
}
