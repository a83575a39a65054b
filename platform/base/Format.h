#pragma once

#include <cstddef>
#include <initializer_list>
#include <string>
#include <string_view>
#include <type_traits>

#include "platform/base/Json.h"

namespace base {

// One argument of format(). It only refers to texts and JSON values, so it is meant to live for the duration
// of the call, as in format("%@ x %d", {name, count}).
class FormatArg {
public:
    enum class Kind { Integer, Unsigned, Floating, Text, JsonValue };

    template <typename T>
        requires(std::is_integral_v<T> && std::is_signed_v<T> && !std::is_same_v<T, bool> && !std::is_same_v<T, char>)
    FormatArg(T value) : kind_(Kind::Integer), integer_(value) {}
    template <typename T>
        requires(std::is_integral_v<T> && std::is_unsigned_v<T> && !std::is_same_v<T, bool>)
    FormatArg(T value) : kind_(Kind::Unsigned), unsigned_(value) {}
    // Booleans print as 1 and 0, like the platform's numbers made from flags.
    FormatArg(bool value) : kind_(Kind::Integer), integer_(value ? 1 : 0) {}
    FormatArg(char value) : kind_(Kind::Integer), integer_(static_cast<unsigned char>(value)) {}
    FormatArg(double value) : kind_(Kind::Floating), floating_(value) {}
    FormatArg(float value) : kind_(Kind::Floating), floating_(value), singlePrecision_(true) {}
    FormatArg(const char* text) : kind_(Kind::Text), text_(text ? std::string_view(text) : std::string_view()) {}
    FormatArg(std::string_view text) : kind_(Kind::Text), text_(text) {}
    FormatArg(const std::string& text) : kind_(Kind::Text), text_(text) {}
    FormatArg(const Json& value) : kind_(Kind::JsonValue), json_(&value) {}

    Kind kind() const { return kind_; }
    long long integer() const { return integer_; }
    unsigned long long unsignedInteger() const { return unsigned_; }
    double floating() const { return floating_; }
    // A float argument: "%@" shows it in the shortest text of a float (0.1f as 0.1).
    bool isSinglePrecision() const { return singlePrecision_; }
    std::string_view text() const { return text_; }
    const Json& json() const { return *json_; }

private:
    Kind kind_;
    union {
        long long integer_;
        unsigned long long unsigned_;
        double floating_;
        const Json* json_;
    };
    std::string_view text_;
    bool singlePrecision_ = false;
};

// printf-style formatting with the platform's "%@" (describe() of a text, number or JSON value).
// Supported conversions: %@ %d %i %u %x %X %o %c %f %F %e %E %g %G %s %%, with flags, width (digits or *),
// precision and length modifiers (h hh l ll q z j t L, accepted and used only for the width of %u/%x/%o of a
// negative value). A missing argument, or one of the wrong kind (a text for %d, a number for %s, a fraction for
// %d), prints nothing for that conversion; integers are accepted by the fraction conversions. An unknown
// conversion is copied to the output as written.
std::string format(std::string_view pattern, std::initializer_list<FormatArg> args);

template <typename... Args>
std::string format(std::string_view pattern, const Args&... args) {
    return base::format(pattern, std::initializer_list<FormatArg>{FormatArg(args)...});
}

} // namespace base
