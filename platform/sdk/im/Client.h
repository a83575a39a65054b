#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/base/Json.h"
#include "platform/sdk/im/ClientDelegate.h"
#include "platform/sdk/im/Error.h"
#include "platform/sdk/im/Group.h"
#include "platform/sdk/im/LoginInfo.h"
#include "platform/sdk/im/PushOptions.h"
#include "platform/sdk/im/Transport.h"

namespace ui {
class Application;
struct Error;
struct LocalNotification;
} // namespace ui

namespace sdk::im {

// Stand-in for the hosted instant-messaging service's client library. One shared client, used from the main
// thread: registration, application life-cycle forwarding, sign-in (answered by a Transport), delegates called
// on the main run loop, groups and push display options. Every call is recorded in the sdk::EventLog (service
// "im"; passwords are never recorded). Conversations and message sending build on the same types later.
//
// Automatic sign-in: while enabled, a successful sign-in keeps the account and session token in
// "<home>/Library/IM/<app key>/session.json"; the next launch (applicationDidFinishLaunching) resumes that
// session through the transport and reports it with didAutoLoginWithInfo. Signing out forgets it.
class Client {
public:
    using LoginCompletion = std::function<void(const std::optional<LoginInfo>& info, const std::optional<Error>& error)>;
    using Completion = std::function<void(const std::optional<Error>& error)>;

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

    // Signs in; `completion` (optional) runs later on the main run loop, before the delegates hear of it.
    void login(const std::string& username, const std::string& password, LoginCompletion completion = {});
    // Signs out at once; the transport is told, and `completion` (optional) runs later on the main run loop.
    void logout(bool unbindDeviceToken, Completion completion = {});
    bool isLoggedIn() const { return loginInfo_.has_value(); }
    bool isLoginInProgress() const { return loginInProgress_; }
    const std::optional<LoginInfo>& loginInfo() const { return loginInfo_; }

    bool isAutoLoginEnabled() const { return autoLogin_; }
    void setIsAutoLoginEnabled(bool enabled);
    bool isAutoFetchBuddyList() const { return autoFetchBuddyList_; }
    void setIsAutoFetchBuddyList(bool enabled);

    // Delegates are held weakly; adding one twice keeps one entry.
    void addDelegate(const std::shared_ptr<ClientDelegate>& delegate);
    void removeDelegate(const ClientDelegate* delegate);

    // Groups of the signed-in account, as the service last reported them.
    const std::vector<Group>& groupList() const { return groups_; }
    // Groups whose messages raise no alert.
    const std::vector<std::string>& ignoredGroupIds() const { return ignoredGroupIds_; }
    void ignoreGroupPushNotification(const std::string& groupId, bool ignore);

    const PushOptions& pushNotificationOptions() const { return pushOptions_; }
    // Applies at once (the service is told with the next sign-in); nothing is refused today, so the result is
    // always empty.
    std::optional<Error> updatePushOptions(const PushOptions& options);

    // Messages. sendMessage takes a message with its receiver (`to`, or the conversation chatter), chat type,
    // bodies and ext; the client gives it its id, sender and time stamp, keeps it as Pending, then Delivering,
    // and reports Delivered or Failed through didSendMessage. It returns the live message at once.
    MessagePtr sendMessage(Message message);
    // Writes the message's current ext to the store; false for a message the client does not know.
    bool updateMessageExt(const MessagePtr& message);

    // Forgets registration, account, delegates, groups and options, ignores answers still under way, and puts
    // back a fresh default transport. The session file stays on disk.
    void resetForTesting();

private:
    Client();
    void installTransport(std::shared_ptr<Transport> transport);
    void recordLifeCycle(const char* operation);
    void finishLogin(const std::string& username, bool automatic, std::optional<std::string> token,
                     std::optional<Error> error, LoginCompletion completion);
    void receiveMessage(Message message);
    void receiveGroups(std::vector<Group> groups);
    void signedOutByService(bool removed);
    std::vector<std::shared_ptr<ClientDelegate>> liveDelegates();
    void forEachDelegate(const std::function<void(ClientDelegate&)>& call);
    // Runs `task` on the main run loop unless the client was reset in between.
    void postToMain(std::function<void()> task);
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
    // Messages sent in this run, by id.
    std::map<std::string, MessagePtr> messages_;
    std::uint64_t nextMessageNumber_ = 0;
    // Bumped by resetForTesting so that answers of an earlier test are dropped; read from transport threads.
    std::atomic<std::uint64_t> generation_{0};
};

} // namespace sdk::im
