#pragma once

#include <memory>
#include <string>

#include "platform/ui/Button.h"

// Buttons in the app's recurring looks: icon above caption, icon beside caption, and outlined or filled red tags.
// Each call sets the image and/or title for one state and leaves the other states alone.
class KVRCustomBtn : public ui::Button {
public:
    static constexpr double kCaptionFontSize = 12;

    explicit KVRCustomBtn(const ui::Rect& frame = {}) : ui::Button(ui::ButtonType::Custom, frame) {}
    std::string typeName() const override { return "KVRCustomBtn"; }

    // Icon above a 12-point caption.
    void setImage(std::shared_ptr<ui::Image> image, const std::string& title, ui::ControlState state);
    // Icon beside the caption in the given font size.
    void setHorizontalImage(std::shared_ptr<ui::Image> image, const std::string& title, ui::ControlState state,
                            float fontSize);
    void setHorizontalLeftImage(std::shared_ptr<ui::Image> image, const std::string& title, ui::ControlState state,
                                float fontSize);
    // Red-outlined tag of the size.
    void setCharactersWithTitle(const std::string& title, ui::ControlState state, float fontSize, ui::Size size);
    // Red-filled tag of the size.
    void setCharactersSelectWithTitle(const std::string& title, ui::ControlState state, float fontSize, ui::Size size);

    using ui::Button::setImage;

private:
    void applyTagLook(ui::Size size, float fontSize);
};
