/*
 * Builds and fills the location bubble, with the address label as a child of the preview image, so
 * the text moves with the picture. setModel supplies picture and address, sizeThatFits derives the
 * width from that same address, and layoutSubviews fits the image into the base class's content
 * area before placing the label inside it. Measuring and drawing take their font from one helper,
 * so the computed width suits the text as shown.
 */
#include "app/chat/EMChatLocationBubbleView.h"

#include <algorithm>

#include "app/chat/MessageModel.h"
#include "app/chat/UIResponderRouter.h"
#include "platform/ui/Image.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/TextMetrics.h"

namespace {

ui::Font addressFont() { return ui::Font::systemFont(10); }

} // namespace

EMChatLocationBubbleView::EMChatLocationBubbleView() {
    locationImageView_ = ui::ImageView::create({0, 0, kMinimumImageWidth, kMinimumImageWidth});
    locationImageView_->setAccessibilityIdentifier("locationImageView");
    addSubview(locationImageView_);

    addressLabel_ = ui::Label::create();
    addressLabel_->setFont(addressFont());
    addressLabel_->setTextColor(ui::Color::white());
    addressLabel_->setNumberOfLines(0);
    addressLabel_->setBackgroundColor(ui::Color::clear());
    addressLabel_->setAccessibilityIdentifier("addressLabel");
    locationImageView_->addSubview(addressLabel_);
}

void EMChatLocationBubbleView::setModel(std::shared_ptr<MessageModel> model) {
    EMChatBaseBubbleView::setModel(std::move(model));
    auto preview = ui::Image::named("chat_location_preview");
    // The caps of 10 points keep the picture's border unscaled while the part beyond them
    // stretches to the bubble's size.
    locationImageView_->setImage(preview ? preview->stretchableImage(10, 10) : nullptr);
    addressLabel_->setText(this->model() ? this->model()->address : std::string());
}

ui::Size EMChatLocationBubbleView::sizeThatFits(ui::Size) const {
    const std::string address = model() ? model()->address : std::string();
    const double width =
        ui::TextMetrics::boundingSize(address, addressFont(), kMaxAddressSize, ui::LineBreakMode::CharWrap).width;
    // With 21 points for margins and tail, an address 40 wide gives max(40, 95) + 21 = 116, and
    // one 130 wide gives 151.
    return {std::max(width, kMinimumImageWidth) + 2 * kContentMargin + kTailWidth, kBubbleHeight};
}

double EMChatLocationBubbleView::heightForBubbleWithObject(const MessageModel&) { return kBubbleHeight; }

void EMChatLocationBubbleView::bubbleViewPressed(ui::TapGestureRecognizer&) {
    routeEventWithModel(kRouterEventLocationBubbleTapEventName);
}

void EMChatLocationBubbleView::layoutSubviews() {
    EMChatBaseBubbleView::layoutSubviews();
    locationImageView_->setFrame(contentFrame());
    const ui::Size image = locationImageView_->bounds().size;
    // In the image's coordinates, 5 points clear of its left, right and lower edges: in an image
    // 95 high the label runs from y 65 to 90.
    addressLabel_->setFrame({5, image.height - 30, image.width - 10, 25});
}
