/*
 * Obtains a device token from the system, stores it and reports it to the server. A successful
 * registration turns the raw bytes into hex, saves the text and posts it; each return to the
 * foreground posts the saved token again, which makes up for a request that failed. The token
 * lives in a member backed by the user defaults, so it outlasts a restart. The shared instance is
 * created under a lock and starts observing the application's transitions at once.
 */
#include "app/launch/TTNotificationService.h"

#include <mutex>

#include <nlohmann/json.hpp>

#include "app/api/APIClient.h"
#include "app/api/ApiLog.h"
#include "app/api/Response.h"
#include "platform/base/UrlEscaping.h"
#include "platform/base/UserDefaults.h"
#include "platform/ui/Application.h"

namespace {

std::mutex& sharedLock() {
    static std::mutex lock;
    return lock;
}

std::shared_ptr<TTNotificationService>& sharedSlot() {
    static std::shared_ptr<TTNotificationService> service;
    return service;
}

// "%@" of token bytes: "<" hex groups of four bytes separated by blanks ">".
std::string dataDescription(const std::string& bytes) {
    // Five bytes 01 02 03 04 05 become "<01020304 05>": a blank goes before every fourth byte
    // except the first.
    static constexpr char kHex[] = "0123456789abcdef";
    std::string text = "<";
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (i > 0 && i % 4 == 0) text += ' ';
        // Where char is signed, bytes from 0x80 up are negative, and shifting them would index
        // before the start of kHex.
        const auto byte = static_cast<unsigned char>(bytes[i]);
        text += kHex[byte >> 4];
        text += kHex[byte & 0x0f];
    }
    return text + ">";
}

void postRegistration(const base::Json& parameters) {
    APIClient::sharedClient().request(
        TTNotificationService::kRegisterPath, parameters,
        // The reply is read as an envelope and otherwise ignored; the next foreground sends the token again.
        [](const net::HttpTask*, const base::Json& reply) { Response::responseWithDict(reply); },
        [](const net::HttpTask*, const net::HttpError&) {});
}

} // namespace

std::shared_ptr<TTNotificationService> TTNotificationService::sharedService() {
    std::lock_guard lock(sharedLock());
    auto& service = sharedSlot();
    if (!service) {
        service = std::make_shared<TTNotificationService>();
        // Observing needs shared_from_this, which works only once make_shared has returned, so it
        // cannot move into the constructor.
        service->startObserving();
    }
    return service;
}

void TTNotificationService::resetForTesting() {
    // Declared outside the locked block so that, if this was the last owner, the destructor and
    // its call to the notification centre run after the lock is released.
    std::shared_ptr<TTNotificationService> dropped;
    {
        std::lock_guard lock(sharedLock());
        dropped = std::move(sharedSlot());
        sharedSlot().reset();
    }
}

TTNotificationService::~TTNotificationService() { base::NotificationCenter::defaultCenter().removeObserver(this); }

void TTNotificationService::startObserving() {
    auto& centre = base::NotificationCenter::defaultCenter();
    centre.addObserver(shared_from_this(), &TTNotificationService::applicationDidEnterBackground,
                       ui::Application::kDidEnterBackgroundNotification);
    centre.addObserver(shared_from_this(), &TTNotificationService::applicationWillEnterForeground,
                       ui::Application::kWillEnterForegroundNotification);
}

void TTNotificationService::registerForRemoteNotification() {
    // Every system this app runs on has user-notification settings, so they are registered first.
    auto& application = ui::Application::shared();
    application.registerUserNotificationSettings(kNotificationTypes);
    application.registerForRemoteNotifications();
}

void TTNotificationService::successRegisterWithDeviceToken(const std::string& tokenBytes) {
    const std::string token = deviceTokenText(tokenBytes);
    // Must come before postDeviceToken, which reads the token back through deviceToken().
    setDeviceToken(token);
    // Logs the token's length, not its text.
    ApiLog::write(
        base::LogLine("device token received:").count(static_cast<std::int64_t>(token.size())).words(" characters"));
    postDeviceToken();
}

void TTNotificationService::failedRegisterWithError(const ui::Error& error) {
    // The domain and description are the system's texts.
    ApiLog::write(base::LogLine("failedRegisterWithError: error =")
                      .text(error.domain)
                      .text(std::to_string(error.code))
                      .text(error.description));
}

std::optional<std::string> TTNotificationService::deviceToken() {
    // While nothing is stored the member stays empty, so each call looks in the defaults again and
    // picks up a token saved later.
    if (!deviceToken_) deviceToken_ = base::UserDefaults::standard().stringForKey(kDeviceTokenKey);
    return deviceToken_;
}

void TTNotificationService::setDeviceToken(const std::optional<std::string>& token) {
    deviceToken_ = token;
    auto& defaults = base::UserDefaults::standard();
    // Clearing the member alone would not be enough: deviceToken() would read the old text back
    // from the defaults.
    if (token) defaults.setString(*token, kDeviceTokenKey);
    else defaults.removeObjectForKey(kDeviceTokenKey);
    defaults.synchronize();
}

void TTNotificationService::postDeviceToken() {
    const auto token = deviceToken();
    // An empty token, as zero bytes would produce, is not sent either.
    if (!token || token->empty()) return;
    postRegistration({{"device_token", *token}, {"device_type", "1"}, {"notification", "1"}});
}

void TTNotificationService::registerDeviceNeeServices() {
    const auto token = deviceToken();
    if (!token) return;
    postRegistration({{"device_token", *token}, {"device_type", 1}, {"notification", 1}});
}

void TTNotificationService::applicationDidEnterBackground(const base::Notification&) {
    ui::Application::shared().setApplicationIconBadgeNumber(0);
}

void TTNotificationService::applicationWillEnterForeground(const base::Notification&) { postDeviceToken(); }

std::string TTNotificationService::deviceTokenText(const std::string& tokenBytes) {
    std::string text = dataDescription(tokenBytes);
    // Bytes 0a 1b 2c 3d 4e are described as "<0a1b2c3d 4e>" and leave here as "0a1b2c3d4e".
    std::erase_if(text, [](char c) { return c == ' ' || c == '<' || c == '>'; });
    return text;
}

std::string TTNotificationService::encodeFormPostParameters(const std::map<std::string, std::string>& parameters) {
    const auto allowed = base::UrlAllowedCharacters::legalInUrl().removing("=/:");
    std::string encoded;
    for (const auto& [key, value] : parameters) {
        // Each pair adds at least "=", so the text is empty only before the first one. The map {b:
        // 2, a: 1} gives "a=1&b=2", and an empty map gives an empty string.
        if (!encoded.empty()) encoded += '&';
        encoded += key + "=" + base::percentEscape(value, allowed);
    }
    return encoded;
}
