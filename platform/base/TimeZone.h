#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include <unicode/uversion.h>

U_NAMESPACE_BEGIN
class TimeZone;
U_NAMESPACE_END

namespace base {

// The process-wide time zone that dates are shown in: the system's zone unless a test (or the user's settings)
// chooses another. Safe to read and set from any thread.
class TimeZone {
public:
    // Sets the default zone by its identifier ("Asia/Shanghai", "UTC", "GMT+08:00"); an unknown identifier
    // changes nothing and gives false.
    static bool setDefault(std::string_view identifier);
    // Returns to following the system's zone, which is read again on next use.
    static void resetDefault();
    // Identifier of the default zone (the system's zone resolved, when no zone was set).
    static std::string defaultIdentifier();

    // Whether ICU knows the identifier.
    static bool isKnown(std::string_view identifier);
    // Offset from GMT in seconds at the instant `seconds` (seconds since 1970) in the zone named, or in the
    // default zone for an empty identifier; nothing for an unknown zone.
    static std::optional<int> secondsFromGmt(double seconds, std::string_view identifier = {});

    // An ICU zone for `identifier`, or a copy of the default zone for an empty identifier; nullptr for an
    // unknown one. For the date formatter and calendar.
    static std::unique_ptr<icu::TimeZone> createIcuZone(std::string_view identifier = {});

    // Instants further than this from 1970 (about 3 million years) are outside what dates are computed for.
    static constexpr double kMaxSeconds = 1e14;
};

// Shorthand for TimeZone::setDefault.
inline bool setDefaultTimeZone(std::string_view identifier) {
    return TimeZone::setDefault(identifier);
}

} // namespace base
