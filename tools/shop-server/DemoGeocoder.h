#pragma once

#include <optional>
#include <string_view>

#include "platform/base/Json.h"
#include "platform/testing/ShopServer.h"

// The demo's map service: answers the app's reverse geocoding, "GET /geocoder?location=LAT,LON&output=json&key=…"
// outside the API prefix (the app's KELVORA_GEOCODER_BASE_URL is the server's root), for positions in and around
// Shanghai, the demo shop's city. A position within 3 km of one of the streets it knows is named down to the
// street and a house number; a farther one within 80 km of the city's centre by the nearest street's district; a
// position farther away has no address ("ZERO_RESULTS"), and a request without a readable position (two plain
// decimals of up to six places, a latitude and a longitude in range) is refused ("INVALID_PARAMETERS"). Replies are the service's JSON: "status", and for "OK" a "result" with the position,
// "formatted_address" and "addressComponent" (province, city, district, street, street_number).
class DemoGeocoder {
public:
    static constexpr const char* kPath = "/geocoder";
    static constexpr double kStreetRadiusMetres = 3000;
    static constexpr double kCityRadiusMetres = 80000;

    static void install(testing::ShopServer& server);
    // The reply to a request whose "location" query value is `location` (nothing when it had none).
    static base::Json answer(const std::optional<std::string_view>& location);
};
