/*
 * Runs a one-shot position search and announces its outcome. startUpdatingLocation starts the
 * manager and a time-out; an accepted fix, the time-out or an error other than an unknown location
 * then goes through stopUpdatingLocation, which ends the search and starts the city lookup.
 * location_ is the state they share: an accepted fix must be stored there before stopping, because
 * the lookup reads it. The held position and the time-out list have no lock, so they belong to the
 * main run loop; the background lookup gets only a finished URL.
 */
#include "app/kit/TTLocationService.h"
#include "app/kit/KVRGeocodingService.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include <nlohmann/json.hpp>

#include "platform/base/Clock.h"
#include "platform/base/Dispatch.h"
#include "platform/base/Json.h"
#include "platform/base/LogLine.h"
#include "platform/base/LogMasking.h"
#include "platform/base/NotificationCenter.h"
#include "platform/base/UrlEscaping.h"
#include "platform/base/UserDefaults.h"
#include "platform/ui/AlertView.h"

#ifndef KELVORA_GEOCODER_BASE_URL_VALUE
#define KELVORA_GEOCODER_BASE_URL_VALUE ""
#endif
#ifndef KELVORA_GEOCODER_KEY_VALUE
#define KELVORA_GEOCODER_KEY_VALUE ""
#endif

namespace {

void log(const base::LogLine& line) { std::fprintf(stderr, "TTLocationService: %s\n", line.str().c_str()); }

// Of a reply that is no JSON the log keeps the start only.
constexpr std::size_t kLoggedBrokenReplyBytes = 200;

// The format must take exactly one double. snprintf cuts the text at 63 characters plus the
// terminator, so a huge value is shortened and cannot overrun the buffer.
std::string formatted(const char* format, double value) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, format, value);
    return buffer;
}

// The position is stamped with the current time, so a coordinate stored by an earlier launch
// carries the time it was read back, not the time it was measured.
media::Location positionAt(double latitude, double longitude) {
    media::Location location;
    location.latitude = latitude;
    location.longitude = longitude;
    location.timestamp = base::Clock::current().now();
    return location;
}

} // namespace

std::shared_ptr<TTLocationService> TTLocationService::sharedService() {
    // The constructor is private, which rules out make_shared. Holding the object in a shared_ptr
    // from the start is what makes weak_from_this work in the other methods.
    static const std::shared_ptr<TTLocationService> service(new TTLocationService());
    return service;
}

void TTLocationService::startUpdatingLocation() {
    const auto status = media::LocationManager::authorizationStatus();
    if (status == media::AuthorizationStatus::Denied || status == media::AuthorizationStatus::Restricted) {
        postUpdated(std::string(kServiceOffMessage));
        return;
    }
    // The manager is made on the first permitted search and reused afterwards. The accuracy set
    // here is also the limit for accepting a fix, since didUpdateToLocation passes it on to
    // rejectionReason.
    if (!locationManager_) {
        locationManager_ = media::LocationManager::create();
        locationManager_->setDesiredAccuracy(media::LocationAccuracy::ThreeKilometers);
        locationManager_->setDelegate(weak_from_this());
        locationManager_->setDistanceFilter(media::kDistanceFilterNone);
    }
    locationManager_->startUpdatingLocation();
    std::weak_ptr<TTLocationService> weakSelf = weak_from_this();
    // Each start adds its own time-out and leaves earlier ones pending. With starts at 0 s and 4
    // s, the one due at 10 s ends the search and cancels the one due at 14 s.
    timeouts_.push_back(base::RunLoop::main().postDelayed(kTimeoutSeconds, [weakSelf] {
        if (auto self = weakSelf.lock()) self->stopUpdatingLocation(std::string(kTimeoutMessage));
    }));
}

void TTLocationService::stopUpdatingLocation(const std::optional<std::string>& message) {
    cancelTimeouts();
    postUpdated(message);
    if (locationManager_) locationManager_->stopUpdatingLocation();
    // The lookup runs after a time-out or failure too, then with the position held so far or the
    // default one.
    reverseGeocode();
}

media::Location TTLocationService::location() {
    if (!location_) location_ = defaultLocation();
    return *location_;
}

void TTLocationService::setLocation(const std::optional<media::Location>& location) {
    location_ = location;
    // Passing none forgets the held position but leaves the stored coordinate, so the next
    // location() call falls back to that one.
    if (!location) return;
    auto& defaults = base::UserDefaults::standard();
    defaults.setObject(base::Json{{"latitude", location->latitude}, {"longitude", location->longitude}},
                       kCoordinateDefaultsKey);
    defaults.synchronize();
}

media::Location TTLocationService::defaultLocation() const {
    const auto stored = base::UserDefaults::standard().dictionaryForKey(kCoordinateDefaultsKey);
    if (stored) {
        // Only a coordinate with two real numbers counts; anything else is not a place to report.
        const base::Json* latitude = base::objectForKeyNotNull(*stored, "latitude");
        const base::Json* longitude = base::objectForKeyNotNull(*stored, "longitude");
        if (latitude && longitude && latitude->is_number() && longitude->is_number()) {
            const double lat = latitude->get<double>();
            const double lon = longitude->get<double>();
            // A value outside the ranges, such as a latitude of 91, is treated like a missing one
            // and leads to the built-in default. The limits themselves and zero are accepted.
            if (std::isfinite(lat) && std::isfinite(lon) && std::abs(lat) <= 90 && std::abs(lon) <= 180) {
                return positionAt(lat, lon);
            }
        }
    }
    return positionAt(kDefaultLatitude, kDefaultLongitude);
}

void TTLocationService::handleUserDenied() {
    ui::AlertView::create(kDeniedAlertTitle, kDeniedAlertMessage, {}, std::string("确定"))->show();
}

void TTLocationService::reverseGeocode() {
    // The coordinate is read here, on the main run loop; the request and the finished notification run on the
    // background queue, so an observer that touches views moves to the main loop itself.
    const std::string url = geocoderRequestUrl(location());
    // The task captures the URL alone, so it touches no member of the service from the background
    // queue.
    base::dispatch::background([url] {
        std::optional<std::string> city;
        if (auto body = KVRGeocodingService::fetch(url)) city = cityFromReply(*body);
        base::Notification::UserInfo info;
        if (city) info[kObjectKey] = *city;
        base::NotificationCenter::defaultCenter().post(kReverseGeocodeFinishedNotification, nullptr, info);
    });
}

std::optional<std::string> TTLocationService::rejectionReason(const media::Location& fix, double now,
                                                              double desiredAccuracy) {
    // The negated comparisons here and below also refuse NaN, for which every ordered comparison
    // is false.
    if (!(fix.horizontalAccuracy >= 0)) return "水平精度小于0，无效的位置";
    // The age is negative for a fix from the past: stamped 100 with now at 112 it is -12, below
    // -10, so the fix is refused and the text says 12.0. A fix exactly 10 s old passes, as does
    // one stamped in the future.
    const double age = fix.timestamp - now;
    if (!(age >= -kMaximumFixAge)) return "位置信息时间戳太老，无效的位置 locationAge > " + formatted("%.1f", -age);
    if (fix.horizontalAccuracy > desiredAccuracy) return "newLocation.horizontalAccuracy > _locationManager.desiredAccuracy";
    return std::nullopt;
}

std::string TTLocationService::geocoderBaseUrl() {
    // An override that is set but empty counts as not set. Trailing slashes are dropped from
    // either source, because geocoderRequestUrl adds its own slash before the path.
    const char* override = std::getenv(kGeocoderBaseUrlVariable);
    std::string base = override && *override ? override : KELVORA_GEOCODER_BASE_URL_VALUE;
    while (!base.empty() && base.back() == '/') base.pop_back();
    return base;
}

std::string TTLocationService::geocoderRequestUrl(const media::Location& location) {
    // Latitude comes first: the default position gives "39.9074,116.3742".
    const std::string coordinate = formatted("%.4f", location.latitude) + "," + formatted("%.4f", location.longitude);
    return geocoderBaseUrl() + "/geocoder?location=" + coordinate + "&output=json&key=" +
           base::percentEscape(KELVORA_GEOCODER_KEY_VALUE, base::UrlAllowedCharacters::formValue());
}

std::optional<std::string> TTLocationService::cityFromReply(std::string_view body) {
    const auto reply = base::parseJson(body);
    if (!reply) {
        // The note after the cut gives the number of bytes dropped: a body of 1000 bytes cut at
        // 200 reports 800.
        const std::size_t kept = base::LogMasking::cutPoint(body, kLoggedBrokenReplyBytes);
        base::LogLine line("reverseGeocode: data error:");
        line.text(body.substr(0, kept));
        if (kept < body.size()) line.ownWords(base::LogMasking::leftOutNote(body.size() - kept));
        log(line);
        return std::nullopt;
    }
    // The place found is the user's address: masked as every log masks one.
    log(base::LogLine("reverseGeocode: info =").json(*reply));
    const base::Json* status = base::objectForKeyNotNull(*reply, "status");
    if (!status || !status->is_string() || status->get<std::string>() != "OK") return std::nullopt;
    const base::Json* result = base::objectForKeyNotNull(*reply, "result");
    // A missing or null level passes nullptr down the chain, so the single check at the end covers
    // them all. An empty string still counts as a city.
    const base::Json* component = result ? base::objectForKeyNotNull(*result, "addressComponent") : nullptr;
    const base::Json* city = component ? base::objectForKeyNotNull(*component, "city") : nullptr;
    if (!city || !city->is_string()) return std::nullopt;
    return city->get<std::string>();
}

void TTLocationService::didUpdateToLocation(media::LocationManager& manager, const media::Location& newLocation,
                                            const std::optional<media::Location>&) {
    // A refused fix leaves the manager and the time-out running, so a later fix can still end the
    // search.
    if (auto reason = rejectionReason(newLocation, base::Clock::current().now(), manager.desiredAccuracy())) {
        log(base::LogLine().ownWords(*reason));
        return;
    }
    // The fix must be set before stopping: stopUpdatingLocation starts the lookup from location(),
    // which would otherwise give the previous position.
    setLocation(newLocation);
    stopUpdatingLocation(std::nullopt);
}

void TTLocationService::didFailWithError(media::LocationManager&, const ui::Error& error) {
    // An unknown location does not end the search; a later fix or the time-out does.
    if (error.code == media::LocationErrorCode::LocationUnknown) return;
    if (error.code == media::LocationErrorCode::Denied) handleUserDenied();
    stopUpdatingLocation(std::string(kFailedMessage));
    setLocation(defaultLocation());
}

// Posts no notification and starts no lookup, unlike stopUpdatingLocation. The coordinate in the
// user defaults stays, so location() can still return it afterwards.
void TTLocationService::resetForTesting() {
    cancelTimeouts();
    if (locationManager_) locationManager_->stopUpdatingLocation();
    locationManager_.reset();
    location_.reset();
}

void TTLocationService::cancelTimeouts() {
    // When a time-out itself ended the search, its own id is still in the list and is cancelled
    // along with the rest.
    for (auto id : timeouts_) base::RunLoop::main().cancel(id);
    timeouts_.clear();
}

void TTLocationService::postUpdated(const std::optional<std::string>& message) {
    base::Notification::UserInfo info;
    if (message) info[kObjectKey] = *message;
    base::NotificationCenter::defaultCenter().post(kUpdatedNotification, nullptr, info);
}
