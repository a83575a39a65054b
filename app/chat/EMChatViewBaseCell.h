#pragma once

#include <memory>
#include <string>

#include "platform/ui/IndexPath.h"
#include "platform/ui/TableViewCell.h"

class EMChatBaseBubbleView;
class MessageModel;

namespace ui {
class ImageView;
class Label;
class TableView;
}

// The base of the chat's message rows: the sender's head image (right for the user's own messages, left for
// received ones), a name label for group chats, and the bubble the subclass makes. Taps on the head image raise
// "kRouterEventChatHeadImageTapEventName"; every event climbs on through the cell like through any responder.
class EMChatViewBaseCell : public ui::TableViewCell {
public:
    static constexpr double kHeadImageSide = 40;
    static constexpr double kHeadImageTop = 8;
    static constexpr double kHeadImageMargin = 5;

    // Made through `create` (initWithMessageModel:reuseIdentifier:), which also sets up the model's subviews.
    EMChatViewBaseCell(const std::shared_ptr<MessageModel>& model, std::string reuseIdentifier);
    static std::shared_ptr<EMChatViewBaseCell> create(const std::shared_ptr<MessageModel>& model,
                                                      std::string reuseIdentifier);
    std::string typeName() const override { return "EMChatViewBaseCell"; }

    const std::shared_ptr<MessageModel>& messageModel() const { return messageModel_; }
    // Shows `model` (every time the chat screen shows the row).
    virtual void setMessageModel(std::shared_ptr<MessageModel> model);
    // Places the head image by the model's side; subclasses add their status views and bubble.
    virtual void setupSubviewsForMessageModel(const std::shared_ptr<MessageModel>& model);

    const std::shared_ptr<ui::ImageView>& headImageView() const { return headImageView_; }
    const std::shared_ptr<ui::Label>& nameLabel() const { return nameLabel_; }
    const std::shared_ptr<EMChatBaseBubbleView>& bubbleView() const { return bubbleView_; }

    // "MessageCell", then "Sender" or "Receiver", then the kind ("Text", "CustomTrack", "CustomTxtOrder",
    // "CustomOrder", "Image", "Video", "Location", "Audio"; nothing for other kinds): a reused cell only ever gets
    // models of its own side and kind.
    static std::string cellIdentifierForMessageModel(const MessageModel& model);
    // tableView:heightForRowAtIndexPath:withObject: the row height; the base answers 48.
    static double tableView(const ui::TableView* tableView, const ui::IndexPath& indexPath, const MessageModel& model);

    // The head image's tap.
    void headImagePressed();

    void layoutSubviews() override;

protected:
    void setBubbleView(std::shared_ptr<EMChatBaseBubbleView> bubble) { bubbleView_ = std::move(bubble); }

private:
    std::shared_ptr<MessageModel> messageModel_;
    std::shared_ptr<ui::ImageView> headImageView_;
    std::shared_ptr<ui::Label> nameLabel_;
    std::shared_ptr<EMChatBaseBubbleView> bubbleView_;
};
