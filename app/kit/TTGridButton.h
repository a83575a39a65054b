#pragma once

#include <memory>

#include "platform/ui/Button.h"

// A grid tile button: a 55-point image area above a 20-point caption.
class TTGridButton : public ui::Button {
public:
    static constexpr double kImageHeight = 55;
    static constexpr double kTitleHeight = 20;

    explicit TTGridButton(ui::ButtonType type = ui::ButtonType::Custom);
    // A styled tile: brownish-grey caption (black when pressed) with a white shadow, 12 points, centred.
    static std::shared_ptr<TTGridButton> buttonWithType(ui::ButtonType type);
    std::string typeName() const override { return "TTGridButton"; }

    ui::Rect imageRectForContentRect(const ui::Rect& contentRect) const override;
    ui::Rect titleRectForContentRect(const ui::Rect& contentRect) const override;
};
