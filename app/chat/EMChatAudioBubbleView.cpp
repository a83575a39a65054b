/*
 * Draws a voice message as a speaker picture, a length label and an unread dot. The three subviews
 * are built once, and each setModel call refills them through the base class, which stores the
 * model and asks for a new layout. The side of the message then decides both the pictures used
 * and, in layoutSubviews, where the speaker and label stand. A tap is only routed upwards with the
 * model; the bubble itself plays nothing and shows the playing state it finds in the model.
 */
#include "app/chat/EMChatAudioBubbleView.h"

#include "app/chat/MessageModel.h"
#include "app/chat/UIResponderRouter.h"
#include "platform/ui/Image.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

namespace {

// Images that cannot be found are left out, so the result can be shorter than the list of names,
// or empty, but never holds a null frame.
std::vector<std::shared_ptr<ui::Image>> framesNamed(std::initializer_list<const char*> names) {
    std::vector<std::shared_ptr<ui::Image>> frames;
    for (const char* name : names) {
        if (auto frame = ui::Image::named(name)) frames.push_back(std::move(frame));
    }
    return frames;
}

} // namespace

EMChatAudioBubbleView::EMChatAudioBubbleView() {
    animationImageView_ = ui::ImageView::create({0, 0, kAnimationSide, kAnimationSide});
    animationImageView_->setAnimationDuration(1);
    animationImageView_->setAccessibilityIdentifier("animationImageView");
    addSubview(animationImageView_);

    timeLabel_ = ui::Label::create({0, 0, kTimeLabelSize.width, kTimeLabelSize.height});
    timeLabel_->setFont(ui::Font::boldSystemFont(14));
    timeLabel_->setTextAlignment(ui::TextAlignment::Center);
    timeLabel_->setTextColor(ui::Color::gray());
    timeLabel_->setBackgroundColor(ui::Color::clear());
    timeLabel_->setAccessibilityIdentifier("timeLabel");
    addSubview(timeLabel_);

    isReadView_ = ui::View::create({0, 0, kReadDotSide, kReadDotSide});
    // Half the side as radius turns the square into a circle: 10 points wide, radius 5.
    isReadView_->setCornerRadius(kReadDotSide / 2);
    isReadView_->setClipsToBounds(true);
    isReadView_->setBackgroundColor(ui::Color::red());
    isReadView_->setAccessibilityIdentifier("isReadView");
    addSubview(isReadView_);

    senderAnimationImages_ = framesNamed({"chat_sender_audio_playing_000", "chat_sender_audio_playing_001",
                                          "chat_sender_audio_playing_002", "chat_sender_audio_playing_003"});
    receiverAnimationImages_ = framesNamed({"chat_receiver_audio_playing000", "chat_receiver_audio_playing001",
                                            "chat_receiver_audio_playing002", "chat_receiver_audio_playing003"});
}

void EMChatAudioBubbleView::setModel(std::shared_ptr<MessageModel> model) {
    EMChatBaseBubbleView::setModel(std::move(model));
    // The parameter was moved into the base class above, so the model is read back from there. It
    // may be null, in which case the label reads "0'".
    const auto& shown = this->model();
    const long long seconds = shown ? shown->time : 0;
    timeLabel_->setText(std::to_string(seconds) + "'");
    if (isSenderBubble()) {
        // The dot marks received voices only. It must be hidden explicitly here, because an
        // earlier model may have left it showing.
        isReadView_->setHidden(true);
        animationImageView_->setImage(ui::Image::named("chat_sender_audio_playing_full"));
        animationImageView_->setAnimationImages(senderAnimationImages_);
    } else {
        isReadView_->setHidden(shown && shown->isPlayed);
        animationImageView_->setImage(ui::Image::named("chat_receiver_audio_playing_full"));
        animationImageView_->setAnimationImages(receiverAnimationImages_);
    }
    // The flag is read only at this moment. When playback starts or ends later, the animation
    // changes only through another setModel or a direct call to the start and stop methods.
    if (shown && shown->isPlaying) {
        startAudioAnimation();
    } else {
        stopAudioAnimation();
    }
}

ui::Size EMChatAudioBubbleView::sizeThatFits(ui::Size) const { return kBubbleSize; }

// Static, so it hides the base version instead of overriding it: the caller has to name this class
// to get 41 rather than the base's 30.
double EMChatAudioBubbleView::heightForBubbleWithObject(const MessageModel&) { return kBubbleSize.height; }

void EMChatAudioBubbleView::bubbleViewPressed(ui::TapGestureRecognizer&) {
    routeEventWithModel(kRouterEventAudioBubbleTapEventName);
}

void EMChatAudioBubbleView::startAudioAnimation() { animationImageView_->startAnimating(); }

void EMChatAudioBubbleView::stopAudioAnimation() { animationImageView_->stopAnimating(); }

void EMChatAudioBubbleView::layoutSubviews() {
    EMChatBaseBubbleView::layoutSubviews();
    const ui::Size size = bounds().size;
    const double animationY = (size.height - kAnimationSide) / 2;
    // In a bubble 41 high the speaker starts at (41 - 25) / 2 = 8, its centre is 20.5, and the
    // label, 15 high, starts at 13.
    const double centreY = animationY + kAnimationSide / 2;
    if (isSenderBubble()) {
        // Measured from the right edge, where the tail is. At a width of 81 this gives 81 - 5 - 25
        // - 8 = 43, so the label runs from 8 to 38 and ends 5 points before the speaker.
        const double animationX = size.width - kTailWidth - kAnimationSide - kContentMargin;
        animationImageView_->setFrame({animationX, animationY, kAnimationSide, kAnimationSide});
        timeLabel_->setFrame({animationX - 35, centreY - kTimeLabelSize.height / 2, kTimeLabelSize.width,
                              kTimeLabelSize.height});
        return;
    }
    animationImageView_->setImage(ui::Image::named("chat_receiver_audio_playing_full"));
    const double animationX = kContentMargin + kTailWidth;
    animationImageView_->setFrame({animationX, animationY, kAnimationSide, kAnimationSide});
    // The speaker starts at 8 + 5 = 13, so the label runs from 48 to 78. The dot then covers 73 to
    // 83 across and -5 to 5 down, partly outside the 81-point bubble, so it shows whole only while
    // the bubble does not clip its subviews.
    const double timeX = animationX + kAnimationSide + 10;
    timeLabel_->setFrame({timeX, centreY - kTimeLabelSize.height / 2, kTimeLabelSize.width, kTimeLabelSize.height});
    // On the bubble's top edge, above the end of the time label.
    isReadView_->setFrame({timeX + kTimeLabelSize.width - 5, -5, kReadDotSide, kReadDotSide});
}
