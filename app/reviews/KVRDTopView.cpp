#include "app/reviews/KVRDTopView.h"

#include "platform/ui/Font.h"
#include "platform/ui/Image.h"
#include "platform/ui/Screen.h"

KVRDTopView::KVRDTopView() {
    const double W = ui::Screen::main().size().width;
    setFrame({0, 0, W, kHeight});
    setBackgroundColor(ui::Color::white());
    backBtn = ui::Button::create(ui::ButtonType::Custom, {0, 0, 44, 44});
    backBtn->setImage(ui::Image::named("tip_back.png"));
    backBtn->setAccessibilityIdentifier("backBtn");
    addSubview(backBtn);
    tittleLable = ui::Label::create({60, 0, W - 120, 44});
    tittleLable->setFont(ui::Font::systemFont(17));
    tittleLable->setTextAlignment(ui::TextAlignment::Center);
    tittleLable->setAccessibilityIdentifier("tittleLable");
    addSubview(tittleLable);
    historyBtn = ui::Button::create(ui::ButtonType::Custom, {W - 80, 0, 80, 44});
    historyBtn->setTitle(std::string("历史浏览"));
    historyBtn->titleLabel()->setFont(ui::Font::systemFont(14));
    historyBtn->setTitleColor(ui::Color::fromRGB255(56, 49, 49));
    historyBtn->setAccessibilityIdentifier("historyBtn");
    addSubview(historyBtn);
    auto line = ui::View::create({0, kHeight - 0.5, W, 0.5});
    line->setBackgroundColor(ui::Color::fromRGB255(210, 210, 210));
    addSubview(line);
}

std::shared_ptr<KVRDTopView> KVRDTopView::create() { return std::make_shared<KVRDTopView>(); }
