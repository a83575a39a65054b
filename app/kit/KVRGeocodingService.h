#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/media/Geocoder.h"
#include "platform/net/DownloadLimits.h"
#include "platform/media/Location.h"

// The outside map service's reverse geocoding (the "/geocoder" interface that TTLocationService asks for the city)
// as the lookup of the platform's geocoder, so that a position gets its street address: the reply's address
// components give the street, district, city and province.
class KVRGeocodingService {
public:
    // A reply larger than this is refused rather than kept (net::DownloadLimits).
    static constexpr std::size_t kMaxReplyBytes = net::DownloadLimits::kGeocoderReplyBytes;
    static constexpr double kTimeoutSeconds = 30;

    // A plain synchronous GET of a geocoder URL (any thread but the main one): its body, or nothing on a transport
    // failure, a reply outside 2xx or one larger than kMaxReplyBytes. Ends early when the process shuts down.
    static std::optional<std::string> fetch(const std::string& url);

    // The place a reply names for `location`: when "status" is "OK", "result" → "addressComponent" gives the
    // province, city, district, street and street number (texts; others are left out). The name is them in that
    // order, a city that is its own province (a municipality) said once: "上海市浦东新区张江路88号". Nothing for a
    // reply that is not JSON, is not "OK" or names none of them.
    static std::optional<media::Placemark> placemarkFromReply(std::string_view body, const media::Location& location);

    // The geocoder's lookup: asks the service (TTLocationService::geocoderRequestUrl) off the main thread and
    // answers once with the place, a FoundNoResult error for a reply without one or when no service is set, or a
    // Network error when the service could not be reached.
    static void reverseGeocode(const media::Location& location, media::Geocoder::Completion done);

    // Makes reverseGeocode the lookup of every media::Geocoder.
    static void install();
};
