#pragma once

#include <memory>
#include <string>

#include "platform/ui/View.h"

namespace base {
class Timer;
}
namespace ui {
class ImageView;
class Label;
} // namespace ui

// The square shown in the middle of the chat screen while the hold-to-talk button is held: a microphone level meter
// that follows the recording and a line telling how to cancel (slide up; release to cancel once outside).
class DXRecordView : public ui::View {
public:
    static constexpr double kMeterInterval = 0.05;
    // The level above which each meter image shows, image 002 to image 019.
    static constexpr double kLevelStep = 0.05;

    explicit DXRecordView(const ui::Rect& frame);
    ~DXRecordView() override;
    std::string typeName() const override { return "DXRecordView"; }

    const std::shared_ptr<ui::ImageView>& recordAnimationView() const { return recordAnimationView_; }
    const std::shared_ptr<ui::Label>& textLabel() const { return textLabel_; }
    bool isMetering() const { return timer_ != nullptr; }

    // The phases of the hold-to-talk button.
    void recordButtonTouchDown();
    void recordButtonTouchUpInside();
    void recordButtonTouchUpOutside();
    void recordButtonDragOutside();
    void recordButtonDragInside();
    // One tick of the meter: the image for the microphone's level now.
    void setVoiceImage();
    // The meter image's name for a level from 0 to 1.
    static std::string voiceImageName(double level);

private:
    void stopMeter();
    void showCancelHint(bool armed);

    std::shared_ptr<ui::ImageView> recordAnimationView_;
    std::shared_ptr<ui::Label> textLabel_;
    std::shared_ptr<base::Timer> timer_;
};
