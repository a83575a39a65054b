#pragma once

#include <concepts>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/base/Json.h"

namespace base {

// The platform's value semantics, implemented once and used everywhere.

// Numeric-prefix readings of a text: optional leading blanks, a sign, digits (and for doubles a fraction and
// exponent); whatever follows is ignored; no number gives 0. Integers saturate at the 64-bit limits and cut a
// fraction toward zero ("12.9" gives 12).
long long integerValue(std::string_view text);
double doubleValue(std::string_view text);
float floatValue(std::string_view text);
// True when, after optional blanks, a sign and zeros, the text starts with Y, y, T, t or a digit 1 to 9.
bool boolValue(std::string_view text);

// The same readings of a JSON value: numbers and booleans by value, texts as above, anything else 0 / false.
long long integerValue(const Json& value);
double doubleValue(const Json& value);
float floatValue(const Json& value);
bool boolValue(const Json& value);

// The same readings for literal and std::string texts, which would otherwise be ambiguous between the text and
// the JSON overloads.
inline long long integerValue(const char* text) { return integerValue(std::string_view(text ? text : "")); }
inline long long integerValue(const std::string& text) { return integerValue(std::string_view(text)); }
inline double doubleValue(const char* text) { return doubleValue(std::string_view(text ? text : "")); }
inline double doubleValue(const std::string& text) { return doubleValue(std::string_view(text)); }
inline float floatValue(const char* text) { return floatValue(std::string_view(text ? text : "")); }
inline float floatValue(const std::string& text) { return floatValue(std::string_view(text)); }
inline bool boolValue(const char* text) { return boolValue(std::string_view(text ? text : "")); }
inline bool boolValue(const std::string& text) { return boolValue(std::string_view(text)); }

// The text form of a number: integers without a decimal point, fractions in the shortest decimal that reads
// back to the same double (12.5, -2.75, 0.1, 1e+21), booleans as 1 and 0.
std::string numberText(long long value);
std::string numberText(unsigned long long value);
std::string numberText(double value);
// Single-precision numbers in the shortest text that reads back to the same float (0.1f gives 0.1).
std::string numberText(float value);
inline std::string numberText(bool value) { return value ? "1" : "0"; }
// Any other integer type, so that numberText(10) is not ambiguous.
template <std::integral T>
    requires(!std::same_as<T, bool>)
std::string numberText(T value) {
    if constexpr (std::signed_integral<T>) {
        return numberText(static_cast<long long>(value));
    } else {
        return numberText(static_cast<unsigned long long>(value));
    }
}
// "%@" of a JSON value: texts unchanged, numbers by numberText, null as "<null>", arrays and objects as
// compact JSON.
std::string describe(const Json& value);

} // namespace base
