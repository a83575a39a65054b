#include "app/kit/TTGridButton.h"

TTGridButton::TTGridButton(ui::ButtonType type) : ui::Button(type) {}

std::shared_ptr<TTGridButton> TTGridButton::buttonWithType(ui::ButtonType type) {
    auto button = std::make_shared<TTGridButton>(type);
    button->setTitleColor(ui::Color::fromRGB255(115, 109, 100));
    button->setTitleColor(ui::Color::black(), ui::ControlState::Highlighted);
    button->setTitleShadowColor(ui::Color::white());
    button->titleLabel()->setTextShadowOffset({0, 1});
    button->titleLabel()->setFont(ui::Font::systemFont(12));
    button->titleLabel()->setTextAlignment(ui::TextAlignment::Center);
    button->titleLabel()->setLineBreakMode(ui::LineBreakMode::TruncateMiddle);
    return button;
}

ui::Rect TTGridButton::imageRectForContentRect(const ui::Rect& contentRect) const {
    return {contentRect.x(), contentRect.y(), contentRect.width(), kImageHeight};
}

ui::Rect TTGridButton::titleRectForContentRect(const ui::Rect& contentRect) const {
    return {contentRect.x(), kImageHeight, contentRect.width(), kTitleHeight};
}
