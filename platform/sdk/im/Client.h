#pragma once

#include <atomic>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "platform/base/Json.h"
#include "platform/sdk/EventLog.h"
#include "platform/sdk/im/AttachmentFiles.h"
#include "platform/sdk/im/ClientDelegate.h"
#include "platform/sdk/im/Conversation.h"
#include "platform/sdk/im/Error.h"
#include "platform/sdk/im/Group.h"
#include "platform/sdk/im/LoginInfo.h"
#include "platform/sdk/im/PushOptions.h"
#include "platform/sdk/im/Transport.h"

namespace ui {
class Application;
class Image;
struct Error;
struct LocalNotification;
} // namespace ui

namespace sdk::im {

class Mailbox;
namespace recording {
class Lines;
}

// The instant-messaging client library. One shared client: registration, application life-cycle forwarding,
// sign-in (answered by a Transport: XmppTransport for the real service, ScriptedTransport in unit tests),
// conversations and messages kept in a SQLite store per account, attachments, read acknowledgements, delegates
// called on the main run loop, groups and push display options. Every call is recorded in the sdk::EventLog
// (service "im") by ids and kinds: passwords, tokens and message texts are never recorded.
//
// Threads: the account, sending and delegate calls belong to the main thread. Conversations (pages, read marks,
// removals) and sendReadAckForMessage may also be used from a background queue, as the chat screen does.
//
// What the service pushes (messages live and kept while away, read markers, returned messages) comes from the
// transport's thread in batches; one main-loop task takes whatever has come by then, stores it in one transaction,
// tells the delegates, and only then tells the transport it was handled (so the service counts as delivered only what
// is stored). The transport stops reading while too much waits, so a service faster than the store waits in TCP.
//
// Store: "<home>/Library/IM/<app key>/<account>/messages.sqlite", opened (and, when it was written by an older
// version, migrated) at sign-in. Files the library makes or fetches live in "<home>/Library/IM/<app key>/files".
//
// Automatic sign-in: while enabled, a successful sign-in keeps the account and the transport's session token in
// "<home>/Library/IM/<app key>/session.json" (readable by the app only); the next launch
// (applicationDidFinishLaunching) resumes that session through the transport and reports it with
// didAutoLoginWithInfo. Signing out forgets it.
class Client {
public:
    using LoginCompletion = std::function<void(const std::optional<LoginInfo>& info, const std::optional<Error>& error)>;
    using Completion = std::function<void(const std::optional<Error>& error)>;
    // The message the fetch was for (its attachment states and local paths updated) or the error.
    using FetchCompletion = std::function<void(const MessagePtr& message, const std::optional<Error>& error)>;
    // Kept messages reported to the delegates at once at most: a session's start that brings more reports them a
    // part at a time.
    static constexpr std::size_t kMaxKeptPerReport = 1000;

    static Client& shared();

    // Set-up. The app key has the form "organisation#application"; an empty key is refused.
    std::optional<Error> registerSDKWithAppKey(const std::string& appKey, const std::string& apnsCertName);
    bool isRegistered() const { return !appKey_.empty(); }
    const std::string& appKey() const { return appKey_; }
    const std::string& apnsCertName() const { return apnsCertName_; }

    // The default is a ScriptedTransport that accepts every sign-in. Replacing the transport does not sign out.
    void setTransport(std::shared_ptr<Transport> transport);
    std::shared_ptr<Transport> transport() const { return transport_; }

    // Application events, passed on by the app delegate with the application object.
    void applicationDidFinishLaunching(ui::Application& application, const base::Json& launchOptions);
    void applicationWillResignActive(ui::Application& application);
    void applicationDidEnterBackground(ui::Application& application);
    void applicationWillEnterForeground(ui::Application& application);
    void applicationDidBecomeActive(ui::Application& application);
    void applicationWillTerminate(ui::Application& application);
    // `deviceToken` holds the token's raw bytes.
    void didRegisterForRemoteNotificationsWithDeviceToken(ui::Application& application, const std::string& deviceToken);
    void didFailToRegisterForRemoteNotificationsWithError(ui::Application& application, const ui::Error& error);
    void didReceiveRemoteNotification(ui::Application& application, const base::Json& userInfo);
    void didReceiveLocalNotification(ui::Application& application, const ui::LocalNotification& notification);
    bool isInBackground() const { return inBackground_; }
    // The registered device token as lower-case hex, once known.
    const std::optional<std::string>& deviceToken() const { return deviceToken_; }

    // Signs in; `completion` (optional) runs later on the main run loop, before the delegates hear of it. A
    // successful sign-in opens the account's store.
    void login(const std::string& username, const std::string& password, LoginCompletion completion = {});
    // Signs out at once (the device token stays bound unless asked); the transport is told, and `completion`
    // (optional) runs later on the main run loop.
    void logout(bool unbindDeviceToken, Completion completion = {});
    bool isLoggedIn() const { return loginInfo_.has_value(); }
    bool isLoginInProgress() const { return loginInProgress_; }
    const std::optional<LoginInfo>& loginInfo() const { return loginInfo_; }
    // Whether messages can go out now (signed in and the connection is up).
    bool isConnected() const { return connected_.load(); }

    bool isAutoLoginEnabled() const { return autoLogin_; }
    void setIsAutoLoginEnabled(bool enabled);
    bool isAutoFetchBuddyList() const { return autoFetchBuddyList_; }
    void setIsAutoFetchBuddyList(bool enabled);

    // Delegates are held weakly; adding one twice keeps one entry.
    void addDelegate(const std::shared_ptr<ClientDelegate>& delegate);
    void removeDelegate(const ClientDelegate* delegate);

    // --- The signed-in account's store.
    // What opening the store at sign-in did to data of an older version: nothing when it was current (or has
    // been moved to the current layout), the error when it could not be moved or the store cannot be used.
    std::optional<Error> migrateDatabaseToLatestSDK();
    // Reads the stored conversations into the client's list; false without a usable store.
    bool loadDataFromDatabase();
    // The stored conversations, read again from the store (`append2Chat` is accepted for the caller's intent:
    // open chats keep their own conversation objects either way).
    std::vector<ConversationPtr> loadAllConversationsFromDatabase(bool append2Chat = false);
    // The client's current list of conversations; empty when signed out.
    std::vector<ConversationPtr> conversations() const;
    // The conversation with `chatter`, made when missing; nullptr when signed out or for an empty chatter.
    ConversationPtr conversationForChatter(const std::string& chatter, ConversationType type = ConversationType::Chat);
    // Removes the conversation (its messages too when asked); `announce` tells the delegates the new list.
    bool removeConversation(const std::string& chatter, bool deleteMessages, bool announce);
    int unreadMessagesCount() const;

    // --- Messages.
    // sendMessage takes a message with its receiver (`to`, or the conversation chatter), chat type, bodies and
    // ext; the client gives it its id, sender and time stamp, stores it as Pending, then Delivering (attachments
    // are uploaded first), and reports Delivered or Failed through didSendMessage. It returns the live message
    // at once. Command messages are sent but not stored.
    MessagePtr sendMessage(Message message);
    // Sends a failed or pending message of this account again (same id, so the other side keeps one copy);
    // false for any other message.
    bool resendMessage(const MessagePtr& message);
    // Writes the message's current ext to the store; false for a message the store does not hold.
    bool updateMessageExt(const MessagePtr& message);
    // Tells the sender that the message was displayed. Ignored for messages already acknowledged and for our
    // own. When connected it goes out and the message is marked acknowledged; when not, it is kept in the store
    // and sent with the next connection. Any thread.
    void sendReadAckForMessage(const MessagePtr& message);
    // Fetches the first body's attachment (full picture, voice, video or file), or the thumbnail of an image or
    // video body. The completion (optional for attachments) and the state events run on the main run loop. A file
    // larger than its cap fails: a thumbnail is a picture and takes the picture cap of the app's image loader, an
    // attachment the transfers' own cap.
    void fetchMessageAttachment(const MessagePtr& message, FetchCompletion completion = {});
    void fetchMessageThumbnail(const MessagePtr& message, FetchCompletion completion);

    // --- Bodies for sending.
    // A picture written as a JPEG with the given quality, with a thumbnail the library makes; nothing for a
    // picture without pixels or a write failure.
    std::optional<ImageBody> imageBody(const ui::Image& image, const std::string& displayName,
                                       const ImageOptions& options) const;
    static VoiceBody voiceBody(const std::string& path, const std::string& displayName, int durationSeconds) {
        return AttachmentFiles::voiceBody(path, displayName, durationSeconds);
    }
    static VideoBody videoBody(const std::string& path, const std::string& displayName) {
        return AttachmentFiles::videoBody(path, displayName);
    }
    std::filesystem::path attachmentFolder() const;

    // Groups of the signed-in account, as the service last reported them.
    const std::vector<Group>& groupList() const { return groups_; }
    // Groups whose messages raise no alert.
    const std::vector<std::string>& ignoredGroupIds() const { return ignoredGroupIds_; }
    void ignoreGroupPushNotification(const std::string& groupId, bool ignore);

    const PushOptions& pushNotificationOptions() const { return pushOptions_; }
    // Applies at once (the service is told with the next sign-in); nothing is refused today, so the result is
    // always empty.
    std::optional<Error> updatePushOptions(const PushOptions& options);

    // Forgets registration, account, delegates, groups and options, closes the store, ignores answers still
    // under way, and puts back a fresh default transport. Files stay on disk.
    void resetForTesting();

private:
    struct PendingFetch {
        std::vector<FetchCompletion> completions;
    };
    // A fetch under way: the message (conversation and id) and whether it is its thumbnail.
    using FetchKey = std::tuple<std::string, std::string, bool>;

    Client();
    void installTransport(std::shared_ptr<Transport> transport);
    void recordLifeCycle(EventLog::Name operation);
    void finishLogin(const std::string& username, bool automatic, std::optional<std::string> token,
                     std::optional<Error> error, LoginCompletion completion);
    void openMailbox(const std::string& username);
    void closeMailbox();
    std::shared_ptr<Mailbox> mailbox() const;
    // What a transport handed over and the main loop has not taken yet.
    struct Inbox {
        std::mutex mutex;
        std::vector<Received> items;
        std::weak_ptr<Transport> transport; // told once they are handled
    };
    // The delegates' calls for a batch, made once it is stored.
    using Announcements = std::vector<std::function<void()>>;

    // A message as it is stored for `account`, which received it.
    Message incoming(Message message, const std::string& account) const;
    // Takes what came and tells its transport it was handled.
    void takeInbox(const std::shared_ptr<Inbox>& inbox);
    // One path for everything that came: stored in one transaction, then announced.
    void receive(std::vector<Received> items);
    // What the session of an account being signed out still hands over: the service counts it as delivered, so it
    // is stored for the account's next sign-in (nobody is told now). Without such an account it is dropped.
    void keepForLeavingAccount(std::vector<Received> items);
    void receiveReadAck(const std::string& messageId, const std::string& from, recording::Lines& log,
                        Announcements& announcements);
    void receiveRefusal(const std::string& messageId, const std::string& from, const Error& error,
                        recording::Lines& log, Announcements& announcements);
    void connectionChanged(bool connected);
    void receiveGroups(std::vector<Group> groups);
    void signedOutByService(bool removed);
    void deliver(const MessagePtr& message);
    void uploadNext(const MessagePtr& message);
    void handOver(const MessagePtr& message);
    void finishSend(const MessagePtr& message, std::optional<Error> error);
    void flushQueuedReadAcks();
    void fetch(const MessagePtr& message, bool thumbnail, FetchCompletion completion);
    void finishFetch(const MessagePtr& message, bool thumbnail, std::optional<Error> error);
    std::vector<std::shared_ptr<ClientDelegate>> liveDelegates();
    void forEachDelegate(const std::function<void(ClientDelegate&)>& call);
    // Runs `task` on the main run loop unless the client was reset in between. Any thread.
    void postToMain(std::function<void()> task);
    std::filesystem::path appFolder() const;
    std::string sessionFile() const;
    void loadSession();
    void saveSession() const;
    void forgetSession() const;

    std::string appKey_;
    std::string apnsCertName_;
    std::shared_ptr<Transport> transport_;
    std::optional<LoginInfo> loginInfo_;
    bool loginInProgress_ = false;
    bool autoLogin_ = false;
    bool autoFetchBuddyList_ = false;
    bool inBackground_ = false;
    std::optional<std::string> deviceToken_;
    std::optional<LoginInfo> storedSession_;
    std::vector<std::weak_ptr<ClientDelegate>> delegates_;
    std::vector<Group> groups_;
    std::vector<std::string> ignoredGroupIds_;
    PushOptions pushOptions_;
    // The signed-in account's store; read from other threads, so guarded.
    mutable std::mutex mailboxMutex_;
    std::shared_ptr<Mailbox> mailbox_;
    // The store of the account being signed out, kept until the service has ended its session.
    std::shared_ptr<Mailbox> leavingMailbox_;
    std::string leavingAccount_;
    std::optional<Error> storeOutcome_;
    std::atomic<bool> connected_{false};
    bool flushingReadAcks_ = false;
    // Fetches under way, with the completions waiting for them.
    std::map<FetchKey, PendingFetch> fetches_;
    // Messages sent while signed out (not stored), by id, so updateMessageExt still finds them this run.
    std::map<std::string, MessagePtr> unstored_;
    // Messages on their way, by chatter, in the order they were sent; the first one is uploading or being sent.
    std::map<std::string, std::deque<MessagePtr>> outbox_;
    // Kept messages of the session's start stored so far, reported when their end comes (or a part at a time, when
    // there are very many).
    std::vector<MessagePtr> kept_;
    // Bumped by resetForTesting so that answers of an earlier test are dropped; read from transport threads.
    std::atomic<std::uint64_t> generation_{0};
};

} // namespace sdk::im
