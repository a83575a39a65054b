#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include <unicode/uversion.h>

U_NAMESPACE_BEGIN
class SimpleDateFormat;
U_NAMESPACE_END

namespace base {

// Turns instants (seconds since 1970) into texts and back with a fixed pattern such as "yyyy-MM-dd HH:mm:ss" or
// "MM月dd日 HH:mm" (ICU/Unicode date-field symbols; letters are fields, quote literal letters). The locale is
// "en_US_POSIX" unless given, so that patterns mean the same on every machine; the zone is the default zone
// (TimeZone) at the time the formatter is made, unless named. Not for sharing between threads.
class DateFormatter {
public:
    // Nothing for an invalid pattern or an unknown zone.
    static std::optional<DateFormatter> make(std::string_view pattern, std::string_view zone = {},
                                             std::string_view locale = "en_US_POSIX");

    DateFormatter(const DateFormatter& other);
    DateFormatter& operator=(const DateFormatter& other);
    DateFormatter(DateFormatter&&) noexcept;
    DateFormatter& operator=(DateFormatter&&) noexcept;
    ~DateFormatter();

    // The text of the instant; "" for a non-finite instant or one beyond TimeZone::kMaxSeconds.
    std::string string(double seconds) const;
    // The instant the whole text names; nothing when the text does not match the pattern (strictly: no
    // trailing characters, no out-of-range fields such as month 13).
    std::optional<double> date(std::string_view text) const;

private:
    explicit DateFormatter(std::unique_ptr<icu::SimpleDateFormat> format);
    std::unique_ptr<icu::SimpleDateFormat> format_;
};

// One-off conveniences: a formatter is made for the call and dropped.
std::string formatDate(double seconds, std::string_view pattern, std::string_view zone = {});
std::optional<double> parseDate(std::string_view text, std::string_view pattern, std::string_view zone = {});

} // namespace base
