#include "app/account/KVREasyNavBar.h"

#include "platform/ui/Button.h"
#include "platform/ui/Color.h"
#include "platform/ui/Font.h"
#include "platform/ui/Image.h"
#include "platform/ui/Label.h"
#include "platform/ui/Screen.h"

KVREasyNavBar::KVREasyNavBar() : ui::View(ui::Rect(0, 0, ui::Screen::main().size().width, kHeight)) {
    const double width = ui::Screen::main().size().width;
    setBackgroundColor(ui::Color::fromRGB255(253, 253, 253));

    backBtn_ = ui::Button::create(ui::ButtonType::Custom);
    auto image = ui::Image::named("tip_back");
    const ui::Size imageSize = image ? image->size() : ui::Size{22, 22};
    backBtn_->setImage(image);
    // Three times the image, its left edge so that the image sits 20 points in, centred below the status area.
    backBtn_->setFrame({20 - imageSize.width, 0, 3 * imageSize.width, 3 * imageSize.height});
    backBtn_->setCenter({backBtn_->frame().midX(), 42});
    backBtn_->setShowsTouchWhenHighlighted(true);
    backBtn_->setAccessibilityIdentifier("backBtn");
    addSubview(backBtn_);

    tittleLable_ = ui::Label::create({(width - 200) / 2, 20, 200, 44});
    tittleLable_->setBackgroundColor(ui::Color::clear());
    tittleLable_->setFont(ui::Font::systemFont(17));
    tittleLable_->setTextColor(ui::Color::fromRGB255(56, 49, 49));
    tittleLable_->setTextAlignment(ui::TextAlignment::Center);
    tittleLable_->setAccessibilityIdentifier("tittleLable");
    addSubview(tittleLable_);

    auto line = ui::View::create({0, kHeight - 0.5, width, 0.5});
    line->setBackgroundColor(ui::Color::fromRGB255(134, 134, 134));
    addSubview(line);
}
