/*
 * Shows a picture message scaled to fit a square of kMaxImageSide, with the bubble's margins and
 * tail added around it. The size comes from the dimensions stored in the model, not from the
 * loaded picture, so the bubble keeps its size while the picture is still being read.
 */
#include "app/chat/EMChatImageBubbleView.h"

#include <cmath>

#include "app/chat/MessageModel.h"
#include "app/chat/UIResponderRouter.h"
#include "platform/ui/Image.h"
#include "platform/ui/ImageView.h"

EMChatImageBubbleView::EMChatImageBubbleView() {
    imageView_ = ui::ImageView::create();
    imageView_->setAccessibilityIdentifier("imageView");
    addSubview(imageView_);
}

void EMChatImageBubbleView::setModel(std::shared_ptr<MessageModel> model) {
    EMChatBaseBubbleView::setModel(std::move(model));
    std::shared_ptr<ui::Image> picture;
    bool reading = false;
    if (const auto& shown = this->model()) {
        // Received messages prefer the thumbnail and fall back to the full image when there is
        // none.
        picture = shown->isSender ? shown->image : shown->thumbnailImage;
        if (!picture) picture = shown->image;
        reading = shown->picturesReading;
    }
    // A picture still being read shows nothing until it comes; only one that is not there shows as failed.
    if (!picture && !reading) picture = ui::Image::named("imageDownloadFail.png");
    imageView_->setImage(std::move(picture));
}

ui::Size EMChatImageBubbleView::bubbleSizeForPicture(ui::Size size) {
    double w = size.width, h = size.height;
    // A side of 0, or one that is no size at all, draws a square.
    if (!(std::isfinite(w) && std::isfinite(h) && w > 0 && h > 0)) w = h = kMaxImageSide;
    // The longer side becomes kMaxImageSide and the other keeps the proportion: 400 by 200 gives
    // the full width and half of it as height. Smaller pictures are enlarged in the same way, and
    // equal sides take the return below.
    if (w > h) return {kMaxImageSide + 2 * kContentMargin + kTailWidth, h * kMaxImageSide / w + 2 * kContentMargin};
    return {w * kMaxImageSide / h + 2 * kContentMargin + kTailWidth, kMaxImageSide + 2 * kContentMargin};
}

ui::Size EMChatImageBubbleView::sizeThatFits(ui::Size) const {
    return bubbleSizeForPicture(model() ? model()->size : ui::Size{});
}

double EMChatImageBubbleView::heightForBubbleWithObject(const MessageModel& model) {
    // Uses the same calculation as sizeThatFits, so the planned row height and the bubble agree.
    return bubbleSizeForPicture(model.size).height;
}

void EMChatImageBubbleView::bubbleViewPressed(ui::TapGestureRecognizer&) {
    routeEventWithModel(kRouterEventImageBubbleTapEventName);
}

void EMChatImageBubbleView::layoutSubviews() {
    EMChatBaseBubbleView::layoutSubviews();
    // contentFrame takes off exactly the margins and tail that bubbleSizeForPicture added, which
    // leaves the picture its scaled size undistorted.
    imageView_->setFrame(contentFrame());
}
