/*
 * Builds an image button with an unread dot and keeps the dot in step with a notification.
 * create() makes the views and subscribes; from then on each notification runs
 * refreshMessageState(), which asks the registered source and either hides the dot or starts a
 * chain of timed fades. The source and the message-centre opener are shared by all buttons, so
 * registering a new one also affects buttons that already exist.
 */
#include "app/kit/KVRMessageButton.h"

#include "platform/ui/Image.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Storyboard.h"
#include "platform/ui/ViewController.h"

namespace {

// Held in a function-local static so that it exists by the time it is first used, even if
// registration runs during static initialisation.
KVRMessageButton::UnreadSource& messageButtonUnreadSource() {
    static KVRMessageButton::UnreadSource source;
    return source;
}

KVRMessageButton::MessageCentreOpener& messageButtonCentreOpener() {
    static KVRMessageButton::MessageCentreOpener opener;
    return opener;
}

} // namespace

KVRMessageButton::KVRMessageButton() : ui::Button(ui::ButtonType::Custom, {0, 0, kSize, kSize}) {}

std::shared_ptr<KVRMessageButton> KVRMessageButton::create() {
    auto button = std::make_shared<KVRMessageButton>();
    auto image = ui::Image::named(kImageName);
    button->setImage(image);
    // Puts the dot flush with the image's right edge: an image 22 wide gives x = 15 for the 7-wide
    // dot.
    const double imageWidth = image ? image->size().width : 0;
    button->hotView_ = ui::View::create({imageWidth - kDotSize, 0, kDotSize, kDotSize});
    button->hotView_->setCornerRadius(3);
    button->hotView_->setBackgroundColor(ui::Color::fromRGB255(180, 149, 103));
    // Transparent rather than removed, since blink() works by animating the alpha.
    button->hotView_->setAlpha(0);
    button->hotView_->setUserInteractionEnabled(false);
    // Scripts and tests find the unread mark by this name while it shows.
    button->hotView_->setAccessibilityIdentifier("unreadDot");
    if (button->imageView()) {
        // With clipping on, a dot reaching past the image view's bounds would be cut off.
        button->imageView()->setClipsToBounds(false);
        button->imageView()->addSubview(button->hotView_);
    }
    button->setAccessibilityIdentifier("messageButton");
    // Has to follow make_shared: weak_from_this() is still empty inside the constructor.
    button->startObserving();
    return button;
}

void KVRMessageButton::startObserving() {
    // The button owns the observation, so a strong pointer in the handler could keep the button
    // alive through its own subscription.
    std::weak_ptr<ui::View> weakSelf = weak_from_this();
    observation_ = base::NotificationCenter::defaultCenter().addObserver(
        kMessageStateNotification, nullptr, [weakSelf](const base::Notification&) {
            if (auto self = std::static_pointer_cast<KVRMessageButton>(weakSelf.lock())) self->refreshMessageState();
        });
}

// The counter moves before the unread check, so the later steps of a running blink stop even when
// the dot is to be hidden; otherwise they would light it again.
void KVRMessageButton::refreshMessageState() {
    // A newer notification supersedes a blink still running.
    const unsigned generation = ++blinkGeneration_;
    if (!hotView_) return;
    if (!hasUnreadMessage()) {
        hotView_->setAlpha(0);
        return;
    }
    blink(0, generation);
}

// Fade in, fade out, fade in: one second each, ending lit.
void KVRMessageButton::blink(int step, unsigned generation) {
    // Steps 0, 1 and 2 aim at alpha 1, 0 and 1; step 3 ends the chain. An outdated generation ends
    // it sooner.
    if (step > 2 || generation != blinkGeneration_) return;
    std::weak_ptr<ui::View> weakSelf = weak_from_this();
    auto dot = hotView_;
    const double target = step == 1 ? 0.0 : 1.0;
    // The animation holds the dot itself but only a weak pointer to the button, so a button that
    // goes away simply ends the chain.
    ui::View::animate(kBlinkStepSeconds, [dot, target] { dot->setAlpha(target); },
                      [weakSelf, step, generation](bool) {
                          if (auto self = std::static_pointer_cast<KVRMessageButton>(weakSelf.lock())) {
                              self->blink(step + 1, generation);
                          }
                      });
}

void KVRMessageButton::setUnreadSource(UnreadSource source) { messageButtonUnreadSource() = std::move(source); }

bool KVRMessageButton::hasUnreadMessage() {
    const auto& source = messageButtonUnreadSource();
    return source ? source() : false;
}

void KVRMessageButton::setMessageCentreOpener(MessageCentreOpener opener) {
    messageButtonCentreOpener() = std::move(opener);
}

void KVRMessageButton::openMessageCentre(const std::shared_ptr<ui::ViewController>& from) {
    if (!from) return;
    // A registered opener takes over completely; the storyboard route below is not tried after it.
    if (const auto& opener = messageButtonCentreOpener()) {
        opener(from);
        return;
    }
    auto navigation = from->navigationController();
    auto storyboard = ui::Storyboard::named("Message");
    auto centre = storyboard ? storyboard->instantiate("MessageCenterViewController") : nullptr;
    if (!navigation || !centre) return;
    centre->setHidesBottomBarWhenPushed(true);
    navigation->pushViewController(centre, true);
}
