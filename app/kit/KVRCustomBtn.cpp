#include "app/kit/KVRCustomBtn.h"

#include "app/kit/UIViewDDAddition.h"
#include "platform/ui/TextMetrics.h"

namespace {

ui::Color tagRed() { return ui::Color::fromRGB255(221, 39, 39); }

} // namespace

void KVRCustomBtn::setImage(std::shared_ptr<ui::Image> image, const std::string& title, ui::ControlState state) {
    double titleWidth = ui::TextMetrics::width(title, ui::Font::systemFont(kCaptionFontSize));
    double imageWidth = image ? image->size().width : 0;
    imageView()->setContentMode(ui::ContentMode::Center);
    setImageEdgeInsets({-8, 0, 0, -titleWidth});
    ui::Button::setImage(std::move(image), state);
    titleLabel()->setContentMode(ui::ContentMode::Center);
    titleLabel()->setBackgroundColor(ui::Color::clear());
    titleLabel()->setFont(ui::Font::systemFont(kCaptionFontSize));
    titleLabel()->setTextColor(ui::Color::red());
    setTitleColor(ui::Color::black(), state);
    setTitleEdgeInsets({30, -imageWidth, 0, 0});
    setTitle(title, state);
}

void KVRCustomBtn::setHorizontalImage(std::shared_ptr<ui::Image> image, const std::string& title,
                                      ui::ControlState state, float fontSize) {
    imageView()->setContentMode(ui::ContentMode::Center);
    setImageEdgeInsets({0, 0, 0, 0});
    ui::Button::setImage(std::move(image), state);
    titleLabel()->setContentMode(ui::ContentMode::Center);
    titleLabel()->setBackgroundColor(ui::Color::clear());
    titleLabel()->setFont(ui::Font::systemFont(fontSize));
    setTitleColor(ui::Color::black(), state);
    setTitleEdgeInsets({0, 3, 0, 0});
    setTitle(title, state);
}

void KVRCustomBtn::setHorizontalLeftImage(std::shared_ptr<ui::Image> image, const std::string& title,
                                          ui::ControlState state, float fontSize) {
    setHorizontalImage(std::move(image), title, state, fontSize);
}

void KVRCustomBtn::applyTagLook(ui::Size size, float fontSize) {
    UIViewDDAddition::setSize(*this, size);
    setShowsTouchWhenHighlighted(true);
    setClipsToBounds(true);
    setCornerRadius(2);
    titleLabel()->setFont(ui::Font::systemFont(fontSize));
}

void KVRCustomBtn::setCharactersWithTitle(const std::string& title, ui::ControlState state, float fontSize,
                                          ui::Size size) {
    applyTagLook(size, fontSize);
    setBorderWidth(1);
    setBorderColor(tagRed());
    setBackgroundColor(ui::Color::white());
    setTitleColor(tagRed(), state);
    setTitle(title, state);
}

void KVRCustomBtn::setCharactersSelectWithTitle(const std::string& title, ui::ControlState state, float fontSize,
                                                ui::Size size) {
    applyTagLook(size, fontSize);
    setBorderWidth(0);
    setBackgroundColor(tagRed());
    setTitleColor(ui::Color::white(), state);
    setTitle(title, state);
}
