#pragma once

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

// The text form of a number: integers without a decimal point, fractions in the shortest decimal that reads
// back to the same double (12.5, -2.75, 0.1), booleans as 1 and 0.
std::string numberText(long long value);
std::string numberText(double value);
// "%@" of a JSON value: texts unchanged, numbers by numberText, null as "<null>", arrays and objects as
// compact JSON.
std::string describe(const Json& value);

} // namespace base
