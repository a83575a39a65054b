#include "app/reviews/CommentHeadView.h"

#include "app/reviews/StartLevelView.h"
#include "platform/ui/Font.h"
#include "platform/ui/Screen.h"

CommentHeadView::CommentHeadView() {
    double width = ui::Screen::main().size().width;
    setFrame({0, 0, width, kHeight});
    setBackgroundColor(ui::Color::white());

    titleLable_ = ui::Label::create({10, 0, 60, kHeight});
    titleLable_->setFont(ui::Font::systemFont(14));
    titleLable_->setTextColor(ui::Color::fromRGB255(56, 49, 49));
    titleLable_->setText("评分");
    addSubview(titleLable_);

    starView_ = StartLevelView::create();
    starView_->startLevelEnable(false);
    starView_->setStartLevelCount(5);
    auto starFrame = starView_->frame();
    starFrame.origin = {70, (kHeight - starFrame.height()) / 2};
    starView_->setFrame(starFrame);
    addSubview(starView_);

    double rateLeft = starFrame.maxX() + 10;
    rateLable_ = ui::Label::create({rateLeft, 0, std::max(0.0, width - rateLeft - 10), kHeight});
    rateLable_->setFont(ui::Font::systemFont(14));
    rateLable_->setTextColor(ui::Color::fromRGB255(221, 39, 39));
    addSubview(rateLable_);
}

std::shared_ptr<CommentHeadView> CommentHeadView::create() { return std::make_shared<CommentHeadView>(); }

void CommentHeadView::setStarRate(std::int64_t rate) {
    starView_->setStartLevelCount(rate);
    rateLable_->setText(std::to_string(rate) + "分");
}
