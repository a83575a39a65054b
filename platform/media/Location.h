#pragma once

namespace media {

// Desired accuracies, in metres (negative: the best the device can do).
namespace LocationAccuracy {
inline constexpr double Best = -1;
// The best the device can do, for navigation (more power than Best).
inline constexpr double BestForNavigation = -2;
inline constexpr double NearestTenMeters = 10;
inline constexpr double HundredMeters = 100;
inline constexpr double Kilometer = 1000;
inline constexpr double ThreeKilometers = 3000;
} // namespace LocationAccuracy

// A distance filter that lets every fix through.
inline constexpr double kDistanceFilterNone = -1;

// A position fix.
struct Location {
    double latitude = 0;
    double longitude = 0;
    double horizontalAccuracy = 0; // metres; negative means the fix is invalid
    double altitude = 0;
    double verticalAccuracy = -1;  // metres; negative means no altitude
    double timestamp = 0;          // seconds since 1970 on base::Clock

    // Great-circle distance in metres.
    double distanceFrom(const Location& other) const;

    friend bool operator==(const Location&, const Location&) = default;
};

} // namespace media
