#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/media/Location.h"
#include "platform/ui/Error.h"

namespace media {

// An address found for a position.
struct Placemark {
    Location location;
    std::string name;
    std::string thoroughfare;       // street
    std::string subLocality;        // district
    std::string locality;           // city
    std::string administrativeArea; // province
    std::string country;
    std::string isoCountryCode;
    std::string postalCode;

    friend bool operator==(const Placemark&, const Placemark&) = default;
};

// Error codes of geocoding, in domain "kCLErrorDomain".
namespace GeocodeErrorCode {
inline constexpr int Network = 2;
inline constexpr int Canceled = 10;
inline constexpr int FoundNoResult = 8;
} // namespace GeocodeErrorCode

// Turns positions into addresses. The lookup itself is a hook the host or a test installs
// (setReverseGeocodingHandler); without one every lookup finds no result. Answers come on the main run loop,
// exactly once per lookup, even when the hook answers from another thread. One lookup at a time per geocoder.
class Geocoder : public std::enable_shared_from_this<Geocoder> {
public:
    using Completion = std::function<void(const std::vector<Placemark>& placemarks, const std::optional<ui::Error>& error)>;
    // Looks `location` up and calls `done` once, from any thread.
    using Handler = std::function<void(const Location& location, Completion done)>;

    static std::shared_ptr<Geocoder> create();
    static void setReverseGeocodingHandler(Handler handler);

    // A lookup while another is running is refused with an error (Network, "busy") on the next turn.
    void reverseGeocodeLocation(const Location& location, Completion completion);
    // The running lookup answers Canceled at once; its late result is dropped.
    void cancelGeocode();
    bool isGeocoding() const { return pending_ != nullptr; }

private:
    Geocoder() = default;
    struct Pending;
    std::shared_ptr<Pending> pending_;
};

} // namespace media
