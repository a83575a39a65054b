#pragma once

#include <memory>

#include "platform/ui/Color.h"
#include "platform/ui/Geometry.h"

namespace ui {
class Image;
}

// Images drawn from colours, and stretched copies.
struct UIImageColor {
    // 1 × 1 point at scale 1.
    static std::shared_ptr<ui::Image> imageWithColor(const ui::Color& color);
    // A rounded, bordered rectangle on a transparent image at the screen's scale.
    static std::shared_ptr<ui::Image> imageWithSize(ui::Size size, double borderWidth, const ui::Color& color,
                                                    const ui::Color& borderColor, double cornerRadius);
    // Stretched to the size (aspect not kept) at the screen's scale; nothing for no image.
    static std::shared_ptr<ui::Image> imageWithImage(const std::shared_ptr<ui::Image>& image, ui::Size size);
    // A solid image of the size at scale 1.
    static std::shared_ptr<ui::Image> buttonImageFromColor(const ui::Color& color, ui::Size size);
};
