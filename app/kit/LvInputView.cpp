#include "app/kit/LvInputView.h"

#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/Nib.h"
#include "platform/ui/Screen.h"

std::shared_ptr<LvInputView> LvInputView::creatInputView() {
    auto objects = ui::Nib::load(kNibName);
    return objects.empty() ? nullptr : std::dynamic_pointer_cast<LvInputView>(objects.back());
}

std::shared_ptr<LvInputView> LvInputView::makeFromNib() {
    constexpr double kHeight = 44;
    constexpr double kButtonWidth = 60;
    double width = ui::Screen::main().size().width;
    auto bar = std::make_shared<LvInputView>(ui::Rect{0, 0, width, kHeight});
    bar->setBackgroundColor(ui::Color::fromRGB255(245, 245, 245));

    auto cancel = ui::Button::create(ui::ButtonType::Custom, {0, 0, kButtonWidth, kHeight});
    cancel->setTitle(std::string("取消"));
    cancel->setTitleColor(ui::Color::darkGray());
    auto complete = ui::Button::create(ui::ButtonType::Custom, {width - kButtonWidth, 0, kButtonWidth, kHeight});
    complete->setTitle(std::string("完成"));
    complete->setTitleColor(ui::Color::fromRGB255(221, 39, 39));
    auto title = ui::Label::create({kButtonWidth, 0, width - 2 * kButtonWidth, kHeight});
    title->setTextAlignment(ui::TextAlignment::Center);
    title->setFont(ui::Font::systemFont(15));

    bar->addSubview(cancel);
    bar->addSubview(title);
    bar->addSubview(complete);
    bar->cancelBtn = cancel;
    bar->completeBtn = complete;
    bar->titlelabel = title;
    return bar;
}
