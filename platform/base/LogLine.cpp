#include "platform/base/LogLine.h"

#include "platform/base/ValueReading.h"
#include "platform/base/LogMasking.h"

namespace base {

void LogLine::separate() {
    if (!line_.empty() && line_.back() != ' ' && line_.back() != '\n') line_ += ' ';
}

LogLine& LogLine::ownWords(std::string_view words) {
    line_ += words;
    return *this;
}

LogLine& LogLine::count(std::int64_t number) {
    separate();
    line_ += std::to_string(number);
    return *this;
}

LogLine& LogLine::count(double number) {
    separate();
    line_ += numberText(number);
    return *this;
}

LogLine& LogLine::field(std::string_view key, std::string_view value) {
    separate();
    line_ += key;
    line_ += '=';
    line_ += LogMasking::value(key, value);
    return *this;
}

LogLine& LogLine::field(std::string_view key, double value) {
    separate();
    line_ += key;
    line_ += '=';
    line_ += LogMasking::value(key, value);
    return *this;
}

LogLine& LogLine::address(std::string_view url) {
    separate();
    line_ += LogMasking::address(url);
    return *this;
}

LogLine& LogLine::text(std::string_view outside) {
    separate();
    line_ += LogMasking::text(outside);
    return *this;
}

LogLine& LogLine::json(const Json& value, bool envelope) {
    separate();
    line_ += LogMasking::cappedJson(value, envelope);
    return *this;
}

std::string LogLine::str() const {
    if (line_.size() <= LogMasking::kMaxLoggedBytes) return line_;
    const std::size_t cut = LogMasking::cutPoint(line_, LogMasking::kMaxLoggedBytes);
    return line_.substr(0, cut) + LogMasking::leftOutNote(line_.size() - cut);
}

} // namespace base
