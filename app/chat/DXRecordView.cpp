/*
 * Draws a rounded translucent panel with a meter image and a hint line, and drives both from the
 * phases of a held button. Touch-down starts a repeating timer whose ticks read the recorder's
 * level from EMCDDeviceManager and swap the image. Both touch-up phases stop that timer, while the
 * drag phases change only the hint. Recording itself is neither started nor stopped here.
 */
#include "app/chat/DXRecordView.h"

#include <cstdio>

#include "app/chat/EMCDDeviceManager.h"
#include "app/kit/KVRLocalizedStrings.h"
#include "platform/base/Timer.h"
#include "platform/ui/Font.h"
#include "platform/ui/Image.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

DXRecordView::DXRecordView(const ui::Rect& frame) : ui::View(frame) {
    const double w = frame.width(), h = frame.height();
    auto background = ui::View::create({0, 0, w, h});
    background->setBackgroundColor(ui::Color::gray());
    background->setAlpha(0.6);
    background->setCornerRadius(5);
    background->setClipsToBounds(true);
    addSubview(background);

    recordAnimationView_ = ui::ImageView::create(ui::Image::named("VoiceSearchFeedback001"));
    recordAnimationView_->setFrame({10, 0, w - 20, h - 10});
    recordAnimationView_->setAccessibilityIdentifier("recordAnimationView");
    addSubview(recordAnimationView_);

    textLabel_ = ui::Label::create({5, h - 30, w - 10, 25});
    textLabel_->setTextAlignment(ui::TextAlignment::Center);
    textLabel_->setBackgroundColor(ui::Color::clear());
    textLabel_->setTextColor(ui::Color::white());
    textLabel_->setFont(ui::Font::systemFont(13));
    textLabel_->setCornerRadius(5);
    textLabel_->setClipsToBounds(true);
    textLabel_->setText(KVRLocalizedStrings::text("message.toolBar.record.upCancel"));
    textLabel_->setAccessibilityIdentifier("textLabel");
    addSubview(textLabel_);
}

DXRecordView::~DXRecordView() {
    if (timer_) timer_->invalidate();
}

void DXRecordView::showCancelHint(bool armed) {
    textLabel_->setText(KVRLocalizedStrings::text(armed ? "message.toolBar.record.loosenCancel"
                                                        : "message.toolBar.record.upCancel"));
    textLabel_->setBackgroundColor(armed ? ui::Color::red() : ui::Color::clear());
}

void DXRecordView::recordButtonTouchDown() {
    showCancelHint(false);
    // A second touch-down without a touch-up would otherwise leave the earlier repeating timer
    // running beside the new one, since timer_ holds only the latest.
    stopMeter();
    // The view owns the timer, so the callback holds the view weakly; a strong capture could keep
    // the view alive through its own timer.
    std::weak_ptr<ui::View> weak = weak_from_this();
    timer_ = base::Timer::scheduled(kMeterInterval, true, [weak](base::Timer& timer) {
        auto self = std::static_pointer_cast<DXRecordView>(weak.lock());
        if (!self) {
            timer.invalidate();
            return;
        }
        self->setVoiceImage();
    });
}

void DXRecordView::recordButtonTouchUpInside() {
    stopMeter();
}

void DXRecordView::recordButtonTouchUpOutside() {
    stopMeter();
}

void DXRecordView::recordButtonDragOutside() {
    showCancelHint(true);
}

void DXRecordView::recordButtonDragInside() {
    showCancelHint(false);
}

void DXRecordView::stopMeter() {
    if (timer_) timer_->invalidate();
    timer_.reset();
}

// Zero and below give image 001 and levels above 0.9 give 020. In between, 0.12 passes 0.05 and
// 0.10 but not 0.15, so position ends at 3 and the name is VoiceSearchFeedback004.
std::string DXRecordView::voiceImageName(double level) {
    int frame = 1;
    if (level > 0.9) {
        frame = 20;
    } else if (level > 0) {
        // The first of the thresholds 0.05, 0.10 … 0.90 that the level does not pass; image 1 + its position.
        int position = 1;
        while (position < 18 && level > position * kLevelStep + 1e-12) ++position;
        // The tiny tolerance in the loop keeps a level equal to a threshold on the lower image
        // despite rounding: 0.10 gives 003.
        frame = 1 + position;
    }
    char name[32];
    std::snprintf(name, sizeof name, "VoiceSearchFeedback%03d", frame);
    return name;
}

// Without a recorder the manager reports 0, so ticks that come before recording has begun show
// image 001.
void DXRecordView::setVoiceImage() {
    const double level = EMCDDeviceManager::sharedInstance().emPeekRecorderVoiceMeter();
    recordAnimationView_->setImage(ui::Image::named(voiceImageName(level)));
}
