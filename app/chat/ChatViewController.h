#pragma once

#include <cstdint>
#include <deque>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/chat/ChatRowList.h"
#include "app/chat/DXChatBarMoreView.h"
#include "app/chat/DXMessageToolBar.h"
#include "app/chat/EMCDDeviceManager.h"
#include "app/chat/LocationViewController.h"
#include "app/kit/KVRUserRecordsScreen.h"
#include "platform/base/NotificationCenter.h"
#include "platform/media/ImagePicker.h"
#include "platform/sdk/im/ClientDelegate.h"
#include "platform/sdk/im/Conversation.h"
#include "platform/ui/TableViewDataSource.h"
#include "platform/ui/TableViewDelegate.h"
#include "platform/ui/ViewController.h"

namespace base::dispatch {
class SerialQueue;
}

namespace ui {
class Button;
class GestureRecognizer;
class GestureRecognizerDelegate;
class RefreshHeader;
class TableView;
class View;
} // namespace ui

class EMChatViewCell;
class MessageModel;

// The one-to-one chat with a merchant or the shop's service account. The chat openers make it, title it with the
// chatter's display title and present it as the root of a navigation stack of its own; its back button closes it.
//
// The table shows the conversation as time rows and message rows (ChatRowList): the newest 20 stored messages when
// it opens, 20 earlier ones for each pull-down. Sent messages show their delivery state and can be sent again when
// they failed; received messages of this chatter are appended and, while the user can see them, acknowledged as read
// (texts, locations and cards at once, pictures, videos and voices when opened) and marked read in the store.
//
// Stored pages are read, and acknowledgements and read marks go out, on the screen's own serial queue; everything
// that changes the rows runs on the main thread. Nothing that arrives for a closed chat changes anything.
class ChatViewController : public ui::ViewController,
                           public ui::TableViewDataSource,
                           public ui::TableViewDelegate,
                           public sdk::im::ClientDelegate,
                           public media::ImagePickerDelegate,
                           public DXMessageToolBarDelegate,
                           public DXChatBarMoreViewDelegate,
                           public LocationViewDelegate,
                           public EMCDDeviceManagerDelegate,
                           public KVRUserRecordsScreen {
public:
    static constexpr int kPageSize = 20;
    static constexpr double kTimeRowHeight = 40;
    static constexpr double kLongPressDuration = 0.5;
    static constexpr const char* kTimeCellIdentifier = "MessageCellTime";
    static constexpr const char* kMessageStateNotification = "com_kvr_message_state_refresh_notification";
    static constexpr const char* kQueueLabel = "com.kelvora.chat.messages";
    // The service's code for a message refused because of forbidden words.
    static constexpr int kForbiddenWordsErrorCode = 1014;
    static constexpr const char* kVideoDisplayName = "video.mp4";
    static constexpr const char* kVoiceDisplayName = "audio";
    // Rows whose pictures stay read: the most recently shown ones, more than a screen holds, so a long chat scrolled
    // through keeps the pictures around the screen and not those of every row it has shown.
    static constexpr std::size_t kRowsWithPictures = 16;

    // A chat with `chatter` (0 one-to-one, 1 group, 2 chat room); the conversation is opened and every message of
    // it marked read at once.
    ChatViewController(std::string chatter, std::int64_t conversationType);
    // initWithChatter:isGroup: the app always opens one-to-one chats.
    static std::shared_ptr<ChatViewController> initWithChatter(const std::string& chatter, bool isGroup);
    ~ChatViewController() override;
    std::string typeName() const override { return "ChatViewController"; }

    const std::string& chatter() const { return chatter_; }
    std::int64_t conversationType() const { return conversationType_; }
    bool isChatGroup() const { return conversationType_ != 0; }
    const sdk::im::ConversationPtr& conversation() const { return conversation_; }
    // The chat type its messages are sent with: the conversation's type, 0 for an unknown one.
    std::int64_t messageType() const;

    // --- Life cycle.
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void viewDidLayoutSubviews() override;
    bool isInvisible() const { return isInvisible_; }
    // Becoming visible again acknowledges and marks read what was shown meanwhile.
    void setIsInvisible(bool invisible);
    // Closes the chat: an empty conversation is removed so it leaves no entry behind, then the chat's own
    // navigation stack is dismissed (or the screen popped when it was pushed).
    void back();

    // --- Rows.
    const ChatRowList& rows() const { return rows_; }
    const std::shared_ptr<ui::TableView>& tableView() const { return tableView_; }
    // Loads up to `count` messages before `timestamp` (milliseconds): a newer page replaces the rows
    // (`append` false), an earlier one goes on top (`append` true), keeping the user's place.
    void loadMoreMessagesFrom(std::int64_t timestamp, int count, bool append);
    // The pull-down: the 20 messages before the oldest one loaded.
    void loadEarlierMessages();
    // Appends a sent or received message and scrolls to it.
    void addMessage(const sdk::im::MessagePtr& message);
    // Every row made again (the application came back to the front).
    void reloadData();
    void scrollViewToBottom(bool animated);
    void keyBoardHidden();

    // --- Sending. Each sends to the chatter with the screen's chat type, unencrypted, without an ext, and appends
    // the message. A text of blanks only is not sent (the same text twice is two messages); a picture that cannot
    // be read shows a failure.
    void didSendText(const std::string& text) override;
    void sendTextMessage(const std::string& text);
    void sendImageMessage(const std::shared_ptr<ui::Image>& image);
    void sendLocationLatitude(double latitude, double longitude, const std::optional<std::string>& address) override;
    void sendAudioMessage(const sdk::im::VoiceBody& voice);
    void sendVideoMessage(const sdk::im::VideoBody& video);
    // A movie picked from the camera, made an MPEG-4 file with its first frame as thumbnail and sent; the picked
    // file is deleted. Nothing is sent for a movie that cannot be made MPEG-4.
    void sendPickedMovie(const std::filesystem::path& movie);
    // The picked movie as an MPEG-4 file beside it (extension "mp4"); nothing when it cannot be written.
    static std::optional<std::filesystem::path> convert2Mp4(const std::filesystem::path& movie);
    // Sends a failed or pending message again; other states are left alone.
    void resendMessageOfCell(const EMChatViewCell& cell);
    void moreViewPhotoAction();
    void moreViewTakePicAction();
    void moreViewLocationAction();

    // --- The input toolbar and its more panel.
    const std::shared_ptr<DXMessageToolBar>& chatToolBar() const { return chatToolBar_; }
    void didChangeFrameToHeight(double toHeight) override;
    void inputTextViewWillBeginEditing(XHMessageTextView& inputTextView) override;
    // Hold-to-talk: recording starts under a new file name, a finished recording of a second or more is sent, a
    // shorter one shows a hint and blocks the talk button for a second.
    void didStartRecordingVoiceAction(ui::View& recordView) override;
    void didCancelRecordingVoiceAction(ui::View& recordView) override;
    void didFinishRecoingVoiceAction(ui::View& recordView) override;
    bool canRecord();
    void moreViewTakePicAction(DXChatBarMoreView&) override { moreViewTakePicAction(); }
    void moreViewPhotoAction(DXChatBarMoreView&) override { moreViewPhotoAction(); }
    void moreViewLocationAction(DXChatBarMoreView&) override { moreViewLocationAction(); }
    void moreViewAudioCallAction(DXChatBarMoreView&) override {}
    void moreViewVideoCallAction(DXChatBarMoreView&) override {}

    // --- Read handling.
    // Whether the message is to be acknowledged now; `read`: the user opened it (pictures, videos and voices are
    // acknowledged only then).
    bool shouldAckMessage(const sdk::im::MessagePtr& message, bool read) const;
    // The application is in front and the chat can be seen.
    bool shouldMarkMessageAsRead() const;
    void sendHasReadResponseForMessages(const std::vector<sdk::im::MessagePtr>& messages);
    void markMessagesAsRead(const std::vector<sdk::im::MessagePtr>& messages);
    // Fetches the thumbnail of a picture or video, then shows it in its row; a failure shows a hint.
    void fetchThumbnail(const sdk::im::MessagePtr& message);
    // Starts the fetch of a message's missing thumbnail or voice file.
    void downloadMessageAttachments(const sdk::im::MessagePtr& message);
    // Makes the message's row again from the message.
    void reloadTableViewDataWithMessage(const sdk::im::MessagePtr& message);

    // --- Message actions (events climbing the responder chain from the cells and bubbles).
    bool handleRoutedEvent(const std::string& name, const std::any& info) override;
    // A link tapped in a text leaves the app for the system's handler (web pages, telephone numbers alike).
    void chatTextCellUrlPressed(const std::string& url);
    void chatImageCellBubblePressed(const std::shared_ptr<MessageModel>& model);
    void chatVideoCellPressed(const std::shared_ptr<MessageModel>& model);
    // Plays a voice (or stops it when it is the one playing), the earpiece taking over near the ear.
    void chatAudioCellBubblePressed(const std::shared_ptr<MessageModel>& model);
    void chatLocationCellBubblePressed(const std::shared_ptr<MessageModel>& model);
    void proximitySensorChanged(bool isCloseToUser) override;
    bool isPlayingAudio() const { return isPlayingAudio_; }
    void playVideoWithVideoPath(const std::string& path);
    // The right bar button: asks, then removes every message of the conversation.
    void removeAllMessages();
    // The long-press menu of a message row: copy (texts) and delete.
    void handleLongPress(ui::GestureRecognizer& recognizer);
    void copyMenuAction();
    void deleteMenuAction();

    // Waits until the message queue has run what was handed to it so far (its posts back to the main thread are
    // then waiting there).
    void waitForMessageQueueForTesting();

    // --- Table.
    int numberOfRows(ui::TableView& tableView, int section) override;
    std::shared_ptr<ui::TableViewCell> cellForRow(ui::TableView& tableView, const ui::IndexPath& indexPath) override;
    std::optional<double> heightForRow(ui::TableView& tableView, const ui::IndexPath& indexPath) override;

    // --- Chat library events (main thread).
    void didSendMessage(const sdk::im::MessagePtr& message, const std::optional<sdk::im::Error>& error) override;
    void didRefuseMessage(const std::string& messageId, const std::string& chatter,
                          const sdk::im::Error& error) override;
    void didReceiveHasReadResponse(const sdk::im::ReadReceipt& receipt) override;
    void didMessageAttachmentsStatusChanged(const sdk::im::MessagePtr& message,
                                            const std::optional<sdk::im::Error>& error) override;
    void didReceiveMessage(const sdk::im::MessagePtr& message) override;
    void didReceiveCmdMessage(const sdk::im::MessagePtr& message) override;
    void didReceiveOfflineMessages(const std::vector<sdk::im::MessagePtr>& messages) override;
    void didFinishedReceiveOfflineMessages(const std::vector<sdk::im::MessagePtr>& messages) override;

    // --- Image picker.
    void didFinishPickingMedia(media::ImagePicker& picker, const media::ImagePickerInfo& info) override;
    void didCancel(media::ImagePicker& picker) override;

private:
    std::shared_ptr<ChatViewController> sharedSelf();
    void setUpBarButtons();
    void setUpTable();
    void registerBecomeActive();
    void didBecomeActive();
    // The newest page again (offline messages came in): `extra` more than is loaded now.
    void reloadNewestPage(std::size_t extra);
    void applyPage(std::vector<sdk::im::MessagePtr> page, bool append);
    void acknowledgeShownMessages(const std::vector<sdk::im::MessagePtr>& messages);
    void markAllMessagesRead();
    void reloadRow(std::size_t index);
    void presentImagePicker(media::ImagePickerSourceType source);
    void showHint(const std::string& text);
    // Reads the picture at `path` in the background and shows it in the browser; a later tap on a picture, or the
    // screen's closing, drops a picture still being read.
    void showPicture(const std::string& path);
    void showMenu(std::size_t row, const std::shared_ptr<MessageModel>& model);
    void hideMenu();
    // Whether the attachment's file is on this device (sent, or fetched).
    static bool hasLocalFile(const sdk::im::Attachment* attachment);
    // Reads the row's pictures for showing (in the background), and lets go of those of the rows shown longest ago.
    void keepPicturesOf(const std::shared_ptr<MessageModel>& model);
    // A row's pictures came: the cell showing that row's model, if one is on screen, shows them. A cell reused for
    // another row meanwhile shows that row, whatever came for the one it showed before.
    void showPicturesOf(const std::shared_ptr<MessageModel>& model);
    // Runs `task` on the message queue; it does nothing once the screen is gone.
    void onQueue(std::function<void()> task);
    std::int64_t nowMilliseconds() const;

    std::string chatter_;
    std::int64_t conversationType_ = 0;
    sdk::im::ConversationPtr conversation_;
    ChatRowList rows_;
    std::shared_ptr<base::dispatch::SerialQueue> messageQueue_;
    bool isScrollToBottom_ = true;
    bool isInvisible_ = true;
    bool isPlayingAudio_ = false;
    bool closed_ = false;

    std::shared_ptr<ui::TableView> tableView_;
    std::shared_ptr<ui::RefreshHeader> loader_;
    std::shared_ptr<DXMessageToolBar> chatToolBar_;
    std::shared_ptr<media::ImagePicker> imagePicker_;
    std::shared_ptr<ui::GestureRecognizer> longPress_;
    std::shared_ptr<ui::GestureRecognizerDelegate> keyboardTapFilter_;
    // The row the long-press menu belongs to, by its model, so rows added meanwhile cannot shift it.
    std::weak_ptr<MessageModel> longPressModel_;
    // The rows whose pictures are read, most recently shown first.
    std::deque<std::weak_ptr<MessageModel>> rowsWithPictures_;
    // Counts the pictures asked to show: only the latest one still being read is shown.
    std::uint64_t pictureRequests_ = 0;
    std::shared_ptr<ui::View> menu_;
    base::ObserverToken becomeActiveObserver_;
};
