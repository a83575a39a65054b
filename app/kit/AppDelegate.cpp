/*
 * Forwards application events to two receivers: the installed launch services, which may be
 * absent, and the instant-messaging client. Most handlers are thin and check `services_` first, so
 * a delegate without services still answers every event. The file also keeps a process-wide
 * registry of per-user files and cleaners, which `removeUserData` works through when one shopper
 * replaces another. The remaining code does its own work: storing the user, reading a push's
 * sender, finding what the selected tab shows and marking files as excluded from backup.
 */
#include "app/kit/AppDelegate.h"

#include <sys/xattr.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <iostream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/base/LogLine.h"
#include "platform/base/NotificationCenter.h"
#include "platform/base/ValueReading.h"
#include "platform/sdk/im/Client.h"
#include "platform/ui/Application.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TabBarController.h"
#include "platform/ui/Window.h"

// The dynamic cast gives null both when no delegate is set and when the delegate is of another
// type, so callers must check the result.
std::shared_ptr<AppDelegate> AppDelegate::appDelegate() {
    return std::dynamic_pointer_cast<AppDelegate>(ui::Application::shared().delegate());
}

std::filesystem::path AppDelegate::applicationDocumentsDirectory() { return TTCacheUtil::documentDirectory(); }

namespace {

struct UserDataRegistry {
    std::vector<std::string> files;
    std::vector<std::function<void()>> cleaners;
};

// Built on first use, so code that registers during static initialization in another file still
// finds a constructed registry. There is no lock, so registration and removal must not run at the
// same time on different threads.
UserDataRegistry& userDataRegistry() {
    static UserDataRegistry registry;
    return registry;
}

} // namespace

// The linear search keeps names unique: registering "a.plist" twice leaves one entry, and
// `removeUserData` deletes it once.
void AppDelegate::registerUserFile(std::string fileName) {
    auto& files = userDataRegistry().files;
    if (std::find(files.begin(), files.end(), fileName) == files.end()) files.push_back(std::move(fileName));
}

// An empty function is dropped here because calling it later would throw. Unlike file names,
// cleaners cannot be compared, so one registered twice runs twice.
void AppDelegate::registerUserDataCleaner(std::function<void()> cleaner) {
    if (cleaner) userDataRegistry().cleaners.push_back(std::move(cleaner));
}

// Files go first, then cleaners in registration order. Entries stay registered, so the same list
// serves the next change of user. A cleaner must not register another one, since growing the
// vector would invalidate this loop.
void AppDelegate::removeUserData() {
    const auto& registry = userDataRegistry();
    for (const auto& file : registry.files) TTCacheUtil::removeObjectForName(file);
    for (const auto& cleaner : registry.cleaners) cleaner();
}

void AppDelegate::postUserChanged() {
    base::NotificationCenter::defaultCenter().post(kUserChangedNotification, nullptr);
}

// Runs after `setUser` has assigned `user_`, so the file follows the held value. With no user the
// file must go, or the next `user()` call would read the old shopper back from disk.
void AppDelegate::storeUser() {
    if (user_) {
        TTCacheUtil::writeObject(user_.get(), kUserFileName);
    } else {
        TTCacheUtil::removeObjectForName(kUserFileName);
    }
}

// --- Application life cycle.

bool AppDelegate::didFinishLaunching(ui::Application& application, const base::Json& options) {
    // The services' own result is not used; launching reports success with or without them.
    if (services_) services_->didFinishLaunching(*this, application, options);
    return true;
}

void AppDelegate::willResignActive(ui::Application& application) {
    sdk::im::Client::shared().applicationWillResignActive(application);
}

void AppDelegate::didEnterBackground(ui::Application& application) {
    sdk::im::Client::shared().applicationDidEnterBackground(application);
}

void AppDelegate::willEnterForeground(ui::Application& application) {
    sdk::im::Client::shared().applicationWillEnterForeground(application);
}

void AppDelegate::didBecomeActive(ui::Application& application) {
    sdk::im::Client::shared().applicationDidBecomeActive(application);
}

void AppDelegate::willTerminate(ui::Application& application) {
    saveContext();
    sdk::im::Client::shared().applicationWillTerminate(application);
}

// --- Push registration, pushes, local notifications and URLs.

void AppDelegate::didRegisterForRemoteNotifications(ui::Application& application, const std::string& deviceToken) {
    // The services receive the token before the messaging client does; the failure handler below
    // keeps the same order.
    if (services_) services_->didRegisterForRemoteNotifications(deviceToken);
    sdk::im::Client::shared().didRegisterForRemoteNotificationsWithDeviceToken(application, deviceToken);
}

void AppDelegate::didFailToRegisterForRemoteNotifications(ui::Application& application, const ui::Error& error) {
    if (services_) services_->didFailToRegisterForRemoteNotifications(error);
    sdk::im::Client::shared().didFailToRegisterForRemoteNotificationsWithError(application, error);
}

void AppDelegate::didReceiveRemoteNotification(ui::Application& application, const base::Json& payload) {
    if (services_) services_->didReceiveRemoteNotification(application, payload);
}

void AppDelegate::didReceiveLocalNotification(ui::Application& application,
                                              const ui::LocalNotification& notification) {
    sdk::im::Client::shared().didReceiveLocalNotification(application, notification);
    // Calls the one-argument overload, which passes the notification on to the services. The
    // messaging client has already been told by then.
    didReceiveLocalNotification(notification);
}

bool AppDelegate::handleOpenURL(ui::Application&, const std::string& url) {
    // Without services the URL counts as not handled, whereas `openURL` below answers true. Both
    // match the defaults in AppLaunchServices.
    return services_ ? services_->handleOpenURL(url) : false;
}

bool AppDelegate::openURL(ui::Application&, const std::string& url, const std::string& sourceApplication,
                          const base::Json& annotation) {
    return services_ ? services_->openURL(url, sourceApplication, annotation) : true;
}

void AppDelegate::didReceiveMessage(const sdk::im::MessagePtr& message) {
    if (services_ && message) services_->didReceiveMessage(message);
}

// The messages themselves are not needed: observers only get the signal to refresh, even when the
// list is empty.
void AppDelegate::didFinishedReceiveOfflineMessages(const std::vector<sdk::im::MessagePtr>&) {
    base::NotificationCenter::defaultCenter().post(kMessageStateRefreshNotification, nullptr);
}

// --- The delegate's own steps.

void AppDelegate::loadUser() {
    if (services_) services_->loadUser();
}

void AppDelegate::registerNotifications() {
    auto& client = sdk::im::Client::shared();
    // Removing first makes repeated calls harmless: a second call replaces the earlier
    // registration instead of adding to it.
    client.removeDelegate(this);
    // A delegate not owned by a shared pointer cannot be held (weakly) by the library.
    if (auto self = weak_from_this().lock()) client.addDelegate(self);
}

void AppDelegate::didReceiveNotification(const base::Json& payload) {
    if (services_) services_->didReceiveNotification(payload);
}

void AppDelegate::didReceiveLocalNotification(const ui::LocalNotification& notification) {
    if (services_) services_->didReceiveLocalNotification(notification);
}

// True unless `chatter` is in the client's ignored group list, so an empty list lets everything
// through.
bool AppDelegate::needShowNotification(const std::string& chatter) const {
    const auto& ignored = sdk::im::Client::shared().ignoredGroupIds();
    return std::find(ignored.begin(), ignored.end(), chatter) == ignored.end();
}

void AppDelegate::showNotificationWithMessage(const sdk::im::Message& message) {
    if (services_) services_->showNotificationWithMessage(message);
}

void AppDelegate::playSoundAndVibration() {
    if (services_) services_->playSoundAndVibration();
}

// Both accepted kinds end as text: {"f": "anna"} gives "anna" and {"f": 42} gives "42". An empty
// string or a value of another kind leaves `chatter` empty and so gives no result.
std::optional<std::string> AppDelegate::getImId(const base::Json& payload) {
    const base::Json* value = base::objectForKeyNotNull(payload, "f");
    if (value == nullptr) return std::nullopt;
    std::string chatter;
    if (value->is_string()) {
        chatter = value->get<std::string>();
    } else if (value->is_number()) {
        chatter = base::describe(*value);
    }
    // Lists, dictionaries and flags name no chat account.
    if (chatter.empty()) return std::nullopt;
    return chatter;
}

// Walks from the window's root to the selected tab's navigation stack, then to the screen it
// shows, and stops quietly if the window, tab bar or stack is missing. The block gets the tab's
// own stack, not a presented one. For example, with a chat stack presented over the tab and a chat
// wanted, the loop reaches the chat screen and the block is not called.
void AppDelegate::checkVisible(const std::function<bool(const ui::ViewController&)>& isWanted,
                               const NavigationBlock& block) {
    if (!window_) return;
    auto tabBar = std::dynamic_pointer_cast<ui::TabBarController>(window_->rootViewController());
    if (!tabBar) return;
    auto navigation = std::dynamic_pointer_cast<ui::NavigationController>(tabBar->selectedViewController());
    // Every tab is a navigation stack; anything else has no stack to push on.
    if (!navigation) return;
    auto visible = navigation->visibleViewController();
    // A screen presented over the tab comes in its own navigation stack (the chat does): look at what it shows.
    while (auto presentedStack = std::dynamic_pointer_cast<ui::NavigationController>(visible)) {
        auto shown = presentedStack->visibleViewController();
        // A stack that shows nothing, or reports itself, would never let the loop move on, so the
        // search ends with the stack as the visible screen.
        if (!shown || shown == visible) break;
        visible = shown;
    }
    // If no screen is visible at all, `isWanted` is not asked and the block still runs.
    if (visible && isWanted(*visible)) return;
    if (block) block(navigation);
}

void AppDelegate::saveContext() {
    if (services_) services_->saveContext();
}

bool AppDelegate::addSkipBackupAttributeToItemAtURL(const std::filesystem::path& file) {
    static constexpr char kValue[] = "com.apple.backupd";
    // The size leaves out the terminating zero, so 17 bytes are stored. Flags of 0 create the
    // attribute or replace an existing one, so marking a file twice succeeds.
    if (::setxattr(file.c_str(), kExcludeFromBackupAttribute, kValue, sizeof(kValue) - 1, 0) == 0) return true;
    // Saved at once, because the logging calls below may change errno.
    const int failure = errno;
    // The file's name may come from outside (a download's name); the system's text is an outside text too.
    std::cerr << base::LogLine("Error excluding")
                     .text(file.filename().string())
                     .words(" from backup")
                     .text(std::strerror(failure))
                     .str()
              << "\n";
    return false;
}
