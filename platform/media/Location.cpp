/*
 * Measures the distance between two fixes with the haversine formula, on a sphere of 6,371 km
 * radius.
 */
#include "platform/media/Location.h"

#include <cmath>
#include <numbers>

namespace media {

double Location::distanceFrom(const Location& other) const {
    constexpr double kEarthRadius = 6'371'000.0;
    constexpr double kRadians = std::numbers::pi / 180.0;
    const double lat1 = latitude * kRadians;
    const double lat2 = other.latitude * kRadians;
    const double dLat = lat2 - lat1;
    const double dLon = (other.longitude - longitude) * kRadians;
    const double h = std::sin(dLat / 2) * std::sin(dLat / 2) +
                     std::cos(lat1) * std::cos(lat2) * std::sin(dLon / 2) * std::sin(dLon / 2);
    // Rounding can push h just above 1 for nearly opposite points; without the cap asin would
    // return NaN.
    return 2 * kEarthRadius * std::asin(std::sqrt(std::fmin(1.0, h)));
}

} // namespace media
