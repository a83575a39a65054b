/*
 * Paints a button gold or white as its selection changes. The title colour follows the control
 * state by itself, while the background has to be set again on each change, which is why
 * `setSelected` is overridden.
 */
#include "app/mall/KVRMallCollectionButton.h"

#include "platform/ui/Color.h"

KVRMallCollectionButton::KVRMallCollectionButton() : ui::Button(ui::ButtonType::Custom) {
    setTitleColor(ui::Color::fromRGB255(56, 49, 49));
    setTitleColor(ui::Color::fromRGB255(255, 255, 255), ui::ControlState::Selected);
    setCornerRadius(2);
    setClipsToBounds(true);
    drawWithSelect(false);
}

void KVRMallCollectionButton::setSelected(bool selected) {
    ui::Button::setSelected(selected);
    drawWithSelect(selected);
}

void KVRMallCollectionButton::drawWithSelect(bool selected) {
    setBackgroundColor(selected ? ui::Color::fromRGB255(180, 148, 103) : ui::Color::fromRGB255(255, 255, 255));
}
