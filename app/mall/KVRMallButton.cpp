/*
 * Keeps a button's fill and border in step with its selected state. Title colours are stored per
 * control state, but background and border are single values, so the constructor and `setSelected`
 * both repaint them through `drawWithSelect`.
 */
#include "app/mall/KVRMallButton.h"

#include "platform/ui/Color.h"

KVRMallButton::KVRMallButton() : ui::Button(ui::ButtonType::Custom) {
    setCornerRadius(2);
    setClipsToBounds(true);
    drawWithSelect(isSelected());
}

void KVRMallButton::setSelected(bool selected) {
    ui::Button::setSelected(selected);
    drawWithSelect(selected);
}

void KVRMallButton::drawWithSelect(bool selected) {
    setTitleColor(ui::Color::fromRGB255(56, 49, 49));
    setTitleColor(ui::Color::fromRGB255(180, 148, 103), ui::ControlState::Selected);
    if (selected) {
        setBackgroundColor(ui::Color::fromRGB255(255, 255, 255));
        setBorderWidth(1);
        setBorderColor(ui::Color::fromRGB255(180, 148, 103));
    } else {
        setBackgroundColor(ui::Color::fromRGB255(238, 238, 238));
        // Width 0 hides the border, whatever its colour.
        setBorderWidth(0);
        setBorderColor(ui::Color::fromRGB255(134, 134, 134));
    }
}
