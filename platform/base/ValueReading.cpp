/*
 * Reads integers, doubles, floats and booleans out of loose text and JSON values, and writes
 * numbers and JSON values as text. The JSON readings switch on the stored kind and hand strings to
 * the text readings, so a string reads the same by either way. Float readings are made as doubles
 * and narrowed last. Input without a usable number gives 0 or false instead of an error, and
 * integers out of range stop at the 64-bit limits. No state is kept between calls.
 */
#include "platform/base/ValueReading.h"
#include "platform/base/HexDigits.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <system_error>

#include <nlohmann/json.hpp>

#include "platform/base/Json.h"

namespace base {

namespace {

constexpr long long kMaxInteger = std::numeric_limits<long long>::max();
constexpr long long kMinInteger = std::numeric_limits<long long>::min();

// A fixed set, unlike std::isspace, which depends on the C locale and is undefined for negative
// char values.
bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

std::size_t skipBlanks(std::string_view text, std::size_t at = 0) {
    while (at < text.size() && isBlank(text[at])) {
        ++at;
    }
    return at;
}

// Returns `at` unchanged when no digit stands there; callers compare the two to notice a missing
// number.
std::size_t skipDigits(std::string_view text, std::size_t at) {
    while (at < text.size() && isAsciiDigit(text[at])) {
        ++at;
    }
    return at;
}

// The range tests come before the cast because casting NaN or an out-of-range double to an integer
// is undefined.
long long saturatedInteger(double value) {
    if (std::isnan(value)) {
        return 0;
    }
    // 2^63 is exactly representable; anything at or above it (or below -2^63) is out of range.
    constexpr double kTwoTo63 = 9223372036854775808.0;
    if (value >= kTwoTo63) {
        return kMaxInteger;
    }
    // Strictly below, since -2^63 itself fits in a long long.
    if (value < -kTwoTo63) {
        return kMinInteger;
    }
    return static_cast<long long>(value); // truncates toward zero
}

long long saturatedInteger(unsigned long long value) {
    return value > static_cast<unsigned long long>(kMaxInteger) ? kMaxInteger : static_cast<long long>(value);
}

float narrowToFloat(double value) {
    // Converting an out-of-range double to float is undefined; give the infinity the platform would.
    if (value > static_cast<double>(std::numeric_limits<float>::max())) {
        return std::numeric_limits<float>::infinity();
    }
    if (value < -static_cast<double>(std::numeric_limits<float>::max())) {
        return -std::numeric_limits<float>::infinity();
    }
    return static_cast<float>(value);
}

} // namespace

long long integerValue(std::string_view text) {
    // The sign is read by hand and the digits as an unsigned magnitude. For " -42abc", at ends on
    // 2 and digitsEnd on 4, so the magnitude is 42 and the result -42.
    std::size_t at = skipBlanks(text);
    bool negative = false;
    if (at < text.size() && (text[at] == '+' || text[at] == '-')) {
        negative = text[at] == '-';
        ++at;
    }
    const std::size_t digitsEnd = skipDigits(text, at);
    if (digitsEnd == at) {
        return 0;
    }
    unsigned long long magnitude = 0;
    const auto [end, error] = std::from_chars(text.data() + at, text.data() + digitsEnd, magnitude);
    (void)end;
    if (error == std::errc::result_out_of_range) {
        return negative ? kMinInteger : kMaxInteger;
    }
    if (!negative) {
        return saturatedInteger(magnitude);
    }
    // The magnitude 2^63 is valid for a negative number but has no positive long long to negate,
    // so it is answered directly; larger magnitudes saturate to the same value.
    constexpr unsigned long long kMinMagnitude = static_cast<unsigned long long>(kMaxInteger) + 1;
    if (magnitude >= kMinMagnitude) {
        return kMinInteger;
    }
    return -static_cast<long long>(magnitude);
}

double doubleValue(std::string_view text) {
    const std::size_t start = skipBlanks(text);
    std::size_t at = start;
    bool negative = false;
    if (at < text.size() && (text[at] == '+' || text[at] == '-')) {
        negative = text[at] == '-';
        ++at;
    }
    // The longest prefix of the form digits [. digits] [e [sign] digits]; hex, "inf" and "nan" are not numbers here.
    const std::size_t mantissaStart = at;
    const std::size_t integerEnd = skipDigits(text, at);
    std::size_t mantissaEnd = integerEnd;
    if (mantissaEnd < text.size() && text[mantissaEnd] == '.') {
        mantissaEnd = skipDigits(text, mantissaEnd + 1);
    }
    // The point lies in the span but is no digit, so it is taken off: ".5" has 2 - 1 = 1 digit and
    // is a number, "." has 1 - 1 = 0 and is not.
    const std::size_t mantissaDigits = (mantissaEnd - mantissaStart) - (mantissaEnd > integerEnd ? 1 : 0);
    if (mantissaDigits == 0) {
        return 0.0;
    }
    std::size_t numberEnd = mantissaEnd;
    // An exponent counts only when a digit follows, so "3e" and "3e+" read as 3, while "3e+2"
    // reads as 300.
    if (numberEnd < text.size() && (text[numberEnd] == 'e' || text[numberEnd] == 'E')) {
        std::size_t exponentAt = numberEnd + 1;
        if (exponentAt < text.size() && (text[exponentAt] == '+' || text[exponentAt] == '-')) {
            ++exponentAt;
        }
        const std::size_t exponentEnd = skipDigits(text, exponentAt);
        if (exponentEnd > exponentAt) {
            numberEnd = exponentEnd;
        }
    }
    double magnitude = 0.0;
    // Starts after the sign because std::from_chars does not accept a plus; the minus is applied
    // at the end.
    const auto [end, error] =
        std::from_chars(text.data() + mantissaStart, text.data() + numberEnd, magnitude, std::chars_format::general);
    (void)end;
    if (error == std::errc::result_out_of_range) {
        // Too large gives infinity, too small gives zero: the decimal exponent of the first significant digit
        // of the mantissa, plus the written exponent, tells which.
        const std::string_view mantissa = text.substr(mantissaStart, mantissaEnd - mantissaStart);
        const std::size_t firstSignificant = mantissa.find_first_not_of("0.");
        if (firstSignificant == std::string_view::npos) {
            return 0.0;
        }
        const std::size_t point = mantissa.find('.');
        const long long pointAt = static_cast<long long>(point == std::string_view::npos ? mantissa.size() : point);
        const long long significantAt = static_cast<long long>(firstSignificant);
        // Gives the power of ten of the first significant digit. In "250" the point counts as
        // index 3 and the digit is at 0, so 3 - 0 - 1 = 2; in "0.001" they are at 1 and 4, so 1 -
        // 4 = -3.
        const long long leading = significantAt < pointAt ? pointAt - significantAt - 1 : pointAt - significantAt;
        const long long exponent =
            numberEnd > mantissaEnd ? integerValue(text.substr(mantissaEnd + 1, numberEnd - mantissaEnd - 1)) : 0;
        // Written without a sum because integerValue may have saturated the exponent, and adding
        // to it could overflow. "1e400" has 400 > 0 and gives infinity; "1e-400" has -400 > 0
        // false and gives zero.
        magnitude = exponent > -leading ? std::numeric_limits<double>::infinity() : 0.0;
    } else if (error != std::errc{}) {
        return 0.0;
    }
    return negative ? -magnitude : magnitude;
}

float floatValue(std::string_view text) {
    return narrowToFloat(doubleValue(text));
}

bool boolValue(std::string_view text) {
    std::size_t at = skipBlanks(text);
    if (at < text.size() && (text[at] == '+' || text[at] == '-')) {
        ++at;
    }
    // Only the first character after the zeros decides: "-0012" stops at 1 and is true, "0.5"
    // stops at the point and is false, and "00" runs out and is false.
    while (at < text.size() && text[at] == '0') {
        ++at;
    }
    if (at == text.size()) {
        return false;
    }
    const char c = text[at];
    return c == 'Y' || c == 'y' || c == 'T' || c == 't' || (c >= '1' && c <= '9');
}

long long integerValue(const Json& value) {
    switch (value.type()) {
    case Json::value_t::number_integer:
        return value.get<long long>();
    // The JSON library keeps signed and unsigned integers as separate kinds, and only the unsigned
    // kind can exceed the long long range.
    case Json::value_t::number_unsigned:
        return saturatedInteger(value.get<unsigned long long>());
    case Json::value_t::number_float:
        return saturatedInteger(value.get<double>());
    case Json::value_t::boolean:
        return value.get<bool>() ? 1 : 0;
    case Json::value_t::string:
        return integerValue(std::string_view(value.get_ref<const std::string&>()));
    default:
        return 0;
    }
}

double doubleValue(const Json& value) {
    switch (value.type()) {
    case Json::value_t::number_integer:
        return static_cast<double>(value.get<long long>());
    case Json::value_t::number_unsigned:
        return static_cast<double>(value.get<unsigned long long>());
    case Json::value_t::number_float:
        return value.get<double>();
    case Json::value_t::boolean:
        return value.get<bool>() ? 1.0 : 0.0;
    case Json::value_t::string:
        return doubleValue(std::string_view(value.get_ref<const std::string&>()));
    default:
        return 0.0;
    }
}

float floatValue(const Json& value) {
    return narrowToFloat(doubleValue(value));
}

// Numbers are judged by value, not by their text: a stored 0.5 is true, although the text "0.5"
// reads as false.
bool boolValue(const Json& value) {
    switch (value.type()) {
    case Json::value_t::number_integer:
        return value.get<long long>() != 0;
    case Json::value_t::number_unsigned:
        return value.get<unsigned long long>() != 0;
    case Json::value_t::number_float: {
        // NaN is not a truth; only a real non-zero number is.
        const double number = value.get<double>();
        return !std::isnan(number) && number != 0.0;
    }
    case Json::value_t::boolean:
        return value.get<bool>();
    case Json::value_t::string:
        return boolValue(std::string_view(value.get_ref<const std::string&>()));
    default:
        return false;
    }
}

std::string numberText(long long value) {
    // The longest value, -9223372036854775808, takes 20 characters, so std::to_chars cannot run
    // out of room. It writes no terminator; result.ptr marks the end.
    char buffer[24];
    const auto result = std::to_chars(std::begin(buffer), std::end(buffer), value);
    return std::string(buffer, result.ptr);
}

std::string numberText(unsigned long long value) {
    char buffer[24];
    const auto result = std::to_chars(std::begin(buffer), std::end(buffer), value);
    return std::string(buffer, result.ptr);
}

std::string numberText(double value) {
    if (std::isnan(value)) {
        return "nan";
    }
    if (std::isinf(value)) {
        return value > 0 ? "inf" : "-inf";
    }
    // Shortest text that reads back to the same double; whole numbers come out without a decimal point.
    char buffer[32];
    const auto result = std::to_chars(std::begin(buffer), std::end(buffer), value);
    return std::string(buffer, result.ptr);
}

// Finite values are formatted as float, because widening 0.1f to double first would print
// 0.10000000149011612.
std::string numberText(float value) {
    if (std::isnan(value) || std::isinf(value)) {
        return numberText(static_cast<double>(value));
    }
    char buffer[32];
    const auto result = std::to_chars(std::begin(buffer), std::end(buffer), value);
    return std::string(buffer, result.ptr);
}

std::string describe(const Json& value) {
    switch (value.type()) {
    case Json::value_t::string:
        // A text at the top level comes out without quotes; texts inside arrays and objects go
        // through writeJson with their container.
        return value.get<std::string>();
    case Json::value_t::number_integer:
        return numberText(value.get<long long>());
    case Json::value_t::number_unsigned:
        return numberText(value.get<unsigned long long>());
    case Json::value_t::number_float:
        return numberText(value.get<double>());
    case Json::value_t::boolean:
        return value.get<bool>() ? "1" : "0";
    case Json::value_t::null:
        return "<null>";
    case Json::value_t::array:
    case Json::value_t::object:
        return writeJson(value, false);
    // Binary values end up here and give an empty text.
    default:
        return {};
    }
}

} // namespace base
