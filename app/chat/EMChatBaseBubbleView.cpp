/*
 * Holds what the message bubbles share: the model, a stretched background chosen by the sender's
 * side, and one tap recogniser. The constructor builds the background and the recogniser, which is
 * attached once the bubble enters a superview. A tap goes to the virtual bubbleViewPressed, so a
 * subclass changes the event raised, or raises none, by overriding that method alone.
 */
#include "app/chat/EMChatBaseBubbleView.h"

#include "app/chat/MessageModel.h"
#include "app/chat/UIResponderRouter.h"
#include "platform/ui/Image.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/TapGestureRecognizer.h"

EMChatBaseBubbleView::EMChatBaseBubbleView(const ui::Rect& frame) : ui::View(frame) {
    setBackgroundColor(ui::Color::clear());
    setOpaque(false);
    backImageView_ = ui::ImageView::create(bounds());
    backImageView_->setUserInteractionEnabled(true);
    backImageView_->setAccessibilityIdentifier("backImageView");
    addSubview(backImageView_);
    tapRecognizer_ = std::make_shared<ui::TapGestureRecognizer>([](ui::GestureRecognizer& recognizer) {
        // Held while it handles the tap, whatever the chat screen does to its rows meanwhile.
        if (auto bubble = std::dynamic_pointer_cast<EMChatBaseBubbleView>(recognizer.view())) {
            bubble->bubbleViewPressed(static_cast<ui::TapGestureRecognizer&>(recognizer));
        }
    });
}

void EMChatBaseBubbleView::didMoveToSuperview() {
    ui::View::didMoveToSuperview();
    // A recogniser is attached to a view that is already owned, so not from the constructor.
    if (!tapRecognizer_->view()) addGestureRecognizer(tapRecognizer_);
}

void EMChatBaseBubbleView::setModel(std::shared_ptr<MessageModel> model) {
    // Stored before anything else, since isSenderBubble reads it to choose the background below.
    model_ = std::move(model);
    // Corners and tail stay whole; the bubble stretches between them.
    std::shared_ptr<ui::Image> background =
        isSenderBubble() ? ui::Image::named("chat_sender_bg") : ui::Image::named("chat_receiver_bg");
    if (background) background = isSenderBubble() ? background->stretchableImage(5, 35) : background->stretchableImage(35, 35);
    backImageView_->setImage(std::move(background));
    // The side may have changed with the model, and subclasses place their content by it.
    setNeedsLayout();
}

ui::Size EMChatBaseBubbleView::sizeThatFits(ui::Size) const { return bounds().size; }

// Not virtual: a subclass declares its own version, and this 30 is used only when the base class
// is named.
double EMChatBaseBubbleView::heightForBubbleWithObject(const MessageModel&) { return 30; }

void EMChatBaseBubbleView::bubbleViewPressed(ui::TapGestureRecognizer&) {
    routeEventWithModel(kRouterEventChatCellBubbleTapEventName);
}

ui::Rect EMChatBaseBubbleView::contentFrame() const {
    const ui::Size size = bounds().size;
    // A bubble of 81 by 41 gives a content area of 60 by 25, starting at x = 8 for own messages
    // and at 13 for received ones. Nothing is clamped, so a bubble narrower than 21 points yields
    // a negative width.
    const double left = isSenderBubble() ? kContentMargin : kContentMargin + kTailWidth;
    return {left, kContentMargin, size.width - 2 * kContentMargin - kTailWidth, size.height - 2 * kContentMargin};
}

void EMChatBaseBubbleView::layoutSubviews() { backImageView_->setFrame(bounds()); }

void EMChatBaseBubbleView::routeEventWithModel(const char* eventName) {
    routerEventWithName(*this, eventName, {{kRouterUserInfoMessageKey, model_}});
}

// A bubble without a model counts as received.
bool EMChatBaseBubbleView::isSenderBubble() const { return model_ && model_->isSender; }
