/*
 * Runs the account session of the chat library and tells delegates what happens to it. Registering
 * sets the app key and loads the stored session; a login, or an automatic one at launch, goes to
 * the transport, and finishLogin then opens the account's mailbox. Transport answers and events
 * may come on other threads, so they pass through postToMain before they touch the session state.
 * Signing out closes the mailbox and clears the stored session. The mailbox pointer has its own
 * mutex.
 */
#include "platform/sdk/im/Client.h"

#include <algorithm>
#include <iterator>
#include <nlohmann/json.hpp>

#include <cctype>

#include "platform/base/AtomicFile.h"
#include "platform/base/Clock.h"
#include "platform/base/PrivateFiles.h"
#include "platform/base/RunLoop.h"
#include "platform/base/Sandbox.h"
#include "platform/sdk/im/EventRecording.h"
#include "platform/sdk/im/Mailbox.h"
#include "platform/sdk/im/ScriptedTransport.h"
#include "platform/ui/Error.h"
#include "platform/ui/LocalNotification.h"

namespace sdk::im {

namespace {

using recording::errorJson;
using recording::record;

// Reads the bytes as unsigned, so the shift gives 0 to 15 for high bytes too: the byte 0xAF
// becomes "af".
std::string hex(const std::string& bytes) {
    static const char digits[] = "0123456789abcdef";
    std::string text;
    text.reserve(bytes.size() * 2);
    for (unsigned char byte : bytes) {
        text.push_back(digits[byte >> 4]);
        text.push_back(digits[byte & 0x0f]);
    }
    return text;
}

// The session file is a plain JSON object; anything unreadable counts as no stored session.
constexpr std::size_t kMaxSessionFileBytes = 64 * 1024;

// A name usable as one folder: letters, digits, '.', '-' and '_' stay, every other byte becomes "%XX".
std::string folderName(const std::string& text) {
    static const char digits[] = "0123456789ABCDEF";
    std::string name;
    for (unsigned char c : text) {
        // For example "a@b" becomes "a%40b". A '%' in the name is escaped as well, so it cannot be
        // mistaken for an escape made here.
        if (std::isalnum(c) || c == '.' || c == '-' || c == '_') {
            name.push_back(static_cast<char>(c));
        } else {
            name.push_back('%');
            name.push_back(digits[c >> 4]);
            name.push_back(digits[c & 0x0f]);
        }
    }
    // "." and ".." pass the loop unchanged but would name the parent's own folder or the one above
    // it; the underscore makes them ordinary names.
    if (name.empty() || name == "." || name == "..") name = "_" + name;
    return name;
}

} // namespace

Client& Client::shared() {
    static Client client;
    return client;
}

Client::Client() {
    installTransport(std::make_shared<ScriptedTransport>());
}

std::optional<Error> Client::registerSDKWithAppKey(const std::string& appKey, const std::string& apnsCertName) {
    record("registerSDKWithAppKey", {{"appKey", appKey}, {"apnsCertName", apnsCertName}});
    // A refused key leaves an earlier registration and its session as they were.
    if (appKey.empty()) return Error{ErrorCode::NotRegistered, "empty app key"};
    appKey_ = appKey;
    apnsCertName_ = apnsCertName;
    // Must follow the assignment of appKey_, because the session file's path is built from the
    // key.
    loadSession();
    return std::nullopt;
}

void Client::setTransport(std::shared_ptr<Transport> transport) {
    // Null selects the scripted transport, so transport_ is set from the constructor on and the
    // other methods call it without a check.
    if (!transport) transport = std::make_shared<ScriptedTransport>();
    installTransport(std::move(transport));
}

void Client::installTransport(std::shared_ptr<Transport> transport) {
    // Detaches the old transport first, so that its events no longer reach this client once it is
    // replaced.
    if (transport_) transport_->setEvents({});
    transport_ = std::move(transport);
    // The events run on transport threads; each hops to the main run loop first. What the service pushed waits in
    // the inbox: the first of a batch posts the task that takes all of it.
    auto inbox = std::make_shared<Inbox>();
    inbox->transport = transport_;
    Transport::Events events;
    events.received = [this, inbox](std::vector<Received> items) {
        bool first = false;
        {
            std::lock_guard lock(inbox->mutex);
            // If 2 items arrive and then 3 more before the main loop runs, the first call posts
            // the task and the second only appends, so one takeInbox finds all 5 in arrival order.
            // The emptiness test and the insertion share one lock; otherwise two threads could
            // both see an empty inbox.
            first = inbox->items.empty();
            if (first) {
                inbox->items = std::move(items);
            } else {
                std::move(items.begin(), items.end(), std::back_inserter(inbox->items));
            }
        }
        if (first) postToMain([this, inbox] { takeInbox(inbox); });
    };
    events.connectionChanged = [this](bool connected) { postToMain([this, connected] { connectionChanged(connected); }); };
    events.groupListReceived = [this](std::vector<Group> groups) {
        postToMain([this, groups = std::move(groups)]() mutable { receiveGroups(std::move(groups)); });
    };
    events.loggedInFromOtherDevice = [this] { postToMain([this] { signedOutByService(false); }); };
    events.removedFromServer = [this] { postToMain([this] { signedOutByService(true); }); };
    transport_->setEvents(std::move(events));
}

// Remembers the generation at posting time and runs the task only if it is still the same. A task
// posted at generation 3 is dropped, along with any completion it carries, once resetForTesting
// has moved to 4. Posts come from transport threads too, hence the atomic load.
void Client::postToMain(std::function<void()> task) {
    const std::uint64_t generation = generation_.load();
    base::RunLoop::main().post([this, generation, task = std::move(task)] {
        if (generation == generation_.load()) task();
    });
}

// Life cycle ------------------------------------------------------------------------------------------------

void Client::recordLifeCycle(EventLog::Name operation) {
    record(operation);
}

void Client::applicationDidFinishLaunching(ui::Application& /*application*/, const base::Json& launchOptions) {
    record("applicationDidFinishLaunching", {{"launchOptions", launchOptions}});
    // Both autoLogin_ and storedSession_ can come from the session file, so registration has to
    // happen before this call for a stored session to be resumed. An account already signed in, or
    // a login under way, is left alone.
    if (!autoLogin_ || !storedSession_ || loginInfo_ || loginInProgress_ || !isRegistered()) return;
    // Set before the request, so a manual login made while the session is being resumed is refused
    // with OperationInProgress.
    loginInProgress_ = true;
    const LoginInfo session = *storedSession_;
    record("autoLogin", {{"username", session.username}});
    transport_->resumeSession(session, [this, username = session.username](std::optional<std::string> token,
                                                                            std::optional<Error> error) {
        postToMain([this, username, token = std::move(token), error = std::move(error)]() mutable {
            finishLogin(username, true, std::move(token), std::move(error), {});
        });
    });
}

void Client::applicationWillResignActive(ui::Application& /*application*/) {
    recordLifeCycle("applicationWillResignActive");
}

void Client::applicationDidEnterBackground(ui::Application& /*application*/) {
    inBackground_ = true;
    recordLifeCycle("applicationDidEnterBackground");
}

void Client::applicationWillEnterForeground(ui::Application& /*application*/) {
    inBackground_ = false;
    recordLifeCycle("applicationWillEnterForeground");
}

void Client::applicationDidBecomeActive(ui::Application& /*application*/) {
    // Clears the flag as applicationWillEnterForeground does, so it is false once the app is
    // active, whichever of the two calls comes. Resigning active does not set it.
    inBackground_ = false;
    recordLifeCycle("applicationDidBecomeActive");
}

void Client::applicationWillTerminate(ui::Application& /*application*/) {
    recordLifeCycle("applicationWillTerminate");
}

void Client::didRegisterForRemoteNotificationsWithDeviceToken(ui::Application& /*application*/,
                                                               const std::string& deviceToken) {
    // The token arrives as raw bytes and is kept as text, two digits a byte: 32 bytes become 64
    // characters.
    deviceToken_ = hex(deviceToken);
    record("didRegisterForRemoteNotificationsWithDeviceToken", {{"deviceToken", *deviceToken_}});
}

void Client::didFailToRegisterForRemoteNotificationsWithError(ui::Application& /*application*/,
                                                              const ui::Error& error) {
    record("didFailToRegisterForRemoteNotificationsWithError",
           {{"domain", error.domain}, {"code", error.code}, {"description", error.description}});
}

void Client::didReceiveRemoteNotification(ui::Application& /*application*/, const base::Json& userInfo) {
    record("didReceiveRemoteNotification", {{"userInfo", userInfo}});
}

void Client::didReceiveLocalNotification(ui::Application& /*application*/, const ui::LocalNotification& notification) {
    // The alert quotes a chat message and user info values are arbitrary: the log keeps the names of the keys.
    base::Json keys = base::Json::array();
    for (const auto& [key, value] : notification.userInfo) keys.push_back(key);
    record("didReceiveLocalNotification", {{"hasAlertBody", !notification.alertBody.empty()}, {"userInfoKeys", keys}});
}

// Account ---------------------------------------------------------------------------------------------------

void Client::login(const std::string& username, const std::string& password, LoginCompletion completion) {
    // The record carries the username only; the password goes to the transport and is not stored
    // in this class.
    record("login", {{"username", username}});
    std::optional<Error> refusal;
    // The first matching reason wins, so an unregistered library reports NotRegistered even for an
    // empty username.
    if (!isRegistered()) {
        refusal = Error{ErrorCode::NotRegistered, "the library is not registered"};
    } else if (username.empty()) {
        refusal = Error{ErrorCode::InvalidUsername, "empty username"};
    } else if (loginInfo_) {
        refusal = Error{ErrorCode::AlreadyLoggedIn, "already logged in as " + loginInfo_->username};
    } else if (loginInProgress_) {
        refusal = Error{ErrorCode::OperationInProgress, "a login is in progress"};
    }
    if (refusal) {
        // Refusals still answer later, like every other answer of the library.
        postToMain([completion = std::move(completion), refusal = *refusal] {
            if (completion) completion(std::nullopt, refusal);
        });
        return;
    }
    loginInProgress_ = true;
    transport_->login(username, password, [this, username, completion = std::move(completion)](
                                              std::optional<std::string> token, std::optional<Error> error) mutable {
        postToMain([this, username, token = std::move(token), error = std::move(error),
                    completion = std::move(completion)]() mutable {
            finishLogin(username, false, std::move(token), std::move(error), std::move(completion));
        });
    });
}

void Client::finishLogin(const std::string& username, bool automatic, std::optional<std::string> token,
                         std::optional<Error> error, LoginCompletion completion) {
    // Cleared before any callback runs, so a completion that sees a failure may call login again
    // at once.
    loginInProgress_ = false;
    std::optional<LoginInfo> info;
    // An error outranks a token: when both come, the login counts as failed. An answer with
    // neither is turned into an error, so callers get either an info or an error.
    if (!error) {
        if (!token) {
            error = Error{ErrorCode::ServerNotReachable, "no session from the service"};
        } else {
            info = LoginInfo{username, *token};
            loginInfo_ = info;
            // The session signed out before this one has ended: nothing more comes for its account.
            leavingMailbox_.reset();
            leavingAccount_.clear();
            openMailbox(username);
            // Without automatic login the token stays in memory and is not written to the session
            // file.
            if (autoLogin_) {
                storedSession_ = info;
                saveSession();
            }
        }
    }
    // Other failures, such as an unreachable service, keep the stored session, so a later launch
    // can try it again.
    if (automatic && error && error->code == ErrorCode::ServerAuthenticationFailure) {
        // A session the service no longer honours is not tried again at the next launch.
        storedSession_.reset();
        forgetSession();
    }
    record(automatic ? EventLog::Name("didAutoLogin") : EventLog::Name("didLogin"),
           {{"username", username}, {"succeeded", info.has_value()}, {"error", errorJson(error)}});
    if (completion) completion(info, error);
    if (info) {
        // openMailbox set connected_ to false by way of closeMailbox, so the real state is read
        // from the transport again here. This comes after the completion and before the delegates
        // are told.
        connected_ = transport_->isConnected();
        flushQueuedReadAcks();
    }
    forEachDelegate([&](ClientDelegate& delegate) {
        if (automatic) {
            delegate.didAutoLoginWithInfo(info, error);
        } else {
            delegate.didLoginWithInfo(info, error);
        }
    });
}

void Client::logout(bool unbindDeviceToken, Completion completion) {
    record("logout", {{"unbindDeviceToken", unbindDeviceToken}, {"wasLoggedIn", loginInfo_.has_value()}});
    // A logout without a login still answers later, through both the completion and the delegates,
    // like a real one.
    if (!loginInfo_) {
        postToMain([this, completion = std::move(completion)] {
            const Error error{ErrorCode::NotLoggedIn, "not logged in"};
            if (completion) completion(error);
            forEachDelegate([&](ClientDelegate& delegate) { delegate.didLogoffWithError(error); });
        });
        return;
    }
    // Until the service has ended the session, what it still hands over is kept for this account.
    leavingAccount_ = loginInfo_->username;
    leavingMailbox_ = mailbox();
    loginInfo_.reset();
    closeMailbox();
    groups_.clear();
    // The account is signed out here at once, whatever the service answers later. An error from
    // the service is passed on, but the session is not restored.
    storedSession_.reset();
    forgetSession();
    transport_->logout([this, completion = std::move(completion)](std::optional<Error> error) mutable {
        postToMain([this, error = std::move(error), completion = std::move(completion)] {
            leavingMailbox_.reset();
            leavingAccount_.clear();
            if (completion) completion(error);
            forEachDelegate([&](ClientDelegate& delegate) { delegate.didLogoffWithError(error); });
        });
    });
}

void Client::setIsAutoLoginEnabled(bool enabled) {
    record("setIsAutoLoginEnabled", {{"enabled", enabled}});
    autoLogin_ = enabled;
    // Turning the setting on during a session stores that session straight away; turning it off
    // drops the stored one. The file is saved in both cases, so the setting itself outlasts the
    // launch.
    if (enabled && loginInfo_) storedSession_ = loginInfo_;
    if (!enabled) storedSession_.reset();
    if (isRegistered()) saveSession();
}

void Client::setIsAutoFetchBuddyList(bool enabled) {
    record("setIsAutoFetchBuddyList", {{"enabled", enabled}});
    autoFetchBuddyList_ = enabled;
}

// Events from the service -----------------------------------------------------------------------------------

void Client::receiveGroups(std::vector<Group> groups) {
    // The task may have been queued before a sign-out; a list that arrives after it belongs to no
    // account and is dropped. An accepted list replaces the old one as a whole.
    if (!loginInfo_) return;
    groups_ = std::move(groups);
    record("didUpdateGroupList", {{"count", groups_.size()}});
    forEachDelegate([&](ClientDelegate& delegate) { delegate.didUpdateGroupList(groups_, std::nullopt); });
}

void Client::signedOutByService(bool removed) {
    // Ignores the event when the account is already gone, so delegates are not told of a second
    // sign-out. Unlike logout, this path sets no leaving mailbox, since the service has ended the
    // session itself.
    if (!loginInfo_) return;
    record(removed ? EventLog::Name("didRemovedFromServer") : EventLog::Name("didLoginFromOtherDevice"),
           {{"username", loginInfo_->username}});
    loginInfo_.reset();
    closeMailbox();
    groups_.clear();
    storedSession_.reset();
    forgetSession();
    forEachDelegate([&](ClientDelegate& delegate) {
        if (removed) {
            delegate.didRemovedFromServer();
        } else {
            delegate.didLoginFromOtherDevice();
        }
    });
}

// Delegates -------------------------------------------------------------------------------------------------

void Client::addDelegate(const std::shared_ptr<ClientDelegate>& delegate) {
    if (!delegate) return;
    record("addDelegate");
    // Entries are weak, so the client does not keep a delegate alive. Adding one twice leaves one
    // entry, and it is called once per event.
    for (const auto& existing : delegates_) {
        if (existing.lock() == delegate) return;
    }
    delegates_.push_back(delegate);
}

void Client::removeDelegate(const ClientDelegate* delegate) {
    record("removeDelegate");
    std::erase_if(delegates_, [delegate](const std::weak_ptr<ClientDelegate>& entry) {
        auto live = entry.lock();
        // Expired entries are swept out as well. That covers a delegate that removes itself in its
        // destructor, when its weak entry can no longer be locked. A null argument removes only
        // expired entries.
        return !live || live.get() == delegate;
    });
}

std::vector<std::shared_ptr<ClientDelegate>> Client::liveDelegates() {
    std::erase_if(delegates_, [](const std::weak_ptr<ClientDelegate>& entry) { return entry.expired(); });
    std::vector<std::shared_ptr<ClientDelegate>> live;
    for (const auto& entry : delegates_) {
        if (auto delegate = entry.lock()) live.push_back(std::move(delegate));
    }
    return live;
}

void Client::forEachDelegate(const std::function<void(ClientDelegate&)>& call) {
    // A snapshot, so delegates may add or remove delegates from inside a callback.
    for (const auto& delegate : liveDelegates()) call(*delegate);
}

// Groups and push options -----------------------------------------------------------------------------------

void Client::ignoreGroupPushNotification(const std::string& groupId, bool ignore) {
    record("ignoreGroupPushNotification", {{"groupId", groupId}, {"ignore", ignore}});
    // The list holds an id at most once; ignoring it again or restoring an unknown id changes
    // nothing.
    auto it = std::find(ignoredGroupIds_.begin(), ignoredGroupIds_.end(), groupId);
    if (ignore && it == ignoredGroupIds_.end()) ignoredGroupIds_.push_back(groupId);
    if (!ignore && it != ignoredGroupIds_.end()) ignoredGroupIds_.erase(it);
}

std::optional<Error> Client::updatePushOptions(const PushOptions& options) {
    record("updatePushOptions", {{"displayStyle", static_cast<int>(options.displayStyle)},
                                 {"nickname", options.nickname},
                                 {"noDisturbing", options.noDisturbing},
                                 {"noDisturbingStartHour", options.noDisturbingStartHour},
                                 {"noDisturbingEndHour", options.noDisturbingEndHour}});
    pushOptions_ = options;
    return std::nullopt;
}

// Session file ----------------------------------------------------------------------------------------------

std::filesystem::path Client::appFolder() const {
    // "#" and "/" of the key must not shape the path.
    std::string folder = appKey_;
    // The key "shop#demo" gives the folder "shop_demo". A key that is just "." or ".." has none of
    // these characters and needs the check that follows.
    std::replace_if(folder.begin(), folder.end(), [](char c) { return c == '/' || c == '#' || c == '\\'; }, '_');
    if (folder == "." || folder == "..") folder = "_";
    return base::sandbox::home() / "Library" / "IM" / folder;
}

std::string Client::sessionFile() const {
    return (appFolder() / "session.json").string();
}

std::filesystem::path Client::attachmentFolder() const {
    return appFolder() / "files";
}

void Client::openMailbox(const std::string& username) {
    // Ends the previous account's state first. This also clears storeOutcome_, which is set again
    // below.
    closeMailbox();
    Mailbox::Hooks hooks;
    hooks.unreadCountChanged = [this] {
        postToMain([this] { forEachDelegate([](ClientDelegate& delegate) { delegate.didUnreadMessagesCountChanged(); }); });
    };
    // The list is read when the posted task runs, not when the change happens, so delegates
    // receive the state of that moment.
    hooks.conversationListChanged = [this] {
        postToMain([this] {
            const auto list = conversations();
            forEachDelegate([&](ClientDelegate& delegate) { delegate.didUpdateConversationList(list); });
        });
    };
    std::optional<Error> migration;
    Error error;
    auto opened = Mailbox::open(appFolder() / folderName(username) / "messages.sqlite", AttachmentFiles(attachmentFolder()),
                                std::move(hooks), migration, error);
    // After a successful open this holds what the migration reported, possibly nothing; after a
    // failed one, the reason. A failed open does not undo the login: the account stays signed in
    // with a null mailbox.
    storeOutcome_ = opened ? migration : std::optional<Error>(error);
    int interrupted = 0;
    // Runs before the mailbox is published in mailbox_, so no send of the new session can be among
    // those marked as failed.
    if (opened) interrupted = opened->failInterruptedSends();
    record("openStore", {{"username", username},
                         {"versionFound", opened ? opened->storeVersionFound() : -1},
                         {"interruptedSendsFailed", interrupted},
                         {"error", errorJson(storeOutcome_)}});
    // The lock covers only the assignment, so a thread calling mailbox() does not wait while the
    // store is being opened.
    std::lock_guard lock(mailboxMutex_);
    mailbox_ = std::move(opened);
}

void Client::closeMailbox() {
    // These members belong to the account whose mailbox closes; emptying them together keeps its
    // entries from reaching the next account. openMailbox passes through here too, so what should
    // outlast a login must be set after it.
    connected_ = false;
    kept_.clear();
    fetches_.clear();
    unstored_.clear();
    outbox_.clear();
    std::lock_guard lock(mailboxMutex_);
    mailbox_.reset();
    storeOutcome_.reset();
}

std::shared_ptr<Mailbox> Client::mailbox() const {
    // Returns a shared copy, so the mailbox stays valid for the caller even if closeMailbox runs
    // meanwhile. The result is null when no account is signed in or its store could not be opened,
    // so callers must check it.
    std::lock_guard lock(mailboxMutex_);
    return mailbox_;
}

void Client::loadSession() {
    // Cleared first, so a missing or unreadable file cannot leave the session of an earlier app
    // key in place.
    storedSession_.reset();
    const auto text = base::AtomicFile::read(sessionFile(), kMaxSessionFileBytes);
    if (!text) return;
    const auto json = base::parseJson(*text);
    if (!json || !json->is_object()) return;
    // Read apart from the session, since saveSession writes the setting even when there is none. A
    // missing or non-boolean value leaves autoLogin_ unchanged.
    if (auto it = json->find("autoLogin"); it != json->end() && it->is_boolean()) autoLogin_ = it->get<bool>();
    auto username = json->find("username");
    auto token = json->find("token");
    // The session counts only when both parts are strings and the username is not empty; half a
    // session is treated as none.
    if (username != json->end() && username->is_string() && !username->get<std::string>().empty() &&
        token != json->end() && token->is_string()) {
        storedSession_ = LoginInfo{username->get<std::string>(), token->get<std::string>()};
    }
}

void Client::saveSession() const {
    if (!isRegistered()) return;
    base::Json json = {{"autoLogin", autoLogin_}};
    if (storedSession_) {
        json["username"] = storedSession_->username;
        json["token"] = storedSession_->token;
    }
    const std::filesystem::path path = sessionFile();
    // Best effort: a lost file only costs the automatic sign-in. The session signs the account in; like every
    // file of the app it is private from the moment it exists.
    base::PrivateFiles::makeFolders(path.parent_path());
    base::AtomicFile::write(path, base::writeJson(json));
}

void Client::forgetSession() const {
    // Rewrites the file instead of deleting it, which keeps the autoLogin setting. The token
    // disappears from it only because callers reset storedSession_ first.
    saveSession();
}

void Client::resetForTesting() {
    // Comes first so that tasks already posted to the main loop do nothing when they run, instead
    // of acting on the fresh state.
    ++generation_;
    appKey_.clear();
    apnsCertName_.clear();
    loginInfo_.reset();
    loginInProgress_ = false;
    autoLogin_ = false;
    autoFetchBuddyList_ = false;
    inBackground_ = false;
    deviceToken_.reset();
    storedSession_.reset();
    delegates_.clear();
    groups_.clear();
    ignoredGroupIds_.clear();
    pushOptions_ = PushOptions{};
    closeMailbox();
    leavingMailbox_.reset();
    leavingAccount_.clear();
    flushingReadAcks_ = false;
    // Installing a new transport also detaches the old one and gives the client an empty inbox.
    installTransport(std::make_shared<ScriptedTransport>());
}

} // namespace sdk::im
