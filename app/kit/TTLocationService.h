#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/RunLoop.h"
#include "platform/media/LocationManager.h"

// Finds the phone's position once, coarsely (city level), remembers the last good coordinate between launches and
// asks an outside map service's reverse-geocoding web interface for the city of that coordinate. Results are
// announced through the default notification centre: positions on the main run loop, the city on the background
// queue that looked it up; the message or city text of a notification is its user info under kObjectKey (absent
// for none).
class TTLocationService : public media::LocationManagerDelegate,
                          public std::enable_shared_from_this<TTLocationService> {
public:
    static constexpr const char* kUpdatedNotification = "quillon.service.location.updated";
    static constexpr const char* kReverseGeocodeFinishedNotification = "quillon.service.location.reversegeocode.finished";
    static constexpr const char* kObjectKey = "object";
    static constexpr const char* kCoordinateDefaultsKey = "quillon.service.location.coordinate";

    static constexpr const char* kServiceOffMessage = "未打开定位服务";
    static constexpr const char* kTimeoutMessage = "定位超时";
    static constexpr const char* kFailedMessage = "定位失败";
    static constexpr const char* kDeniedAlertTitle = "未开启定位服务";
    static constexpr const char* kDeniedAlertMessage = "请通过 [设置]->[隐私]->[定位服务] 来打开定位服务";

    static constexpr double kTimeoutSeconds = 10.0;
    static constexpr double kMaximumFixAge = 10.0;
    static constexpr double kDefaultLatitude = 39.9074;
    static constexpr double kDefaultLongitude = 116.3742;
    // Environment variable that replaces the geocoder's built-in base URL.
    static constexpr const char* kGeocoderBaseUrlVariable = "KELVORA_GEOCODER_BASE_URL";

    static std::shared_ptr<TTLocationService> sharedService();

    // Starts a one-fix search with a 10-s time-out, unless location access is denied or restricted (then only
    // the updated notification with "未打开定位服务"). Authorisation is never asked for here.
    void startUpdatingLocation();
    // Cancels the pending time-outs, posts the updated notification with `message` (none after success), stops
    // the location manager and looks the city up.
    void stopUpdatingLocation(const std::optional<std::string>& message);

    // The accepted position; when none is held, the default position is taken and kept.
    media::Location location();
    // Keeps the position and stores its coordinate for later launches (nothing is stored for none).
    void setLocation(const std::optional<media::Location>& location);
    // The stored coordinate, or Beijing's centre when no usable coordinate is stored.
    media::Location defaultLocation() const;
    void handleUserDenied();
    // Looks the city of `location()` up off the main thread; the finished notification follows on that background
    // queue with the city, or none when the request, the reply or its status failed.
    void reverseGeocode();

    // Why a fix is refused, or nothing when it is accepted with a desired accuracy of `desiredAccuracy`.
    static std::optional<std::string> rejectionReason(const media::Location& fix, double now, double desiredAccuracy);
    // The geocoder's base URL: the environment override, else the build setting.
    static std::string geocoderBaseUrl();
    // "<base>/geocoder?location=<lat>,<lon>&output=json&key=<key>", four decimals each.
    static std::string geocoderRequestUrl(const media::Location& location);
    // The city of a geocoder reply: "result" → "addressComponent" → "city" when "status" is "OK".
    static std::optional<std::string> cityFromReply(std::string_view body);

    const std::shared_ptr<media::LocationManager>& locationManager() const { return locationManager_; }

    // Location-manager callbacks.
    void didUpdateToLocation(media::LocationManager& manager, const media::Location& newLocation,
                             const std::optional<media::Location>& oldLocation) override;
    void didFailWithError(media::LocationManager& manager, const ui::Error& error) override;

    // Stops everything and forgets the manager and the held position.
    void resetForTesting();

private:
    TTLocationService() = default;
    void cancelTimeouts();
    static void postUpdated(const std::optional<std::string>& message);

    std::shared_ptr<media::LocationManager> locationManager_;
    std::optional<media::Location> location_;
    std::vector<base::RunLoop::TaskId> timeouts_;
};
