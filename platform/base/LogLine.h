#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/base/Json.h"

namespace base {

// One line that a log of the app writes: the app's own words, written as literals, with every outside value in it
// (an address, a server's message, an id, an error another library wrote) shown by the log rule (LogMasking). An
// outside value can enter a line only through field(), address(), text() and json(), so no line carries one as it
// came:
//
//   base::LogLine("failed").address(url).field("message", error.message)
//     → "failed http://shop.example/api/user/detail message=<text 12>"
//
// Each value is preceded by one blank unless the line is empty or already ends with a blank or a line break. The
// whole line is cut at LogMasking::kMaxLoggedBytes, saying how many bytes were left out.
class LogLine {
public:
    // The app's own words: string literals only.
    template <std::size_t N>
    explicit LogLine(const char (&words)[N]) : line_(words, N - 1) {}
    LogLine() = default;

    template <std::size_t N>
    LogLine& words(const char (&more)[N]) {
        line_.append(more, N - 1);
        return *this;
    }
    // Text the app wrote itself that is not a literal (one of its localized strings, the name of one of its screens,
    // a number it counted). Never a value that came from outside.
    LogLine& ownWords(std::string_view words);
    // A number the app counted or measured itself (an attempt, a size, a duration): shown as it is.
    LogLine& count(std::int64_t number);
    LogLine& count(double number);

    // "key=" and the outside value as LogMasking::value(key, value) shows it.
    LogLine& field(std::string_view key, std::string_view value);
    LogLine& field(std::string_view key, double value);
    // An outside address as LogMasking::address shows it.
    LogLine& address(std::string_view url);
    // An outside text with no key of its own, as LogMasking::text shows it.
    LogLine& text(std::string_view outside);
    // An outside JSON value as LogMasking::cappedJson shows it; `envelope` as there.
    LogLine& json(const Json& value, bool envelope = false);

    // The line as a log writes it, cut at LogMasking::kMaxLoggedBytes.
    std::string str() const;

private:
    void separate();

    std::string line_;
};

} // namespace base
