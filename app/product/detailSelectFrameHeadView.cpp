/*
 * Creates a caption and a line on first use and afterwards only updates them, so one header can
 * serve different sections in turn.
 */
#include "app/product/detailSelectFrameHeadView.h"

#include "platform/ui/Screen.h"

void detailSelectFrameHeadView::setTittle(const std::string& title) {
    if (!tittleLable_) {
        const double W = ui::Screen::main().size().width;
        tittleLable_ = ui::Label::create({0, 0, W - 65, 30});
        tittleLable_->setFont(ui::Font::systemFont(14));
        tittleLable_->setTextColor(ui::Color::fromRGB255(56, 49, 49));
        addSubview(tittleLable_);
        topLine_ = ui::View::create({0, 0, W - 45, 0.5});
        topLine_->setBackgroundColor(ui::Color::fromRGB255(134, 134, 134));
        addSubview(topLine_);
    }
    tittleLable_->setText(title);
    // Decided on every call, so a reused header loses or regains the line along with its caption.
    topLine_->setHidden(title != "尺寸");
}
