/*
 * Wraps the toolkit's image drawing, choosing a scale for each kind. Flat colours use scale 1,
 * since more pixels would add no detail, while rounded shapes and resized pictures use the
 * screen's scale to stay sharp: 10 points become 20 pixels on a screen of scale 2.
 */
#include "app/kit/UIImageColor.h"

#include "platform/ui/Image.h"
#include "platform/ui/Screen.h"

std::shared_ptr<ui::Image> UIImageColor::imageWithColor(const ui::Color& color) {
    return ui::Image::solid(color, {1, 1}, 1.0);
}

std::shared_ptr<ui::Image> UIImageColor::imageWithSize(ui::Size size, double borderWidth, const ui::Color& color,
                                                       const ui::Color& borderColor, double cornerRadius) {
    return ui::Image::rounded(size, color, borderWidth, borderColor, cornerRadius, ui::Screen::main().scale());
}

std::shared_ptr<ui::Image> UIImageColor::imageWithImage(const std::shared_ptr<ui::Image>& image, ui::Size size) {
    return image ? image->scaledToSize(size, ui::Screen::main().scale()) : nullptr;
}

std::shared_ptr<ui::Image> UIImageColor::buttonImageFromColor(const ui::Color& color, ui::Size size) {
    return ui::Image::solid(color, size, 1.0);
}
