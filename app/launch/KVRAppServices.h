#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "app/account/KVRWeChatConfig.h"
#include "app/kit/AppLaunchServices.h"
#include "platform/media/Location.h"

class KVRObjectStore;
class KVRPushRouter;
class KVRUserRestore;

// The start-up library's services for the application delegate: the start-up sequence (main window, hot-patch,
// user restore, launch advertisement, analytics, push registration, a launch push, instant messaging, WeChat),
// and the delegate's push, message, URL and object-store work. Each start-up step is logged.
class KVRAppServices : public AppLaunchServices {
public:
    static constexpr const char* kHotPatchAppKey = "c03e5b19a8d62f47";
    static constexpr const char* kAnalyticsAppKey = "3a8e71b06d4f92c5e8b13d70";
    static constexpr const char* kInstantMessageAppKey = "qumfatrexo#qumfatrexo";
    static constexpr const char* kInstantMessageApnsCertName = "apns_pro";
    static constexpr const char* kWeChatAppId = KVRWeChatConfig::kAppId;
    // The position the computer's stand-in location service reports, "LAT,LON" in degrees ("31.2040,121.5900").
    static constexpr const char* kDevicePositionVariable = "KELVORA_POSITION";

    // The app's delegate with these services installed: what the program and the tests launch.
    static std::shared_ptr<AppDelegate> makeAppDelegate();
    // Whether server requests or pictures are still under way.
    static bool hasPendingWork();
    // Set up the libraries the first screen needs: what its first request (curl, OpenSSL's configuration and the
    // signing's algorithms) and its first text layout (ICU's data) would otherwise wait for. Any thread: the program
    // runs each on one of its own while the app launches.
    static void prepareNetworkLibraries();
    static void prepareTextLibraries();
    // Points the chat library at the real chat service (XMPP; host, port and domain from the build settings and
    // the environment) instead of the scripted one the tests use. The program calls it before the app launches.
    static void connectChatService();
    // The computer's stand-ins for the phone's location services: the position its location service reports
    // ($KELVORA_POSITION; a computer without it has none, and the map screens keep waiting for one) and the outside
    // map service's reverse geocoding as the platform geocoder's lookup, so that a position sent from the chat
    // carries its street address. The program calls it before the app launches.
    static void connectLocationServices();
    // The coordinate of a "LAT,LON" text (blanks allowed around each number), or nothing when it is not two finite
    // numbers within ±90 and ±180.
    static std::optional<media::Location> positionFromText(std::string_view text);
    // What a screenshot waits for of that: the server's replies. Picture downloads are left out: the host waits
    // for the pictures on show itself, so one for a view nobody sees yet (the Home feed under the first-launch
    // guide) does not hold the screen up.
    static bool hasPendingReplies();
    // The end of the process, after the application terminated: stops and joins the network workers (requests in
    // flight are dropped without their blocks) and the background pool, then shuts the main run loop down, so that
    // nothing a worker finishes late is posted to it, and nothing runs while the process's statics are destroyed.
    static void shutDown();
    // Forgets the shared state of the app's own services (the push-token service).
    static void resetForTesting();

    explicit KVRAppServices(std::weak_ptr<AppDelegate> delegate);
    ~KVRAppServices() override;

    bool didFinishLaunching(AppDelegate& delegate, ui::Application& application, const base::Json& options) override;
    void loadUser() override;
    // Signs the chat library in with the new user's chat account, as at launch.
    void didReplaceUser(AppDelegate& delegate) override;
    void didRegisterForRemoteNotifications(const std::string& deviceToken) override;
    void didFailToRegisterForRemoteNotifications(const ui::Error& error) override;
    void didReceiveRemoteNotification(ui::Application& application, const base::Json& payload) override;
    void didReceiveNotification(const base::Json& payload) override;
    void didReceiveLocalNotification(const ui::LocalNotification& notification) override;
    void didReceiveMessage(const sdk::im::MessagePtr& message) override;
    void showNotificationWithMessage(const sdk::im::Message& message) override;
    void playSoundAndVibration() override;
    bool handleOpenURL(const std::string& url) override;
    bool openURL(const std::string& url, const std::string& sourceApplication, const base::Json& annotation) override;
    void saveContext() override;

    KVRUserRestore& userRestore() { return *restore_; }
    KVRPushRouter& pushRouter() { return *router_; }
    KVRObjectStore& objectStore() { return *store_; }

private:
    void showMainWindow(AppDelegate& delegate);
    void setUpInstantMessaging(AppDelegate& delegate, ui::Application& application, const base::Json& options);

    std::shared_ptr<KVRUserRestore> restore_;
    std::unique_ptr<KVRPushRouter> router_;
    std::unique_ptr<KVRObjectStore> store_;
};
