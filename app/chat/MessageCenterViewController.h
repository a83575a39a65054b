#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "app/kit/KVRUserRecordsScreen.h"
#include "app/kit/TTBaseViewController.h"
#include "platform/sdk/im/ClientDelegate.h"
#include "platform/ui/TableViewDataSource.h"
#include "platform/ui/TableViewDelegate.h"

class KVRLogisticMessage;

namespace ui {
class TableView;
}

// The message centre (storyboard "Message", identifier "MessageCenterViewController"): the server's messages for the
// user (logistics and other notices) in the first section and the chat conversations, newest first, in the second.
// Each appearance loads both again and tells the app that the unread state may have changed; a tap on a
// conversation opens that chat. A white "消息列表为空" view covers the screen while both lists are empty.
class MessageCenterViewController : public TTBaseViewController,
                                    public ui::TableViewDataSource,
                                    public ui::TableViewDelegate,
                                    public sdk::im::ClientDelegate,
                                    public KVRUserRecordsScreen {
public:
    static constexpr const char* kStoryboardName = "Message";
    static constexpr const char* kIdentifier = "MessageCenterViewController";
    static constexpr const char* kTitle = "消息中心";
    static constexpr const char* kEmptyText = "消息列表为空";
    static constexpr const char* kEmptyImage = "message_empty_icon";
    static constexpr const char* kListPath = "message/list";
    static constexpr int kPageSize = 1000;
    static constexpr const char* kLastId = "1";
    static constexpr const char* kLoadFailedText = "加载失败，请稍后重试";
    static constexpr const char* kMessageStateNotification = "com_kvr_message_state_refresh_notification";

    // The two lists once the first load has answered.
    struct Sections {
        std::vector<std::shared_ptr<KVRLogisticMessage>> logisticMessages;
        std::vector<sdk::im::ConversationPtr> conversations;
    };

    ~MessageCenterViewController() override;
    std::string typeName() const override { return "MessageCenterViewController"; }
    // The bar with its back button shows wherever the centre is opened from.
    std::optional<bool> prefersNavigationBarHidden() const override { return false; }

    void viewDidLoad() override;
    void viewDidLayoutSubviews() override;
    void viewWillAppear(bool animated) override;
    void viewDidDisappear(bool animated) override;

    const std::optional<Sections>& messages() const { return messages_; }
    const std::shared_ptr<ui::TableView>& tableView() const { return tableView_; }
    std::shared_ptr<ui::View> emptyView() const { return emptyView_.lock(); }

    // Asks the server for its messages and reads the conversations again.
    void loadMessages();
    // The conversations read again (their unread counts changed); nothing before the first load has answered.
    void refreshDataSource();
    void refreshEmptyView();
    void registerNotifications();
    void unregisterNotifications();

    int numberOfSections(ui::TableView& tableView) override;
    int numberOfRows(ui::TableView& tableView, int section) override;
    std::shared_ptr<ui::TableViewCell> cellForRow(ui::TableView& tableView, const ui::IndexPath& indexPath) override;
    std::optional<double> heightForRow(ui::TableView& tableView, const ui::IndexPath& indexPath) override;
    std::optional<double> heightForHeader(ui::TableView& tableView, int section) override;
    std::optional<double> heightForFooter(ui::TableView& tableView, int section) override;
    void didSelectRow(ui::TableView& tableView, const ui::IndexPath& indexPath) override;

    void didUnreadMessagesCountChanged() override;

private:
    void initEmptyView();
    void finishLoad(std::vector<std::shared_ptr<KVRLogisticMessage>> logisticMessages);
    std::size_t rowCount(int section) const;

    std::shared_ptr<ui::TableView> tableView_;
    std::weak_ptr<ui::View> emptyView_;
    std::optional<Sections> messages_;
    // Only the answer to the latest request counts.
    std::uint64_t requestGeneration_ = 0;
};
