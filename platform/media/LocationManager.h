#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/media/Location.h"
#include "platform/ui/Error.h"

namespace media {

enum class AuthorizationStatus { NotDetermined, Restricted, Denied, AuthorizedAlways, AuthorizedWhenInUse };

// Errors a location manager reports, in domain kLocationErrorDomain.
inline constexpr const char* kLocationErrorDomain = "kCLErrorDomain";
namespace LocationErrorCode {
inline constexpr int LocationUnknown = 0; // no fix yet; updates go on
inline constexpr int Denied = 1;          // the user refused location access
inline constexpr int Network = 2;
} // namespace LocationErrorCode

class LocationManager;

// Every method is optional; all are called on the main run loop.
class LocationManagerDelegate {
public:
    virtual ~LocationManagerDelegate() = default;
    // New fixes, oldest first (one per call here).
    virtual void didUpdateLocations(LocationManager& /*manager*/, const std::vector<Location>& /*locations*/) {}
    // The older form of the same news, called right after didUpdateLocations: the fix and the one before it.
    virtual void didUpdateToLocation(LocationManager& /*manager*/, const Location& /*newLocation*/,
                                     const std::optional<Location>& /*oldLocation*/) {}
    virtual void didFailWithError(LocationManager& /*manager*/, const ui::Error& /*error*/) {}
    virtual void didChangeAuthorizationStatus(LocationManager& /*manager*/, AuthorizationStatus /*status*/) {}
};

// The device's location service. Fixes come from tests (simulateLocation) or from a configured position that
// the "device" reports shortly after updates start; the user's answer to authorisation requests is configured
// too. Everything is delivered on the main run loop, on base::Clock time.
class LocationManager : public std::enable_shared_from_this<LocationManager> {
public:
    // How long after a start the configured position arrives, and how long a one-fix request waits.
    static constexpr double kConfiguredFixDelay = 1.0;
    static constexpr double kRequestLocationTimeout = 10.0;

    static std::shared_ptr<LocationManager> create();
    ~LocationManager();

    // --- The device's settings.
    static AuthorizationStatus authorizationStatus();
    static bool locationServicesEnabled();

    // Ask the user (only while not determined); the answer arrives later as didChangeAuthorizationStatus.
    void requestWhenInUseAuthorization();
    void requestAlwaysAuthorization();

    void setDelegate(std::weak_ptr<LocationManagerDelegate> delegate) { delegate_ = std::move(delegate); }
    std::shared_ptr<LocationManagerDelegate> delegate() const { return delegate_.lock(); }
    double desiredAccuracy() const { return desiredAccuracy_; }
    void setDesiredAccuracy(double metres) { desiredAccuracy_ = metres; }
    // Fixes closer than this to the last one delivered are held back (kDistanceFilterNone: none are).
    double distanceFilter() const { return distanceFilter_; }
    void setDistanceFilter(double metres) { distanceFilter_ = metres; }

    // Without access (denied or restricted, or services off) a start reports LocationErrorCode::Denied. While
    // access is not determined nothing arrives until the user allows it.
    void startUpdatingLocation();
    void stopUpdatingLocation();
    // One fix, then updates stop by themselves; LocationUnknown when none comes within kRequestLocationTimeout.
    void requestLocation();
    bool isUpdating() const { return updating_; }
    // The last fix delivered to this manager.
    const std::optional<Location>& location() const { return location_; }

    // --- The device's side, for tests and the desktop host.
    // Changes the setting as the user would in the system settings; every manager hears of it.
    static void setAuthorizationStatus(AuthorizationStatus status);
    // What the user answers to the next requests (default AuthorizedWhenInUse).
    static void setAuthorizationAnswer(AuthorizationStatus answer);
    static void setLocationServicesEnabled(bool enabled);
    // A position the device reports kConfiguredFixDelay after each start (with that moment's time stamp).
    static void setConfiguredPosition(std::optional<Location> position);
    // A fix reaching every updating manager with access, on the next run-loop turn.
    static void simulateLocation(double latitude, double longitude, double horizontalAccuracy, double timestamp);
    // An error reaching every updating manager, on the next run-loop turn.
    static void simulateError(int code, std::string description = {});
    // Authorised when in use, services on, no configured position; pending deliveries are dropped.
    static void resetForTesting();

private:
    LocationManager() = default;
    bool hasAccess() const;
    void begin(bool oneShot);
    void scheduleConfiguredFix();
    void cancelPending();
    void deliver(const Location& location);
    void fail(int code, const std::string& description);
    void authorizationChanged(AuthorizationStatus status);
    static void requestAuthorization(const char* kind);

    std::weak_ptr<LocationManagerDelegate> delegate_;
    double desiredAccuracy_ = LocationAccuracy::Best;
    double distanceFilter_ = kDistanceFilterNone;
    bool updating_ = false;
    bool oneShot_ = false;
    std::optional<Location> location_;
    std::uint64_t configuredFixTask_ = 0;
    std::uint64_t timeoutTask_ = 0;
};

} // namespace media
