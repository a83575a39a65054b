/*
 * Lays out the part common to the message rows: the head image on the sender's side and the name
 * label, with a slot for a subclass's bubble. create constructs the cell and then runs the virtual
 * setup; setMessageModel is called for each message shown and asks for a layout, which places the
 * views by the current model. The reuse identifier encodes side and kind, because the subviews are
 * chosen at setup and not when a later model arrives.
 */
#include "app/chat/EMChatViewBaseCell.h"

#include "app/chat/ChatCard.h"
#include "app/chat/EMChatBaseBubbleView.h"
#include "app/chat/MessageModel.h"
#include "app/chat/UIResponderRouter.h"
#include "platform/ui/Image.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/TapGestureRecognizer.h"

EMChatViewBaseCell::EMChatViewBaseCell(const std::shared_ptr<MessageModel>& model, std::string reuseIdentifier)
    : ui::TableViewCell(ui::TableViewCellStyle::Default, std::move(reuseIdentifier)) {
    const bool own = model && model->isSender;
    // In a cell 320 wide an own head stands at 320 - 40 - 5 = 275, a received one at 5.
    const double headX = own ? bounds().width() - kHeadImageSide - kHeadImageMargin : kHeadImageMargin;
    headImageView_ = ui::ImageView::create({headX, kHeadImageTop, kHeadImageSide, kHeadImageSide});
    // The handler captures nothing and climbs from the tapped view to the cell. The cell owns the
    // image and so the recognizer; a captured shared pointer would form a cycle and keep the cell
    // alive.
    headImageView_->addGestureRecognizer(std::make_shared<ui::TapGestureRecognizer>([](ui::GestureRecognizer& tap) {
        const auto head = tap.view();
        // The image sits in the content view, so its direct superview is not the cell and the loop
        // has to go further up.
        for (auto view = head ? head->superview() : nullptr; view; view = view->superview()) {
            if (auto cell = std::dynamic_pointer_cast<EMChatViewBaseCell>(view)) {
                cell->headImagePressed();
                return;
            }
        }
    }));
    headImageView_->setUserInteractionEnabled(true);
    headImageView_->setMultipleTouchEnabled(true);
    headImageView_->setBackgroundColor(ui::Color::clear());
    headImageView_->setAccessibilityIdentifier("headImageView");
    contentView()->addSubview(headImageView_);

    nameLabel_ = ui::Label::create();
    nameLabel_->setBackgroundColor(ui::Color::clear());
    nameLabel_->setTextColor(ui::Color::gray());
    nameLabel_->setTextAlignment(ui::TextAlignment::Left);
    nameLabel_->setFont(ui::Font::systemFont(12));
    nameLabel_->setAccessibilityIdentifier("nameLabel");
    contentView()->addSubview(nameLabel_);
}

std::shared_ptr<EMChatViewBaseCell> EMChatViewBaseCell::create(const std::shared_ptr<MessageModel>& model,
                                                               std::string reuseIdentifier) {
    auto cell = std::make_shared<EMChatViewBaseCell>(model, std::move(reuseIdentifier));
    // Runs after construction because it is virtual: called from the constructor it would not
    // reach a subclass's override.
    cell->setupSubviewsForMessageModel(model);
    return cell;
}

void EMChatViewBaseCell::setupSubviewsForMessageModel(const std::shared_ptr<MessageModel>& model) {
    const bool own = model && model->isSender;
    ui::Rect head = headImageView_->frame();
    // Received heads go back to x 5 when the cell lays itself out.
    head.origin.x = own ? bounds().width() - kHeadImageSide - kHeadImageMargin : 0;
    headImageView_->setFrame(head);
}

void EMChatViewBaseCell::setMessageModel(std::shared_ptr<MessageModel> model) {
    messageModel_ = std::move(model);
    // Starting point for the name's visibility; EMChatViewCell goes on to hide it for the user's
    // own messages as well.
    nameLabel_->setHidden(!messageModel_ || messageModel_->messageType == 0);
    if (messageModel_ && messageModel_->headImageURL) {
        headImageView_->setImageWithURL(*messageModel_->headImageURL, ui::Image::named("chatListCellHead"));
    }
    // Sides and positions depend on the model, so they are worked out again in layoutSubviews.
    setNeedsLayout();
}

std::string EMChatViewBaseCell::cellIdentifierForMessageModel(const MessageModel& model) {
    // A received picture becomes "MessageCellReceiverImage", and an own order card with a total
    // number "MessageCellSenderCustomTxtOrder". The side matters because EMChatViewCell builds
    // status views for own messages and none for received ones.
    std::string identifier = std::string("MessageCell") + (model.isSender ? "Sender" : "Receiver");
    switch (model.type) {
    case MessageModel::kTypeText: {
        const base::Json* ext = model.message ? &model.message->ext() : nullptr;
        // Plain text is settled first; the order tests below apply to cards.
        if (!ext || !ChatCard::isCard(*ext)) return identifier + "Text";
        if (!ChatCard::isOrderCard(*ext)) return identifier + "CustomTrack";
        return identifier + (ChatCard::hasTotalNumber(*ext) ? "CustomTxtOrder" : "CustomOrder");
    }
    case MessageModel::kTypePicture: return identifier + "Image";
    case MessageModel::kTypeVideo: return identifier + "Video";
    case MessageModel::kTypeLocation: return identifier + "Location";
    case MessageModel::kTypeVoice: return identifier + "Audio";
    default: return identifier;
    }
}

// Just enough for the head image: its top of 8 plus its side of 40.
double EMChatViewBaseCell::tableView(const ui::TableView*, const ui::IndexPath&, const MessageModel&) { return 48; }

void EMChatViewBaseCell::headImagePressed() {
    routerEventWithName(*this, kRouterEventChatHeadImageTapEventName, {{kRouterUserInfoMessageKey, messageModel_}});
}

void EMChatViewBaseCell::layoutSubviews() {
    ui::TableViewCell::layoutSubviews();
    const bool own = messageModel_ && messageModel_->isSender;
    ui::Rect head = headImageView_->frame();
    // Computed again here because the cell's width may have changed since setup, and an own head
    // hangs on the right edge.
    head.origin.x = own ? bounds().width() - head.width() - kHeadImageMargin : kHeadImageMargin;
    headImageView_->setFrame(head);
    const ui::Size name = nameLabel_->sizeThatFits({});
    // Starts 10 points right of a received head, which ends at 5 + 40 = 45: 40 + 15 = 55. The
    // width is fixed; the measured size supplies the height.
    nameLabel_->setFrame({head.width() + 15, head.y(), 180, name.height});
}
