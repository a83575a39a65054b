#pragma once

#include "platform/ui/Button.h"

// A button whose title takes the bottom 40 points of its content area.
class TTFocusButton : public ui::Button {
public:
    static constexpr double kTitleHeight = 40;

    using ui::Button::Button;
    std::string typeName() const override { return "TTFocusButton"; }

    ui::Rect titleRectForContentRect(const ui::Rect& contentRect) const override {
        return {0, contentRect.height() - kTitleHeight, contentRect.width(), kTitleHeight};
    }
};
