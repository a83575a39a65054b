/*
 * Shows a movie's first frame and length, with a button that dismisses the screen. The file is
 * read in the background and the outcome is stored on the main thread. Views and outcome can be
 * ready in either order, so both paths call showPrepared(), which acts once both exist.
 */
#include "platform/media/MoviePlayerViewController.h"

#include <cmath>
#include <cstdio>

#include "platform/base/Dispatch.h"
#include "platform/ui/Button.h"
#include "platform/ui/Font.h"
#include "platform/ui/Image.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

namespace media {

MoviePlayerViewController::MoviePlayerViewController(std::filesystem::path file) : file_(std::move(file)) {}

std::shared_ptr<MoviePlayerViewController> MoviePlayerViewController::create(std::filesystem::path file) {
    return std::make_shared<MoviePlayerViewController>(std::move(file));
}

void MoviePlayerViewController::prepareToPlay() {
    if (prepared_ || preparing_) return;
    preparing_ = true;
    // The task holds a weak reference and its own copy of the path, so it neither keeps the
    // controller alive nor touches it off the main thread. A controller freed meanwhile just loses
    // the outcome.
    std::weak_ptr<ui::ViewController> weak = weak_from_this();
    base::dispatch::background([weak, file = file_] {
        auto info = MovieFile::probe(file);
        std::shared_ptr<ui::Image> frame = info ? MovieFile::firstFrame(file) : nullptr;
        if (frame) frame->bitmap().prepareForDrawing(); // still in this thread's hands alone
        base::dispatch::onMain([weak, info, frame = std::move(frame)] {
            const auto self = std::static_pointer_cast<MoviePlayerViewController>(weak.lock());
            if (!self) return;
            self->preparing_ = false;
            // Set after a failed read too, so an unreadable file is not tried again; an empty
            // info_ then marks the failure.
            self->prepared_ = true;
            self->info_ = info;
            self->frame_ = frame;
            self->showPrepared();
        });
    });
}

void MoviePlayerViewController::showPrepared() {
    // Returns early when preparation ends before the view has loaded; viewDidLoad() calls again
    // once the views exist.
    if (!durationLabel_ || !frameView_ || !prepared_) return;
    frameView_->setImage(frame_);
    if (info_) {
        durationLabel_->setText(durationText(info_->duration));
        durationLabel_->setAccessibilityIdentifier("durationLabel");
    } else {
        durationLabel_->setText(kFailureText);
        durationLabel_->setAccessibilityIdentifier("failureLabel");
    }
}

std::string MoviePlayerViewController::durationText(double seconds) {
    // NaN, infinite, zero and negative lengths give 0:00. Rounding comes before the split, so 59.6
    // becomes 60 and reads 1:00, while 3725.4 becomes 3725 and reads 1:02:05.
    const long long total = std::isfinite(seconds) && seconds > 0 ? std::llround(seconds) : 0;
    char text[32];
    if (total >= 3600) {
        std::snprintf(text, sizeof text, "%lld:%02lld:%02lld", total / 3600, total / 60 % 60, total % 60);
    } else {
        std::snprintf(text, sizeof text, "%lld:%02lld", total / 60, total % 60);
    }
    return text;
}

void MoviePlayerViewController::viewDidLoad() {
    ui::ViewController::viewDidLoad();
    prepareToPlay();
    auto root = view();
    root->setBackgroundColor(ui::Color::black());

    frameView_ = ui::ImageView::create(root->bounds());
    frameView_->setContentMode(ui::ContentMode::ScaleAspectFit);
    frameView_->setAccessibilityIdentifier("frameView");
    root->addSubview(frameView_);

    durationLabel_ = ui::Label::create();
    durationLabel_->setTextColor(ui::Color::white());
    durationLabel_->setFont(ui::Font::systemFont(15));
    durationLabel_->setTextAlignment(ui::TextAlignment::Center);
    root->addSubview(durationLabel_);
    showPrepared();

    doneButton_ = ui::Button::create(ui::ButtonType::Custom);
    doneButton_->setTitle(std::string(kDoneTitle));
    doneButton_->setTitleColor(ui::Color::white());
    doneButton_->setAccessibilityIdentifier("doneButton");
    // The controller holds the button and the button holds this action, so a strong reference here
    // would form a cycle that keeps both alive.
    std::weak_ptr<ui::ViewController> weak = weak_from_this();
    doneButton_->addAction(ui::ControlEvent::TouchUpInside, [weak](ui::Control&) {
        if (auto self = weak.lock()) self->dismissViewController(true);
    });
    root->addSubview(doneButton_);
}

void MoviePlayerViewController::viewDidLayoutSubviews() {
    ui::ViewController::viewDidLayoutSubviews();
    const ui::Rect bounds = view()->bounds();
    // The null checks let a layout pass go through before viewDidLoad() has made the views. In
    // bounds 800 high, the label spans 740 to 764.
    if (frameView_) frameView_->setFrame(bounds);
    if (doneButton_) doneButton_->setFrame({8, 24, 60, 36});
    if (durationLabel_) durationLabel_->setFrame({0, bounds.height() - 60, bounds.width(), 24});
}

} // namespace media
