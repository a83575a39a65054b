#include "app/kit/TTDimmedPresentation.h"

#include "platform/ui/Button.h"

void TTDimmedPresentation::present(const std::shared_ptr<ui::View>& content, const std::shared_ptr<ui::View>& host,
                                   const ui::Rect& backgroundFrame, const std::function<void()>& onBackgroundTouch,
                                   const std::string& backgroundIdentifier) {
    if (!content || !host) return;
    ++*presentation_;
    if (!background_) {
        background_ = ui::Button::create(ui::ButtonType::Custom);
        background_->setBackgroundColor(ui::Color::black().withAlpha(0.5));
        background_->setAccessibilityIdentifier(backgroundIdentifier);
        background_->addAction(ui::ControlEvent::TouchDown, [onBackgroundTouch](ui::Control&) {
            if (onBackgroundTouch) onBackgroundTouch();
        });
    }
    background_->setFrame(backgroundFrame);
    background_->setAlpha(0);
    content->setAlpha(0);
    host->addSubview(background_);
    host->addSubview(content);
    auto background = background_;
    ui::View::animate(kFadeSeconds, [content, background] {
        background->setAlpha(1);
        content->setAlpha(1);
    });
}

void TTDimmedPresentation::dismiss(const std::shared_ptr<ui::View>& content, bool evenWhenCut) {
    auto background = background_;
    std::weak_ptr<ui::View> weakContent = content;
    auto presentation = presentation_;
    std::uint64_t shown = *presentation_;
    ui::View::animate(
        kFadeSeconds,
        [content, background] {
            if (content) content->setAlpha(0);
            if (background) background->setAlpha(0);
        },
        [weakContent, background, presentation, shown, evenWhenCut](bool finished) {
            if (*presentation != shown || (!finished && !evenWhenCut)) return;
            if (background) background->removeFromSuperview();
            if (auto strong = weakContent.lock()) strong->removeFromSuperview();
        });
}
