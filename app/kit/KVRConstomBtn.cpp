#include "app/kit/KVRConstomBtn.h"

#include "app/kit/UIImageColor.h"
#include "platform/ui/Label.h"

std::shared_ptr<KVRConstomBtn> KVRConstomBtn::make(ui::Size size, const std::string& title) {
    auto button = std::make_shared<KVRConstomBtn>(ui::Rect{{0, 0}, size});
    button->setImage(button->imageWithColor(ui::Color::fromRGB255(180, 149, 103), size), ui::ControlState::Selected);
    button->tittleLable = ui::Label::create(button->frame());
    button->tittleLable->setText(title);
    button->tittleLable->setTextAlignment(ui::TextAlignment::Center);
    button->addSubview(button->tittleLable);
    button->bringSubviewToFront(button->titleLabel());
    button->setShowsTouchWhenHighlighted(true);
    button->setClipsToBounds(true);
    button->setCornerRadius(2);
    button->setBorderWidth(1);
    button->setBorderColor(ui::Color::fromRGB255(233, 233, 233));
    return button;
}

std::shared_ptr<KVRConstomBtn> KVRConstomBtn::buttonWithTittle(const std::string& title) {
    auto button = make({90, 35}, title);
    button->tittleLable->setTextColor(ui::Color::fromRGB255(56, 49, 49));
    return button;
}

std::shared_ptr<KVRConstomBtn> KVRConstomBtn::buttonWithSelect(bool selected, const std::string& title) {
    auto button = make({190, 35}, title);
    button->setSelected(selected);
    if (selected) {
        button->tittleLable->setTextColor(ui::Color::white());
        button->setBorderColor(ui::Color::clear());
    } else {
        auto grey = ui::Color::fromRGB255(172, 172, 172);
        button->setBorderColor(grey);
        button->tittleLable->setTextColor(grey);
    }
    return button;
}

std::shared_ptr<ui::Image> KVRConstomBtn::imageWithColor(const ui::Color& color, ui::Size size) const {
    return UIImageColor::buttonImageFromColor(color, size);
}
