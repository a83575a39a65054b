#pragma once

#include "platform/ui/Button.h"

// A button whose image and title sit in rectangles the owner sets, whatever the content rectangle.
class TTButton : public ui::Button {
public:
    using ui::Button::Button;
    std::string typeName() const override { return "TTButton"; }

    ui::Rect iconRect;
    ui::Rect titleRect;

    ui::Rect imageRectForContentRect(const ui::Rect&) const override { return iconRect; }
    ui::Rect titleRectForContentRect(const ui::Rect&) const override { return titleRect; }
};
