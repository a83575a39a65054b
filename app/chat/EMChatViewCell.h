#pragma once

#include "app/chat/EMChatViewBaseCell.h"

namespace ui {
class ActivityIndicatorView;
class Button;
}

// A message row of the chat: the base cell's head image, the bubble of the message's kind (or card), and beside the
// user's own messages their delivery state: a spinner while delivering, the read mark once read, a retry button
// when pending or failed, which raises "kResendButtonTapEventName" with the cell.
class EMChatViewCell : public EMChatViewBaseCell {
public:
    static constexpr double kStatusSide = 20;

    EMChatViewCell(const std::shared_ptr<MessageModel>& model, std::string reuseIdentifier);
    static std::shared_ptr<EMChatViewCell> create(const std::shared_ptr<MessageModel>& model,
                                                  std::string reuseIdentifier);
    std::string typeName() const override { return "EMChatViewCell"; }

    // The chat screen's copy and delete menu needs the row to be first responder.
    bool canBecomeFirstResponder() const override { return true; }

    void setupSubviewsForMessageModel(const std::shared_ptr<MessageModel>& model) override;
    void setMessageModel(std::shared_ptr<MessageModel> model) override;
    void layoutSubviews() override;

    // A new bubble for the model's kind and card; nullptr for kinds without one.
    static std::shared_ptr<EMChatBaseBubbleView> bubbleViewForMessageModel(const MessageModel& model);
    // The bubble height the row is planned for.
    static double bubbleViewHeightForMessageModel(const MessageModel& model);
    // tableView:heightForRowAtIndexPath:withObject: the planned bubble height cut to whole points, plus 25; at
    // least 50 (70 for received group messages); then 8 more.
    static double tableView(const ui::TableView* tableView, const ui::IndexPath& indexPath, const MessageModel& model);

    // Status views, only in rows of the user's own messages.
    const std::shared_ptr<ui::View>& activityView() const { return activityView_; }
    const std::shared_ptr<ui::Button>& retryButton() const { return retryButton_; }
    const std::shared_ptr<ui::ActivityIndicatorView>& activtiy() const { return activtiy_; }
    const std::shared_ptr<ui::Label>& hasRead() const { return hasRead_; }

    void retryButtonPressed();

private:
    std::shared_ptr<ui::View> activityView_;
    std::shared_ptr<ui::Button> retryButton_;
    std::shared_ptr<ui::ActivityIndicatorView> activtiy_;
    std::shared_ptr<ui::Label> hasRead_;
};
