#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "app/kit/AppLaunchServices.h"
#include "app/kit/TTCacheUtil.h"
#include "platform/base/Coder.h"
#include "platform/sdk/im/ClientDelegate.h"
#include "platform/ui/ApplicationDelegate.h"

class KVRUser;

namespace ui {
class NavigationController;
class ViewController;
} // namespace ui

// The application delegate: owns the main window and the current user for the life of the process, keeping the
// user in "com.kelvora.user.plist" in the documents folder; tells the instant-messaging library of every
// life-cycle event and, after start-up, hears its chat messages; receives pushes, local notifications and URLs
// handed over by other apps.
//
// The user record belongs to the data model, which is built on top of this kit, so the delegate holds it as a
// keyed-archivable object and `user()` / `setUser()` are templates whose record type defaults to KVRUser: the
// code that reads the user includes KVRUser.h, and the kit needs no link to the model. In the same way the
// start-up work that needs the server or the subsystems' screens is done by the installed AppLaunchServices.
class AppDelegate : public ui::ApplicationDelegate,
                    public sdk::im::ClientDelegate,
                    public std::enable_shared_from_this<AppDelegate> {
public:
    static constexpr const char* kUserFileName = "com.kelvora.user.plist";
    // Posted (object nil) on every push, local notification and incoming chat message; unread marks refresh on it.
    static constexpr const char* kMessageStateRefreshNotification = "com_kvr_message_state_refresh_notification";
    // Posted (object nil) when another shopper is held: another member, a sign-in or a sign-out. It comes once the
    // previous shopper's files are removed and the new user is held and stored, so whatever an observer asks the
    // server is asked for the new shopper. Open screens drop what they hold of the previous shopper's records.
    static constexpr const char* kUserChangedNotification = "com_kvr_user_changed_notification";
    // A new-message sound and vibration plays at most once in this many seconds.
    static constexpr double kSoundThrottleSeconds = 3.0;

    using NavigationBlock = std::function<void(const std::shared_ptr<ui::NavigationController>& navigation)>;

    // The shared application's delegate when it is an AppDelegate, else nullptr.
    static std::shared_ptr<AppDelegate> appDelegate();
    static std::filesystem::path applicationDocumentsDirectory();

    std::shared_ptr<ui::Window> window() const override { return window_; }
    void setWindow(std::shared_ptr<ui::Window> window) { window_ = std::move(window); }

    const std::shared_ptr<AppLaunchServices>& launchServices() const { return services_; }
    void setLaunchServices(std::shared_ptr<AppLaunchServices> services) { services_ = std::move(services); }

    // The current user; read from its file when none is held (nothing when the file is missing or unreadable,
    // and then the next call reads again).
    template <class User = KVRUser>
    std::shared_ptr<User> user() {
        if (!user_) user_ = TTCacheUtil::objectFromFile<User>(kUserFileName);
        return std::static_pointer_cast<User>(user_);
    }

    // Holds the new user, then archives it, or removes the file for nothing. The write's result is not needed:
    // the held user stays current either way, and a failed write keeps the previous file.
    // When the new user is another shopper than the one held (another member, or a sign-in or sign-out: a guest and
    // a member are two shoppers even under one id), every registered one-user file and cleaner is dropped first,
    // and kUserChangedNotification is posted last, so the next user never sees or sends the previous user's data.
    template <class User = KVRUser>
    void setUser(std::shared_ptr<User> user) {
        const std::shared_ptr<User> previous = this->user<User>();
        const auto shopper = [](const std::shared_ptr<User>& u) {
            return u ? std::optional<std::pair<std::int64_t, bool>>(std::pair(u->userID, u->isLogin)) : std::nullopt;
        };
        const bool anotherShopper = shopper(previous) != shopper(user);
        if (anotherShopper) removeUserData();
        user_ = std::move(user);
        ++userGeneration_;
        storeUser();
        if (services_) services_->didReplaceUser(*this);
        if (anotherShopper) postUserChanged();
    }

    // One user's data: a file of the documents folder (as TTCacheUtil names it), or a cleaner for data kept
    // elsewhere (user defaults, class-level stores). Registering the same file name twice keeps one entry.
    static void registerUserFile(std::string fileName);
    static void registerUserDataCleaner(std::function<void()> cleaner);
    // Removes every registered file and runs every cleaner; also used on sign-out.
    static void removeUserData();
    // Counts setUser calls, so that work started for one user can tell when another replaced it.
    std::uint64_t userGeneration() const { return userGeneration_; }

    // When the new-message sound last played; nothing since launch.
    std::optional<double> lastPlaySoundDate() const { return lastPlaySoundDate_; }
    void setLastPlaySoundDate(std::optional<double> date) { lastPlaySoundDate_ = date; }

    // --- Application life cycle.
    bool didFinishLaunching(ui::Application& application, const base::Json& options) override;
    void willResignActive(ui::Application& application) override;
    void didEnterBackground(ui::Application& application) override;
    void willEnterForeground(ui::Application& application) override;
    void didBecomeActive(ui::Application& application) override;
    // Saves the object store, then tells the instant-messaging library.
    void willTerminate(ui::Application& application) override;

    // --- Push registration, pushes, local notifications and URLs.
    void didRegisterForRemoteNotifications(ui::Application& application, const std::string& deviceToken) override;
    void didFailToRegisterForRemoteNotifications(ui::Application& application, const ui::Error& error) override;
    void didReceiveRemoteNotification(ui::Application& application, const base::Json& payload) override;
    void didReceiveLocalNotification(ui::Application& application,
                                     const ui::LocalNotification& notification) override;
    bool handleOpenURL(ui::Application& application, const std::string& url) override;
    bool openURL(ui::Application& application, const std::string& url, const std::string& sourceApplication,
                 const base::Json& annotation) override;

    // --- Chat manager delegate.
    void didReceiveMessage(const sdk::im::MessagePtr& message) override;
    // After every sign-in, once what the service kept meanwhile is stored: unread marks refresh, so messages that
    // came while the app was closed (or were left unread in an earlier run) show at once.
    void didFinishedReceiveOfflineMessages(const std::vector<sdk::im::MessagePtr>& messages) override;

    // Starts restoring the current user from the server.
    void loadUser();
    // Makes this delegate the chat manager's delegate (once), with callbacks on the main run loop.
    void registerNotifications();
    // Order notices: opens the order list on the selected tab.
    void didReceiveNotification(const base::Json& payload);
    // A local notification of a chat message: opens that chat.
    void didReceiveLocalNotification(const ui::LocalNotification& notification);
    // False for messages of a group whose alerts the user switched off.
    bool needShowNotification(const std::string& chatter) const;
    void showNotificationWithMessage(const sdk::im::Message& message);
    void playSoundAndVibration();
    // The chat sender "f" of a push: a text or a number's text; nothing when missing, empty or of another kind.
    static std::optional<std::string> getImId(const base::Json& payload);

    // Calls `block` with the selected tab's navigation stack unless a `Controller` is what that tab shows (also
    // through a navigation stack presented over it). Nothing happens without a tab bar at the root.
    template <class Controller>
    void checkViewControllerIsVisiable(const NavigationBlock& block) {
        checkVisible(
            [](const ui::ViewController& visible) { return dynamic_cast<const Controller*>(&visible) != nullptr; },
            block);
    }

    // Saves the object store (nothing is ever inserted, so this only creates its file).
    void saveContext();

    // Marks an existing file as excluded from backups (an extended attribute); false, logged, on failure.
    static constexpr const char* kExcludeFromBackupAttribute = "user.com.apple.metadata:com_apple_backup_excludeItem";
    static bool addSkipBackupAttributeToItemAtURL(const std::filesystem::path& file);

private:
    void storeUser();
    static void postUserChanged();
    void checkVisible(const std::function<bool(const ui::ViewController&)>& isWanted, const NavigationBlock& block);

    std::shared_ptr<ui::Window> window_;
    std::shared_ptr<base::Codable> user_;
    std::uint64_t userGeneration_ = 0;
    std::optional<double> lastPlaySoundDate_;
    std::shared_ptr<AppLaunchServices> services_;
};
