/*
 * Completes the message row with the bubble for the message's kind and, for own messages, a status
 * area holding a retry button, a spinner and a read label. Setup creates these views once;
 * setMessageModel then passes the model to the bubble and sizes it, and layoutSubviews places
 * bubble and status area from the head image outwards. Row heights are computed from the model
 * alone, through a switch parallel to the one that makes the bubble, so a new message kind needs a
 * case in both and in the base class's reuse identifier.
 */
#include "app/chat/EMChatViewCell.h"

#include <algorithm>
#include <cmath>

#include "app/chat/ChatCard.h"
#include "app/chat/EMChatAudioBubbleView.h"
#include "app/chat/EMChatCustomBubbleView.h"
#include "app/chat/EMChatCustomOderBubbleView.h"
#include "app/chat/EMChatCustomTxtOrderBubbleView.h"
#include "app/chat/EMChatImageBubbleView.h"
#include "app/chat/EMChatLocationBubbleView.h"
#include "app/chat/EMChatTextBubbleView.h"
#include "app/chat/EMChatVideoBubbleView.h"
#include "app/chat/MessageModel.h"
#include "app/chat/UIResponderRouter.h"
#include "app/kit/KVRLocalizedStrings.h"
#include "platform/ui/ActivityIndicatorView.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

namespace {

// nullptr means the model has no message behind it; the callers below then treat it as plain text.
const base::Json* extOf(const MessageModel& model) { return model.message ? &model.message->ext() : nullptr; }

} // namespace

EMChatViewCell::EMChatViewCell(const std::shared_ptr<MessageModel>& model, std::string reuseIdentifier)
    : EMChatViewBaseCell(model, std::move(reuseIdentifier)) {
    headImageView()->setCornerRadius(3);
    // Clipping makes the picture itself follow the rounded corners.
    headImageView()->setClipsToBounds(true);
}

std::shared_ptr<EMChatViewCell> EMChatViewCell::create(const std::shared_ptr<MessageModel>& model,
                                                       std::string reuseIdentifier) {
    // Repeats the base class's create because that one constructs a base cell; setup again waits
    // until the object is complete.
    auto cell = std::make_shared<EMChatViewCell>(model, std::move(reuseIdentifier));
    cell->setupSubviewsForMessageModel(model);
    return cell;
}

void EMChatViewCell::setupSubviewsForMessageModel(const std::shared_ptr<MessageModel>& model) {
    EMChatViewBaseCell::setupSubviewsForMessageModel(model);
    // Received messages get no status views, so these pointers stay null and layoutSubviews must
    // return before using them.
    if (model && model->isSender) {
        activityView_ = ui::View::create({0, 0, kStatusSide, kStatusSide});
        activityView_->setHidden(true);
        activityView_->setBackgroundColor(ui::Color::clear());
        activityView_->setOpaque(false);
        activityView_->setAccessibilityIdentifier("activityView");

        retryButton_ = ui::Button::create(ui::ButtonType::System, {0, 0, kStatusSide, kStatusSide});
        retryButton_->setBackgroundImage(ui::Image::named("messageSendFail.png"));
        retryButton_->setAccessibilityIdentifier("retryButton");
        // Climbs to the cell as the head image's tap does: the button lies in activityView_, which
        // lies in the content view, so several steps are needed.
        retryButton_->addAction(ui::ControlEvent::TouchUpInside, [](ui::Control& button) {
            for (auto view = button.superview(); view; view = view->superview()) {
                if (auto cell = std::dynamic_pointer_cast<EMChatViewCell>(view)) {
                    cell->retryButtonPressed();
                    return;
                }
            }
        });
        activityView_->addSubview(retryButton_);

        activtiy_ = ui::ActivityIndicatorView::create(ui::ActivityIndicatorStyle::Gray);
        activtiy_->setBackgroundColor(ui::Color::clear());
        activtiy_->setAccessibilityIdentifier("activtiy");
        activityView_->addSubview(activtiy_);

        hasRead_ = ui::Label::create({0, 0, kStatusSide, kStatusSide});
        hasRead_->setText(KVRLocalizedStrings::text("hasRead"));
        hasRead_->setTextAlignment(ui::TextAlignment::Center);
        hasRead_->setFont(ui::Font::systemFont(12));
        // The width depends on the localized text; layoutSubviews later takes it as the width of
        // the status area.
        hasRead_->sizeToFit();
        hasRead_->setAccessibilityIdentifier("hasRead");
        activityView_->addSubview(hasRead_);

        contentView()->addSubview(activityView_);
    }
    // Chosen once, from the model the cell is created with. Later models must be of the same kind,
    // which the reuse identifier provides for; an unknown kind leaves the cell without a bubble.
    auto bubble = model ? bubbleViewForMessageModel(*model) : nullptr;
    if (bubble) {
        bubble->setAccessibilityIdentifier("bubbleView");
        contentView()->addSubview(bubble);
    }
    setBubbleView(std::move(bubble));
}

void EMChatViewCell::setMessageModel(std::shared_ptr<MessageModel> model) {
    // Comes first, since it stores the model that messageModel() returns below; the parameter is
    // moved from and must not be read afterwards.
    EMChatViewBaseCell::setMessageModel(std::move(model));
    const auto& shown = messageModel();
    if (shown && shown->messageType != 0) {
        nameLabel()->setText(shown->nickName.value_or(""));
        // The base class shows the name whenever messageType is not 0; this narrows it to received
        // messages.
        nameLabel()->setHidden(shown->isSender);
    }
    if (const auto& bubble = bubbleView()) {
        bubble->setModel(shown);
        ui::Rect frame = bubble->frame();
        // The model must be set before this, as the size comes from its content. Only the size
        // changes here: layoutSubviews sets the origin, which for own messages depends on this
        // width.
        frame.size = bubble->sizeThatFits({});
        bubble->setFrame(frame);
    }
}

std::shared_ptr<EMChatBaseBubbleView> EMChatViewCell::bubbleViewForMessageModel(const MessageModel& model) {
    switch (model.type) {
    case MessageModel::kTypeText: {
        const base::Json* ext = extOf(model);
        // The tests go from general to special: no card gives a text bubble, a card that is no
        // order the custom one, and the order cards are told apart last.
        if (!ext || !ChatCard::isCard(*ext)) return std::make_shared<EMChatTextBubbleView>();
        if (!ChatCard::isOrderCard(*ext)) return std::make_shared<EMChatCustomBubbleView>();
        if (ChatCard::isTextOnlyOrder(*ext)) return std::make_shared<EMChatCustomTxtOrderBubbleView>();
        return std::make_shared<EMChatCustomOderBubbleView>();
    }
    case MessageModel::kTypePicture: return std::make_shared<EMChatImageBubbleView>();
    case MessageModel::kTypeVideo: return std::make_shared<EMChatVideoBubbleView>();
    case MessageModel::kTypeLocation: return std::make_shared<EMChatLocationBubbleView>();
    case MessageModel::kTypeVoice: return std::make_shared<EMChatAudioBubbleView>();
    default: return nullptr;
    }
}

double EMChatViewCell::bubbleViewHeightForMessageModel(const MessageModel& model) {
    // Needs no bubble or cell, so a height can be had before the row's views exist. The cases
    // mirror those of bubbleViewForMessageModel.
    switch (model.type) {
    case MessageModel::kTypeText: {
        const base::Json* ext = extOf(model);
        if (!ext || !ChatCard::isCard(*ext)) return EMChatTextBubbleView::heightForBubbleWithObject(model);
        if (!ChatCard::isOrderCard(*ext)) return EMChatCustomBubbleView::heightForBubbleWithObject(model);
        // The row height goes by "total_number", the bubble by the price: the two agree for every card the app
        // builds.
        if (ChatCard::hasTotalNumber(*ext)) return EMChatCustomTxtOrderBubbleView::heightForBubbleWithObject(model);
        return EMChatCustomOderBubbleView::heightForBubbleWithObject(model);
    }
    case MessageModel::kTypePicture: return EMChatImageBubbleView::heightForBubbleWithObject(model);
    case MessageModel::kTypeVideo: return EMChatVideoBubbleView::heightForBubbleWithObject(model);
    case MessageModel::kTypeLocation: return EMChatLocationBubbleView::heightForBubbleWithObject(model);
    case MessageModel::kTypeVoice: return EMChatAudioBubbleView::heightForBubbleWithObject(model);
    // There is no bubble for such a kind, but the row still has to hold the head image: for an own
    // message tableView makes this 40 + 25 + 8 = 73.
    default: return 40;
    }
}

double EMChatViewCell::tableView(const ui::TableView*, const ui::IndexPath&, const MessageModel& model) {
    // The fraction is dropped before the padding: a bubble of 33.7 gives 33 + 25 = 58, hence a row
    // of 58 + 8 = 66 for an own message.
    const double bubble = std::trunc(bubbleViewHeightForMessageModel(model)) + 25;
    // Received messages that show a name have their bubble at y 25, so they need the larger floor:
    // the 58 of the example above is raised to 70 and the row is 78 high.
    const double minimum = !model.isSender && model.messageType != 0 ? 70 : 50;
    return std::max(bubble, minimum) + 8;
}

void EMChatViewCell::layoutSubviews() {
    // Must run first: it moves the head image, and the positions below are measured from the
    // head's frame.
    EMChatViewBaseCell::layoutSubviews();
    const auto& model = messageModel();
    const auto& bubble = bubbleView();
    const ui::Rect head = headImageView()->frame();
    if (!model || !model->isSender) {
        if (bubble) {
            ui::Rect frame = bubble->frame();
            // x 50 leaves 5 points after a head that ends at 45. With a name shown, the bubble
            // starts at y 25 to clear it; otherwise it lines up with the head's top.
            frame.origin = model && model->messageType != 0 ? ui::Point{50, 25} : ui::Point{50, head.y()};
            bubble->setFrame(frame);
        }
        return;
    }
    // The status views exist only if the cell was set up with an own message, whatever model it
    // shows now.
    if (!activityView_) return;
    // Hidden up front so that one branch alone, delivered and read, brings it back; the width of
    // the status area below relies on this flag.
    hasRead_->setHidden(true);
    // Read anew at each layout, so a changed status shows once the cell is laid out again.
    switch (model->status()) {
    case MessageModel::kStatusDelivering:
        activityView_->setHidden(false);
        retryButton_->setHidden(true);
        activtiy_->setHidden(false);
        activtiy_->startAnimating();
        break;
    case MessageModel::kStatusDelivered:
        activtiy_->stopAnimating();
        retryButton_->setHidden(true);
        if (model->message && model->message->isReadAcked) {
            activityView_->setHidden(false);
            hasRead_->setHidden(false);
        } else {
            // Delivered but not yet read shows nothing, so the whole area is hidden, not just its
            // parts.
            activityView_->setHidden(true);
        }
        break;
    case MessageModel::kStatusPending:
    // Pending shares the failed look: the spinner gives way to the retry button.
    case MessageModel::kStatusFailed:
        activityView_->setHidden(false);
        activtiy_->stopAnimating();
        activtiy_->setHidden(true);
        retryButton_->setHidden(false);
        break;
    default: break;
    }
    if (!bubble) return;
    ui::Rect frame = bubble->frame();
    // Own bubbles grow leftwards from the head: with the head at x 275 and a bubble 100 wide, x is
    // 275 - 100 - 5 = 170.
    frame.origin = {head.x() - frame.width() - 5, head.y()};
    bubble->setFrame(frame);
    ui::Rect status = activityView_->frame();
    // Set before the origin, which is computed from it. The read label has its own text width;
    // button and spinner use the standard side.
    status.size.width = hasRead_->isHidden() ? kStatusSide : hasRead_->frame().width();
    // Left of the bubble and centred on its height: beside a bubble at x 170, a read label 24 wide
    // puts the area at 170 - 24 - 5 = 141.
    status.origin = {frame.x() - status.width() - 5, frame.y() + (frame.height() - status.height()) / 2};
    activityView_->setFrame(status);
}

void EMChatViewCell::retryButtonPressed() {
    // Hands the receiver an owning pointer to the cell itself. It works only while a shared_ptr
    // owns the cell, as with cells made by create.
    auto self = std::static_pointer_cast<EMChatViewCell>(shared_from_this());
    routerEventWithName(*this, kResendButtonTapEventName, {{kShouldResendCell, self}});
}
