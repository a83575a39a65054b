#include "app/launch/KVRAppServices.h"

#include <charconv>
#include <cmath>
#include <cstdlib>

#include <nlohmann/json.hpp>

#include "app/api/ApiLog.h"
#include "app/api/records/KVRUser.h"
#include "app/chat/TTInstantMessage.h"
#include "app/kit/AppDelegate.h"
#include "app/kit/KVRGeocodingService.h"
#include "app/launch/KVRADPageLoader.h"
#include "app/launch/KVRObjectStore.h"
#include "app/launch/KVRPushRouter.h"
#include "app/launch/KVRTabBarController.h"
#include "app/launch/KVRURLHandOver.h"
#include "app/launch/KVRUserRestore.h"
#include "app/launch/KelvoraStoryboards.h"
#include "app/launch/TTNotificationService.h"
#include "platform/base/Bundle.h"
#include "platform/base/Crypto.h"
#include "platform/base/Dispatch.h"
#include "platform/base/RunLoop.h"
#include "platform/media/LocationManager.h"
#include "platform/net/HttpClient.h"
#include "platform/net/HttpTask.h"
#include "platform/net/ImageLoader.h"
#include "platform/sdk/analytics/Analytics.h"
#include "platform/sdk/hotpatch/HotPatch.h"
#include "platform/sdk/im/Client.h"
#include "platform/sdk/im/XmppTransport.h"
#include "platform/sdk/wechat/Api.h"
#include "platform/ui/Application.h"
#include "platform/ui/Screen.h"
#include "platform/ui/Storyboard.h"
#include "platform/ui/TextMetrics.h"
#include "platform/ui/Window.h"

namespace {
// A line of the start-up's log: "start-up: " and the step, in the app's own words.
template <std::size_t N>
base::LogLine startUpStep(const char (&step)[N]) {
    base::LogLine line("start-up: ");
    line.words(step);
    return line;
}
} // namespace

std::shared_ptr<AppDelegate> KVRAppServices::makeAppDelegate() {
    auto delegate = std::make_shared<AppDelegate>();
    delegate->setLaunchServices(std::make_shared<KVRAppServices>(delegate));
    return delegate;
}

bool KVRAppServices::hasPendingWork() {
    // A picture still on its way changes the screen when it arrives, after its download ends.
    return net::HttpTask::inFlightCount() > 0 || net::ImageLoader::shared().pendingLoadCount() > 0;
}

void KVRAppServices::prepareNetworkLibraries() {
    net::HttpClient::prepareLibrary();
    base::crypto::prepare();
}

void KVRAppServices::prepareTextLibraries() { ui::TextMetrics::prepare(); }

void KVRAppServices::connectChatService() {
    const auto settings = sdk::im::XmppSettings::fromEnvironment();
    sdk::im::Client::shared().setTransport(std::make_shared<sdk::im::XmppTransport>(settings));
    // Host, port and domain come from the environment: the host and port show as an address does.
    ApiLog::write(startUpStep("chat service at")
                      .address("xmpp://" + settings.host + ":" + std::to_string(settings.port))
                      .words(", domain")
                      .text(settings.domain));
}

void KVRAppServices::connectLocationServices() {
    KVRGeocodingService::install();
    const char* text = std::getenv(kDevicePositionVariable);
    if (text == nullptr || *text == '\0') return;
    const auto position = positionFromText(text);
    if (!position) {
        ApiLog::write(startUpStep("")
                          .ownWords(kDevicePositionVariable)
                          .words(" is not \"LAT,LON\"; the device reports no position"));
        return;
    }
    media::LocationManager::setConfiguredPosition(position);
    ApiLog::write(startUpStep("the device reports a position"));
}

std::optional<media::Location> KVRAppServices::positionFromText(std::string_view text) {
    auto number = [](std::string_view part) -> std::optional<double> {
        while (!part.empty() && (part.front() == ' ' || part.front() == '\t')) part.remove_prefix(1);
        while (!part.empty() && (part.back() == ' ' || part.back() == '\t')) part.remove_suffix(1);
        if (part.starts_with('+')) part.remove_prefix(1);
        double value = 0;
        const auto [end, error] = std::from_chars(part.data(), part.data() + part.size(), value);
        if (part.empty() || error != std::errc() || end != part.data() + part.size() || !std::isfinite(value)) {
            return std::nullopt;
        }
        return value;
    };
    const auto comma = text.find(',');
    if (comma == std::string_view::npos) return std::nullopt;
    const auto latitude = number(text.substr(0, comma));
    const auto longitude = number(text.substr(comma + 1));
    if (!latitude || !longitude || std::abs(*latitude) > 90 || std::abs(*longitude) > 180) return std::nullopt;
    media::Location position;
    position.latitude = *latitude;
    position.longitude = *longitude;
    // A fix as a phone's satellite receiver gives outdoors.
    position.horizontalAccuracy = 10;
    return position;
}

bool KVRAppServices::hasPendingReplies() {
    // Picture downloads are requests in flight too; a download dropped without its completion leaves none behind.
    return net::HttpTask::inFlightCount() > net::ImageLoader::shared().downloadsInFlight();
}

void KVRAppServices::shutDown() {
    // The chat connection signs off and its thread is joined here, while everything it reports to still exists.
    sdk::im::Client::shared().setTransport(nullptr);
    net::HttpClient::stopAll();
    base::dispatch::shutDownBackground();
    base::RunLoop::main().shutDown();
}

void KVRAppServices::resetForTesting() { TTNotificationService::resetForTesting(); }

KVRAppServices::KVRAppServices(std::weak_ptr<AppDelegate> delegate)
    : restore_(std::make_shared<KVRUserRestore>(delegate)),
      router_(std::make_unique<KVRPushRouter>(delegate)), store_(std::make_unique<KVRObjectStore>()) {}

KVRAppServices::~KVRAppServices() = default;

bool KVRAppServices::didFinishLaunching(AppDelegate& delegate, ui::Application& application,
                                        const base::Json& options) {
    KVRTabBarController::prepareLaunchPage();
    showMainWindow(delegate);

    sdk::hotpatch::HotPatch::startWithAppKey(kHotPatchAppKey);
    sdk::hotpatch::HotPatch::sync();
    ApiLog::write(startUpStep("hot-patch synced"));

    delegate.loadUser();
    ApiLog::write(startUpStep("user restore started"));

    KVRADPageLoader::loadADPage(delegate.window());
    ApiLog::write(startUpStep("launch advertisement requested"));

    const std::string version = base::Bundle::main().shortVersionString();
    sdk::analytics::Analytics::startWithAppKey(kAnalyticsAppKey);
    sdk::analytics::Analytics::setAppVersion(version);
    ApiLog::write(startUpStep("analytics started, version ").ownWords(version));

    TTNotificationService::sharedService()->registerForRemoteNotification();
    ApiLog::write(startUpStep("push registration requested"));

    const base::Json* launchPush =
        base::objectForKeyNotNull(options, ui::Application::kLaunchOptionsRemoteNotificationKey);
    delegate.didReceiveRemoteNotification(application, launchPush ? *launchPush : base::Json());
    if (launchPush) ApiLog::write(startUpStep("launch push routed"));

    setUpInstantMessaging(delegate, application, options);

    const bool weChatRegistered = sdk::wechat::Api::registerApp(kWeChatAppId);
    ApiLog::write(weChatRegistered ? startUpStep("WeChat registered") : startUpStep("WeChat registration refused"));
    return true;
}

void KVRAppServices::showMainWindow(AppDelegate& delegate) {
    registerKelvoraStoryboards();
    auto window = ui::Window::create(ui::Screen::main().bounds());
    auto storyboard = ui::Storyboard::named(KVRTabBarController::kStoryboardName);
    window->setRootViewController(storyboard ? storyboard->instantiateInitial() : nullptr);
    delegate.setWindow(window);
    window->makeKeyAndVisible();
    ApiLog::write(startUpStep("main window shown"));
}

void KVRAppServices::setUpInstantMessaging(AppDelegate& delegate, ui::Application& application,
                                           const base::Json& options) {
    auto& client = sdk::im::Client::shared();
    client.registerSDKWithAppKey(kInstantMessageAppKey, kInstantMessageApnsCertName);
    client.setIsAutoFetchBuddyList(true);
    client.applicationDidFinishLaunching(application, options);
    delegate.registerNotifications();

    auto& chat = TTInstantMessage::sharedInstantMessage();
    if (auto user = delegate.user(); user && !chat.loginSuccess() && user->userIMID && !user->userIMID->empty()) {
        chat.easeMobLoginWithUserName(*user->userIMID, user->userIMPassword.value_or(""));
        ApiLog::write(startUpStep("instant-messaging sign-in started for the stored user"));
    }

    auto pushOptions = client.pushNotificationOptions();
    pushOptions.displayStyle = sdk::im::PushDisplayStyle::MessageSummary;
    client.updatePushOptions(pushOptions);
    ApiLog::write(startUpStep("instant messaging registered"));
}

void KVRAppServices::loadUser() { restore_->loadUser(); }

void KVRAppServices::didReplaceUser(AppDelegate& delegate) {
    auto user = delegate.user();
    if (!user || !user->userIMID || user->userIMID->empty()) return;
    TTInstantMessage::sharedInstantMessage().easeMobLoginWithUserName(*user->userIMID,
                                                                       user->userIMPassword.value_or(""));
}

void KVRAppServices::didRegisterForRemoteNotifications(const std::string& deviceToken) {
    TTNotificationService::sharedService()->successRegisterWithDeviceToken(deviceToken);
}

void KVRAppServices::didFailToRegisterForRemoteNotifications(const ui::Error& error) {
    TTNotificationService::sharedService()->failedRegisterWithError(error);
}

void KVRAppServices::didReceiveRemoteNotification(ui::Application& application, const base::Json& payload) {
    router_->didReceiveRemoteNotification(application, payload);
}

void KVRAppServices::didReceiveNotification(const base::Json& payload) { router_->didReceiveNotification(payload); }

void KVRAppServices::didReceiveLocalNotification(const ui::LocalNotification& notification) {
    router_->didReceiveLocalNotification(notification);
}

void KVRAppServices::didReceiveMessage(const sdk::im::MessagePtr& message) {
    if (message) router_->didReceiveMessage(*message);
}

void KVRAppServices::showNotificationWithMessage(const sdk::im::Message& message) {
    router_->showNotificationWithMessage(message);
}

void KVRAppServices::playSoundAndVibration() { router_->playSoundAndVibration(); }

bool KVRAppServices::handleOpenURL(const std::string& url) { return KVRURLHandOver::handleOpenURL(url); }

bool KVRAppServices::openURL(const std::string& url, const std::string& sourceApplication,
                             const base::Json& annotation) {
    return KVRURLHandOver::openURL(url, sourceApplication, annotation);
}

void KVRAppServices::saveContext() { store_->saveContext(); }
