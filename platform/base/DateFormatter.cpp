/*
 * Formats instants as text and parses text back through an ICU SimpleDateFormat that each
 * DateFormatter owns. All validation of pattern, zone and locale happens in make, which hands out
 * a formatter only after a trial run. ICU counts in milliseconds and callers in seconds, so string
 * and date convert at the boundary. The free functions at the end build a formatter for each call,
 * so repeated work is cheaper with one that is kept.
 */
#include "platform/base/DateFormatter.h"
#include "platform/base/IcuStrings.h"

#include <climits>

#include <unicode/gregocal.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>

#include "platform/base/TimeZone.h"

namespace base {


DateFormatter::DateFormatter(std::unique_ptr<icu::SimpleDateFormat> format) : format_(std::move(format)) {}

// Copies are deep, so two formatters never share an ICU object. A moved-from source holds null,
// and its copy does too.
DateFormatter::DateFormatter(const DateFormatter& other) : format_(other.format_ ? other.format_->clone() : nullptr) {}

DateFormatter& DateFormatter::operator=(const DateFormatter& other) {
    if (this != &other) {
        format_.reset(other.format_ ? other.format_->clone() : nullptr);
    }
    return *this;
}

// Defaulted here because the header only forward-declares SimpleDateFormat, and unique_ptr needs
// the complete type to delete it.
DateFormatter::DateFormatter(DateFormatter&&) noexcept = default;
DateFormatter& DateFormatter::operator=(DateFormatter&&) noexcept = default;
DateFormatter::~DateFormatter() = default;

std::optional<DateFormatter> DateFormatter::make(std::string_view pattern, std::string_view zone,
                                                 std::string_view locale) {
    // The limits count UTF-8 bytes, not characters.
    if (pattern.size() > 1024 || locale.size() > 128) {
        return std::nullopt;
    }
    std::unique_ptr<icu::TimeZone> timeZone = TimeZone::createIcuZone(zone);
    if (!timeZone) {
        return std::nullopt;
    }
    const icu::Locale icuLocale(std::string(locale).c_str());
    if (icuLocale.isBogus()) {
        return std::nullopt;
    }
    UErrorCode status = U_ZERO_ERROR;
    auto format = std::make_unique<icu::SimpleDateFormat>(toUnicode(pattern), icuLocale, status);
    if (U_FAILURE(status)) {
        return std::nullopt;
    }
    // Always the Gregorian calendar, even for locales whose default calendar differs.
    status = U_ZERO_ERROR;
    // The calendar takes ownership of the zone, hence the release.
    auto calendar = std::make_unique<icu::GregorianCalendar>(timeZone.release(), icuLocale, status);
    if (U_FAILURE(status)) {
        return std::nullopt;
    }
    // Replaces the calendar the format was built with, and so its zone as well. Strictness is
    // stored in the calendar, so setLenient has to follow; set earlier, it would be lost with the
    // old one.
    format->adoptCalendar(calendar.release());
    format->setLenient(false);
    // ICU takes any pattern and reports unknown field letters only when formatting; find out now.
    icu::UnicodeString probe;
    status = U_ZERO_ERROR;
    format->format(0.0, probe, nullptr, status);
    if (U_FAILURE(status)) {
        return std::nullopt;
    }
    return DateFormatter(std::move(format));
}

std::string DateFormatter::string(double seconds) const {
    // Written as a negated range test so that NaN, which fails both comparisons, is turned away
    // too.
    if (!format_ || !(seconds >= -TimeZone::kMaxSeconds && seconds <= TimeZone::kMaxSeconds)) {
        return {};
    }
    icu::UnicodeString text;
    format_->format(seconds * 1000.0, text);
    std::string out;
    text.toUTF8String(out);
    return out;
}

std::optional<double> DateFormatter::date(std::string_view text) const {
    if (!format_) {
        return std::nullopt;
    }
    const icu::UnicodeString unicode = toUnicode(text);
    icu::ParsePosition position(0);
    const UDate millis = format_->parse(unicode, position);
    // Parsing may stop early without an error, so the end position must equal the length:
    // "2024-01-02x" under "yyyy-MM-dd" stops at 10 of 11. Empty text needs its own test, since 0
    // of 0 would pass as complete.
    if (position.getErrorIndex() >= 0 || position.getIndex() != unicode.length() || unicode.isEmpty()) {
        return std::nullopt;
    }
    return millis / 1000.0;
}

// An invalid pattern or unknown zone gives "", just as an instant out of range does.
std::string formatDate(double seconds, std::string_view pattern, std::string_view zone) {
    const std::optional<DateFormatter> formatter = DateFormatter::make(pattern, zone);
    return formatter ? formatter->string(seconds) : std::string();
}

std::optional<double> parseDate(std::string_view text, std::string_view pattern, std::string_view zone) {
    const std::optional<DateFormatter> formatter = DateFormatter::make(pattern, zone);
    return formatter ? formatter->date(text) : std::nullopt;
}

} // namespace base
