#include "app/kit/KVRGeocodingService.h"

#include <curl/curl.h>

#include <cstdio>
#include <mutex>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/kit/TTLocationService.h"
#include "platform/base/Dispatch.h"
#include "platform/base/Json.h"
#include "platform/base/LogLine.h"
#include "platform/media/LocationManager.h"

namespace {

void logGeocoding(const base::LogLine& line) { std::fprintf(stderr, "geocoder: %s\n", line.str().c_str()); }

std::size_t appendReplyBytes(char* data, std::size_t size, std::size_t count, void* body) {
    auto* text = static_cast<std::string*>(body);
    if (text->size() + size * count > KVRGeocodingService::kMaxReplyBytes) return 0; // curl stops with a write error
    text->append(data, size * count);
    return size * count;
}

// Ends the request early when the process shuts down, so that the background pool's join does not wait for it.
int abortGeocodingOnShutDown(void*, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    return base::dispatch::backgroundShuttingDown() ? 1 : 0;
}

std::string componentText(const base::Json& components, const char* key) {
    const base::Json* value = base::objectForKeyNotNull(components, key);
    return value && value->is_string() ? value->get<std::string>() : std::string();
}

ui::Error geocodingError(int code, std::string description) {
    return ui::Error{media::kLocationErrorDomain, code, std::move(description)};
}

} // namespace

std::optional<std::string> KVRGeocodingService::fetch(const std::string& url) {
    static std::once_flag initialised;
    std::call_once(initialised, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
    CURL* curl = curl_easy_init();
    if (!curl) return std::nullopt;
    std::string body;
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, appendReplyBytes);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &body);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT, static_cast<long>(kTimeoutSeconds));
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, abortGeocodingOnShutDown);
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    const CURLcode result = curl_easy_perform(curl);
    long status = 0;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    curl_easy_cleanup(curl);
    if (result != CURLE_OK) {
        logGeocoding(base::LogLine("request error =").text(curl_easy_strerror(result)));
        return std::nullopt;
    }
    if (status < 200 || status > 299) {
        logGeocoding(base::LogLine("request error = HTTP").text(std::to_string(status)));
        return std::nullopt;
    }
    return body;
}

std::optional<media::Placemark> KVRGeocodingService::placemarkFromReply(std::string_view body,
                                                                        const media::Location& location) {
    const auto reply = base::parseJson(body);
    if (!reply) return std::nullopt;
    const base::Json* status = base::objectForKeyNotNull(*reply, "status");
    if (!status || !status->is_string() || status->get<std::string>() != "OK") return std::nullopt;
    const base::Json* result = base::objectForKeyNotNull(*reply, "result");
    const base::Json* components =
        result && result->is_object() ? base::objectForKeyNotNull(*result, "addressComponent") : nullptr;
    if (!components || !components->is_object()) return std::nullopt;

    media::Placemark place;
    place.location = location;
    place.administrativeArea = componentText(*components, "province");
    place.locality = componentText(*components, "city");
    place.subLocality = componentText(*components, "district");
    place.thoroughfare = componentText(*components, "street");
    place.country = componentText(*components, "country");
    const std::string number = componentText(*components, "street_number");
    place.name = place.administrativeArea;
    if (place.locality != place.administrativeArea) place.name += place.locality;
    place.name += place.subLocality + place.thoroughfare + (place.thoroughfare.empty() ? std::string() : number);
    if (place.name.empty()) return std::nullopt;
    return place;
}

void KVRGeocodingService::reverseGeocode(const media::Location& location, media::Geocoder::Completion done) {
    if (!done) return;
    if (TTLocationService::geocoderBaseUrl().empty()) {
        done({}, geocodingError(media::GeocodeErrorCode::FoundNoResult, "no geocoding service"));
        return;
    }
    const std::string url = TTLocationService::geocoderRequestUrl(location);
    base::dispatch::background([url, location, done = std::move(done)] {
        const auto body = fetch(url);
        if (!body) {
            done({}, geocodingError(media::GeocodeErrorCode::Network, "the geocoding service did not answer"));
            return;
        }
        if (auto place = placemarkFromReply(*body, location)) {
            done({*place}, std::nullopt);
        } else {
            done({}, geocodingError(media::GeocodeErrorCode::FoundNoResult, "no address for this position"));
        }
    });
}

void KVRGeocodingService::install() { media::Geocoder::setReverseGeocodingHandler(&KVRGeocodingService::reverseGeocode); }
