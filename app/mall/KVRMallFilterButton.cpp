/*
 * Repaints fill and border on each selection change, since only the title colours are kept per
 * control state.
 */
#include "app/mall/KVRMallFilterButton.h"

#include "platform/ui/Color.h"

KVRMallFilterButton::KVRMallFilterButton() : ui::Button(ui::ButtonType::Custom) {
    setTitleColor(ui::Color::fromRGB255(56, 49, 49));
    setTitleColor(ui::Color::fromRGB255(255, 255, 255), ui::ControlState::Selected);
    setCornerRadius(2);
    setClipsToBounds(true);
    drawWithSelect(false);
}

void KVRMallFilterButton::setSelected(bool selected) {
    ui::Button::setSelected(selected);
    drawWithSelect(selected);
}

void KVRMallFilterButton::drawWithSelect(bool selected) {
    // The border stays 1 wide in both states; when selected it takes the fill's gold and blends
    // in, so only the unselected button shows an outline.
    setBorderWidth(1);
    if (selected) {
        setBackgroundColor(ui::Color::fromRGB255(180, 148, 103));
        setBorderColor(ui::Color::fromRGB255(180, 148, 103));
    } else {
        setBackgroundColor(ui::Color::fromRGB255(255, 255, 255));
        setBorderColor(ui::Color::fromRGB255(134, 134, 134));
    }
}
