#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/base/Json.h"
#include "platform/ui/Error.h"
#include "platform/ui/LocalNotification.h"
#include "platform/ui/Responder.h"

namespace ui {

class ApplicationDelegate;
class PresentedAlert;
class Window;

enum class ApplicationState { Active, Inactive, Background };

// The running app: its windows, state, badge, URL routing and notifications, with events forwarded to the
// delegate. One shared instance; everything runs on the main run loop.
class Application : public Responder {
public:
    using DelegateFactory = std::function<std::shared_ptr<ApplicationDelegate>()>;
    // Answers whether the URL was taken.
    using URLHandler = std::function<bool(const std::string& url)>;

    static constexpr const char* kLaunchOptionsRemoteNotificationKey = "UIApplicationLaunchOptionsRemoteNotificationKey";
    static constexpr const char* kLaunchOptionsURLKey = "UIApplicationLaunchOptionsURLKey";
    static constexpr const char* kLaunchOptionsSourceApplicationKey = "UIApplicationLaunchOptionsSourceApplicationKey";
    // Posted on base::NotificationCenter::defaultCenter() with the application as object.
    static constexpr const char* kDidFinishLaunchingNotification = "UIApplicationDidFinishLaunchingNotification";
    static constexpr const char* kWillResignActiveNotification = "UIApplicationWillResignActiveNotification";
    static constexpr const char* kDidEnterBackgroundNotification = "UIApplicationDidEnterBackgroundNotification";
    static constexpr const char* kWillEnterForegroundNotification = "UIApplicationWillEnterForegroundNotification";
    static constexpr const char* kDidBecomeActiveNotification = "UIApplicationDidBecomeActiveNotification";
    static constexpr const char* kWillTerminateNotification = "UIApplicationWillTerminateNotification";
    static constexpr const char* kDidReceiveMemoryWarningNotification = "UIApplicationDidReceiveMemoryWarningNotification";

    static Application& shared();

    // The process entry: makes the delegate, launches and runs the main run loop until `quit`. Returns 0.
    static int main(int argc, char** argv, const DelegateFactory& delegateFactory);
    // The same launch without running the loop (tests, hosts that drive the loop themselves).
    // Returns the delegate.
    std::shared_ptr<ApplicationDelegate> launch(const DelegateFactory& delegateFactory);
    std::shared_ptr<ApplicationDelegate> launch(const DelegateFactory& delegateFactory, const base::Json& options);
    void quit();
    // Forgets windows, delegate, alerts, handlers and notifications; state back to active.
    void resetForTesting();

    std::shared_ptr<ApplicationDelegate> delegate() const { return delegate_; }
    void setDelegate(std::shared_ptr<ApplicationDelegate> delegate) { delegate_ = std::move(delegate); }
    Responder* nextResponder() const override;

    // --- State. These play the system's part; each tells the delegate and posts the notification.
    ApplicationState applicationState() const { return state_; }
    // Active → inactive → background.
    void enterBackground();
    // Background → inactive → active.
    void enterForeground();
    void resignActive();
    void becomeActive();
    void terminate();
    void simulateMemoryWarning();

    // --- Windows (visible ones, lowest level first; equal levels in the order they became visible).
    std::shared_ptr<Window> keyWindow() const { return keyWindow_.lock(); }
    std::vector<std::shared_ptr<Window>> windows() const;
    // The delegate's window when it has one, else the key window.
    std::shared_ptr<Window> mainWindow() const;

    // --- Badge.
    int applicationIconBadgeNumber() const { return badge_; }
    void setApplicationIconBadgeNumber(int number) { badge_ = number; }

    // Whether shaking the device offers to undo typing.
    bool applicationSupportsShakeToEdit() const { return shakeToEdit_; }
    void setApplicationSupportsShakeToEdit(bool supports) { shakeToEdit_ = supports; }

    // --- URLs. Outgoing URLs go to the handler registered for their scheme (case-insensitive) and are recorded.
    void registerURLHandler(const std::string& scheme, URLHandler handler);
    void removeURLHandler(const std::string& scheme);
    bool canOpenURL(const std::string& url) const;
    bool openURL(const std::string& url);
    const std::vector<std::string>& openedURLs() const { return openedURLs_; }
    // An incoming URL handed over by another app (`sourceApplication` is its bundle identifier).
    bool handOverURL(const std::string& url, const std::string& sourceApplication);
    bool handOverURL(const std::string& url, const std::string& sourceApplication, const base::Json& annotation);

    // --- Remote notifications. Registration answers on the next loop turn with the device token (32 bytes) or
    // the failure tests set.
    void registerUserNotificationSettings(std::uint32_t types) { notificationTypes_ = types; }
    std::uint32_t userNotificationTypes() const { return notificationTypes_; }
    void registerForRemoteNotifications();
    bool isRegisteredForRemoteNotifications() const { return registeredForRemote_; }
    int remoteRegistrationRequestCount() const { return remoteRegistrationRequests_; }
    void setRemoteRegistrationFailure(std::optional<Error> error) { remoteFailure_ = std::move(error); }
    void setDeviceToken(std::string bytes) { deviceToken_ = std::move(bytes); }
    // A push arriving now, in whatever state the app is in.
    void receiveRemoteNotification(const base::Json& payload);
    // The user opens a push from outside the app: the app comes to the front and the delegate hears it while
    // still inactive.
    void openRemoteNotification(const base::Json& payload);

    // --- Local notifications. Scheduled ones are recorded; when the clock reaches the fire date they are
    // delivered: an active app's delegate hears at once, otherwise they wait until opened.
    void scheduleLocalNotification(LocalNotification notification);
    void presentLocalNotificationNow(LocalNotification notification);
    void cancelAllLocalNotifications();
    const std::vector<LocalNotification>& scheduledLocalNotifications() const { return scheduled_; }
    const std::vector<LocalNotification>& deliveredLocalNotifications() const { return delivered_; }
    // Opens a delivered notification as the user would from outside the app; false when out of range.
    bool openDeliveredLocalNotification(std::size_t index);

    // --- Alerts on screen, oldest first (the last one is on top).
    void addPresentedAlert(std::shared_ptr<PresentedAlert> alert);
    void removePresentedAlert(const PresentedAlert* alert);
    const std::vector<std::shared_ptr<PresentedAlert>>& presentedAlerts() const { return alerts_; }
    // The window at alert level that alert views are shown in; created on first use.
    std::shared_ptr<Window> alertWindow();

    // Window bookkeeping (called by Window).
    void windowDidBecomeVisible(const std::shared_ptr<Window>& window);
    void windowDidBecomeHidden(const Window* window);
    void windowDidBecomeKey(const std::shared_ptr<Window>& window);

private:
    Application();
    void post(const char* name);
    void deliverLocalNotification(std::uint64_t id);

    std::shared_ptr<ApplicationDelegate> delegate_;
    ApplicationState state_ = ApplicationState::Active;
    std::vector<std::shared_ptr<Window>> windows_;
    std::weak_ptr<Window> keyWindow_;
    std::shared_ptr<Window> alertWindow_;
    int badge_ = 0;
    bool shakeToEdit_ = true;
    std::map<std::string, URLHandler> urlHandlers_;
    std::vector<std::string> openedURLs_;
    std::uint32_t notificationTypes_ = 0;
    bool registeredForRemote_ = false;
    int remoteRegistrationRequests_ = 0;
    std::optional<Error> remoteFailure_;
    std::string deviceToken_;
    std::vector<LocalNotification> scheduled_;
    std::vector<std::uint64_t> scheduledIds_;
    std::vector<LocalNotification> delivered_;
    std::uint64_t nextNotificationId_ = 1;
    std::vector<std::shared_ptr<PresentedAlert>> alerts_;
    std::uint64_t generation_ = 0;
};

} // namespace ui
