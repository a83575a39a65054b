/*
 * Simulates a device's location service: one shared state holds the permission, the services
 * switch, the configured position and weak links to the managers. A start goes through begin,
 * which posts a denial, waits for permission, or has scheduleConfiguredFix set timers. Fixes from
 * those timers and from simulateLocation meet in deliver, which checks the state again before
 * telling the delegate. Delegates may stop, restart or release a manager inside a callback, so the
 * order of state changes and callbacks matters throughout.
 */
#include "platform/media/LocationManager.h"

#include <algorithm>

#include "platform/base/Clock.h"
#include "platform/base/RunLoop.h"

namespace media {

namespace {

// The simulated device: one location service shared by every manager. Main-thread use.
struct LocationDevice {
    AuthorizationStatus status = AuthorizationStatus::AuthorizedWhenInUse;
    AuthorizationStatus answer = AuthorizationStatus::AuthorizedWhenInUse;
    bool servicesEnabled = true;
    bool requestPending = false;
    std::optional<Location> configuredPosition;
    std::vector<std::weak_ptr<LocationManager>> managers;
    std::uint64_t generation = 0; // bumped by a reset so that queued deliveries are dropped
};

LocationDevice& locationDevice() {
    static LocationDevice instance;
    return instance;
}

// Returns owning pointers in a separate vector, so that a callback may create or release managers
// while the caller loops. A manager created meanwhile is not part of that round.
std::vector<std::shared_ptr<LocationManager>> liveManagers() {
    auto& managers = locationDevice().managers;
    std::erase_if(managers, [](const auto& entry) { return entry.expired(); });
    std::vector<std::shared_ptr<LocationManager>> live;
    for (const auto& entry : managers) {
        if (auto manager = entry.lock()) live.push_back(std::move(manager));
    }
    return live;
}

// Runs `task` on the next run-loop turn unless the device is reset first.
void onDevice(std::function<void()> task) {
    // The generation is captured when the task is posted and compared when it runs: posted under
    // 3, it is dropped if a reset has made it 4.
    base::RunLoop::main().post([task = std::move(task), generation = locationDevice().generation] {
        if (generation == locationDevice().generation) task();
    });
}

bool isAuthorized(AuthorizationStatus status) {
    return status == AuthorizationStatus::AuthorizedAlways || status == AuthorizationStatus::AuthorizedWhenInUse;
}

} // namespace

std::shared_ptr<LocationManager> LocationManager::create() {
    // The constructor is private, which rules out make_shared. A shared_ptr must own the manager,
    // as deliver and fail call shared_from_this.
    std::shared_ptr<LocationManager> manager(new LocationManager());
    locationDevice().managers.push_back(manager);
    return manager;
}

LocationManager::~LocationManager() {
    cancelPending();
}

AuthorizationStatus LocationManager::authorizationStatus() {
    return locationDevice().status;
}

bool LocationManager::locationServicesEnabled() {
    return locationDevice().servicesEnabled;
}

void LocationManager::requestWhenInUseAuthorization() {
    requestAuthorization("whenInUse");
}

void LocationManager::requestAlwaysAuthorization() {
    requestAuthorization("always");
}

void LocationManager::requestAuthorization(const char* /*kind*/) {
    // The system asks once; later requests change nothing.
    if (locationDevice().status != AuthorizationStatus::NotDetermined || locationDevice().requestPending) return;
    locationDevice().requestPending = true;
    onDevice([] {
        // Cleared first because setAuthorizationStatus runs delegates. The answer is read only
        // now, so one configured after the request but before this turn still counts.
        locationDevice().requestPending = false;
        setAuthorizationStatus(locationDevice().answer);
    });
}

bool LocationManager::hasAccess() const {
    return locationDevice().servicesEnabled && isAuthorized(locationDevice().status);
}

void LocationManager::startUpdatingLocation() {
    begin(false);
}

void LocationManager::requestLocation() {
    begin(true);
}

void LocationManager::begin(bool oneShot) {
    // Starting again restarts the wait: a second start 0.5 s after the first brings the configured
    // fix 1.5 s after the first.
    cancelPending();
    updating_ = true;
    oneShot_ = oneShot;
    const auto status = locationDevice().status;
    if (!locationDevice().servicesEnabled || status == AuthorizationStatus::Denied ||
        status == AuthorizationStatus::Restricted) {
        // Posted rather than called, so the caller gets control back before its delegate hears the
        // error. updating_ stays true, which lets authorizationChanged schedule a fix if access is
        // granted later.
        std::weak_ptr<LocationManager> weak = weak_from_this();
        onDevice([weak] {
            if (auto self = weak.lock(); self && self->updating_) {
                self->fail(LocationErrorCode::Denied, "location access denied");
            }
        });
        return;
    }
    if (status == AuthorizationStatus::NotDetermined) return; // waits for the user's answer
    scheduleConfiguredFix();
}

void LocationManager::scheduleConfiguredFix() {
    auto& loop = base::RunLoop::main();
    std::weak_ptr<LocationManager> weak = weak_from_this();
    const auto generation = locationDevice().generation;
    // A nonzero id means a fix is already on its way; a change from AuthorizedWhenInUse to
    // AuthorizedAlways during the wait must not queue a second one.
    if (locationDevice().configuredPosition && configuredFixTask_ == 0) {
        configuredFixTask_ = loop.postDelayed(kConfiguredFixDelay, [weak, generation] {
            auto self = weak.lock();
            if (!self || generation != locationDevice().generation) return;
            self->configuredFixTask_ = 0;
            if (!self->updating_ || !locationDevice().configuredPosition) return;
            Location fix = *locationDevice().configuredPosition;
            fix.timestamp = base::Clock::current().now();
            self->deliver(fix);
        });
    }
    // The time allowed runs from here, not from requestLocation: if the user takes 30 s to answer,
    // the request still gets its full 10 s.
    if (oneShot_ && timeoutTask_ == 0) {
        timeoutTask_ = loop.postDelayed(kRequestLocationTimeout, [weak, generation] {
            auto self = weak.lock();
            if (!self || generation != locationDevice().generation) return;
            self->timeoutTask_ = 0;
            if (!self->updating_ || !self->oneShot_) return;
            // The state is settled before fail, so that a request the delegate makes from the
            // callback is not undone afterwards.
            self->cancelPending();
            self->updating_ = false;
            self->fail(LocationErrorCode::LocationUnknown, "no location within the time allowed");
        });
    }
}

void LocationManager::cancelPending() {
    auto& loop = base::RunLoop::main();
    if (configuredFixTask_ != 0) loop.cancel(configuredFixTask_);
    if (timeoutTask_ != 0) loop.cancel(timeoutTask_);
    configuredFixTask_ = 0;
    timeoutTask_ = 0;
}

void LocationManager::stopUpdatingLocation() {
    cancelPending();
    updating_ = false;
    oneShot_ = false;
}

void LocationManager::deliver(const Location& fix) {
    if (!updating_ || !hasAccess()) return;
    // The filter measures from the last delivered fix, and held-back fixes leave location_ alone,
    // so slow drift adds up: with a filter of 50, a fix 30 m away is dropped and the next at 60 m
    // goes through.
    if (location_ && distanceFilter_ > 0 && fix.distanceFrom(*location_) < distanceFilter_) return;
    const std::optional<Location> previous = location_;
    location_ = fix;
    // Stopped before the callbacks, so that a new request made inside them survives.
    if (oneShot_) stopUpdatingLocation();
    // Keep the manager alive through the callbacks, which may drop the last outside reference.
    auto self = shared_from_this();
    if (auto delegate = delegate_.lock()) {
        delegate->didUpdateLocations(*this, {fix});
        delegate->didUpdateToLocation(*this, fix, previous);
    }
}

void LocationManager::fail(int code, const std::string& description) {
    auto self = shared_from_this();
    if (auto delegate = delegate_.lock()) {
        delegate->didFailWithError(*this, ui::Error{kLocationErrorDomain, code, description});
    }
}

void LocationManager::authorizationChanged(AuthorizationStatus status) {
    auto self = shared_from_this();
    if (auto delegate = delegate_.lock()) delegate->didChangeAuthorizationStatus(*this, status);
    // Read after the callback, in which the delegate may have stopped or started updates. If it
    // started them, scheduleConfiguredFix leaves timers already set as they are.
    if (!updating_) return;
    if (hasAccess()) {
        scheduleConfiguredFix();
    } else if (status == AuthorizationStatus::Denied || status == AuthorizationStatus::Restricted) {
        cancelPending();
        fail(LocationErrorCode::Denied, "location access denied");
    }
}

// The device's side ------------------------------------------------------------------------------------------

void LocationManager::setAuthorizationStatus(AuthorizationStatus status) {
    if (locationDevice().status == status) return;
    // Stored before the managers are told, since authorizationChanged asks hasAccess, which reads
    // it.
    locationDevice().status = status;
    for (const auto& manager : liveManagers()) manager->authorizationChanged(status);
}

void LocationManager::setAuthorizationAnswer(AuthorizationStatus answer) {
    locationDevice().answer = answer;
}

void LocationManager::setLocationServicesEnabled(bool enabled) {
    // Managers are not told: running ones are held back when deliver checks hasAccess.
    locationDevice().servicesEnabled = enabled;
}

void LocationManager::setConfiguredPosition(std::optional<Location> position) {
    locationDevice().configuredPosition = std::move(position);
}

void LocationManager::simulateLocation(double latitude, double longitude, double horizontalAccuracy,
                                       double timestamp) {
    Location fix;
    fix.latitude = latitude;
    fix.longitude = longitude;
    fix.horizontalAccuracy = horizontalAccuracy;
    fix.timestamp = timestamp;
    onDevice([fix] {
        for (const auto& manager : liveManagers()) manager->deliver(fix);
    });
}

void LocationManager::simulateError(int code, std::string description) {
    onDevice([code, description = std::move(description)] {
        for (const auto& manager : liveManagers()) {
            // fail does not look at updating_, so it is checked here, in turn, as an earlier
            // callback may have stopped a later manager.
            if (manager->updating_) manager->fail(code, description);
        }
    });
}

void LocationManager::resetForTesting() {
    for (const auto& manager : liveManagers()) manager->stopUpdatingLocation();
    auto& state = locationDevice();
    // Counts on instead of returning to zero, or work queued under an earlier generation could
    // match again.
    ++state.generation;
    state.status = AuthorizationStatus::AuthorizedWhenInUse;
    state.answer = AuthorizationStatus::AuthorizedWhenInUse;
    state.servicesEnabled = true;
    state.requestPending = false;
    state.configuredPosition.reset();
    state.managers.clear();
}

} // namespace media
