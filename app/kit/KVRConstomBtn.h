#pragma once

#include <memory>
#include <string>

#include "platform/ui/Button.h"

namespace ui {
class Label;
}

// Option chips with their caption in a label of their own: brown when selected, grey-bordered otherwise.
class KVRConstomBtn : public ui::Button {
public:
    explicit KVRConstomBtn(const ui::Rect& frame) : ui::Button(ui::ButtonType::Custom, frame) {}
    std::string typeName() const override { return "KVRConstomBtn"; }

    // A 90 × 35 chip.
    static std::shared_ptr<KVRConstomBtn> buttonWithTittle(const std::string& title);
    // A 190 × 35 chip, selected or not: white text without border when selected, grey text and border otherwise.
    static std::shared_ptr<KVRConstomBtn> buttonWithSelect(bool selected, const std::string& title);
    std::shared_ptr<ui::Image> imageWithColor(const ui::Color& color, ui::Size size) const;

    std::shared_ptr<ui::Label> tittleLable;

private:
    static std::shared_ptr<KVRConstomBtn> make(ui::Size size, const std::string& title);
};
