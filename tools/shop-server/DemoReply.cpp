/*
 * Converts what forms, fixtures and replies hold into plain integers and back: ids, amounts in fen
 * and moments in milliseconds, with JSON file reading and small HTML pages beside them. The
 * functions keep no state between calls. Input that cannot be read comes back as an empty
 * optional, 0 or discarded JSON, so callers test the result. Text amounts, also those inside JSON,
 * go through demoAmountFen, and demoShiftMoments reads text moments through demoJsonInteger.
 */
#include "tools/shop-server/DemoReply.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

std::optional<std::int64_t> demoFormInteger(const std::map<std::string, std::string>& form, const char* key) {
    return DemoInput::formNumber(form, key, DemoInput::kId);
}

std::int64_t demoJsonInteger(const base::Json& value) {
    if (value.is_number_integer()) return value.get<std::int64_t>();
    if (value.is_string()) return DemoInput::number(value.get_ref<const std::string&>(), DemoInput::kId).value_or(0);
    return 0;
}

// Works on the digits alone, so no binary fraction can change an amount. "99.5" gives 99 * 100 +
// 50 = 9950. A sign, a second dot, "188." and ".5" are all refused.
std::optional<std::int64_t> demoAmountFen(const std::string& text) {
    const auto dot = text.find('.');
    const std::string whole = text.substr(0, dot);
    std::string fraction = dot == std::string::npos ? "" : text.substr(dot + 1);
    // Twelve digits keep the later stoll and the multiplication by 100 well inside 64 bits.
    if (whole.empty() || whole.size() > 12 || whole.find_first_not_of("0123456789") != std::string::npos) return std::nullopt;
    if (fraction.size() > 12 || fraction.find_first_not_of("0123456789") != std::string::npos) return std::nullopt;
    if (dot != std::string::npos && fraction.empty()) return std::nullopt;
    // Padding to three digits gives both the two fen digits and the rounding digit a place to be
    // read from: "5" becomes "500".
    fraction.resize(std::max<std::size_t>(fraction.size(), 3), '0');
    std::int64_t fen = std::stoll(whole) * 100 + std::stoll(fraction.substr(0, 2));
    // The third digit alone decides the rounding: "0.005" becomes 1 fen, "0.0049" becomes 0, and
    // "0.995" carries over to 100.
    if (fraction[2] >= '5') ++fen;
    return fen;
}

std::optional<std::int64_t> demoJsonFen(const base::Json& value) {
    if (value.is_string()) return demoAmountFen(value.get_ref<const std::string&>());
    if (!value.is_number()) return std::nullopt;
    const double yuan = value.get<double>();
    // As the texts: at most twelve digits of whole yuan.
    if (!(std::fabs(yuan) < 1e12)) return std::nullopt;
    // Rounded, not cut off: 0.29 * 100 falls just under 29 as a double and would lose a fen.
    return static_cast<std::int64_t>(std::llround(yuan * 100));
}

std::string demoPriceText(std::int64_t fen) {
    const bool negative = fen < 0;
    // Negated as an unsigned number, since the lowest 64-bit value has no positive signed
    // counterpart.
    const std::uint64_t whole = negative ? 0 - static_cast<std::uint64_t>(fen) : static_cast<std::uint64_t>(fen);
    std::string text = (negative ? "-" : "") + std::to_string(whole / 100);
    const std::uint64_t cents = whole % 100;
    if (cents == 0) return text;
    text += '.';
    text += static_cast<char>('0' + cents / 10);
    // The last digit is written only when it is not zero: 9950 gives "99.5", 4995 gives "49.95",
    // and 5 gives "0.05".
    if (cents % 10 != 0) text += static_cast<char>('0' + cents % 10);
    return text;
}

base::Json demoReadJsonFile(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    // With exceptions off, the empty text of a missing file and malformed text both parse to a
    // discarded value.
    return base::Json::parse(text.str(), nullptr, false);
}

std::int64_t demoNowMilliseconds() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

std::string demoLocalTime(std::int64_t milliseconds, const char* format) {
    const std::time_t seconds = static_cast<std::time_t>(milliseconds / 1000);
    std::tm local{};
    localtime_r(&seconds, &local);
    char text[64];
    // strftime returns 0 when the result does not fit the 64 bytes, and the buffer is then
    // unspecified, so empty text is returned instead.
    return std::strftime(text, sizeof text, format, &local) > 0 ? text : "";
}

std::optional<std::int64_t> demoLocalMoment(const std::string& text) {
    int year = 0, month = 0, day = 0, hours = 0, minutes = 0, seconds = 0;
    char rest = 0;
    // The extra %c catches trailing text: it would raise the count above 3 here, or above 6 for
    // the full moment.
    const bool dayOnly = text.size() == 10 && std::sscanf(text.c_str(), "%4d-%2d-%2d%c", &year, &month, &day, &rest) == 3;
    const bool moment = text.size() == 19 && std::sscanf(text.c_str(), "%4d-%2d-%2d %2d:%2d:%2d%c", &year, &month, &day,
                                                         &hours, &minutes, &seconds, &rest) == 6;
    if ((!dayOnly && !moment) || month < 1 || month > 12 || day < 1 || day > 31 || hours > 23 || minutes > 59 ||
        seconds > 59) {
        return std::nullopt;
    }
    std::tm local{};
    local.tm_year = year - 1900;
    local.tm_mon = month - 1;
    local.tm_mday = day;
    local.tm_hour = hours;
    local.tm_min = minutes;
    local.tm_sec = seconds;
    // -1 lets mktime work out whether summer time applies on that date.
    local.tm_isdst = -1;
    return static_cast<std::int64_t>(std::mktime(&local)) * 1000;
}

void demoShiftMoments(base::Json& value, const std::set<std::string>& keys, std::int64_t by) {
    if (value.is_array()) {
        for (auto& entry : value) demoShiftMoments(entry, keys, by);
        return;
    }
    if (!value.is_object()) return;
    for (auto it = value.begin(); it != value.end(); ++it) {
        base::Json& entry = it.value();
        if (!keys.count(it.key())) {
            demoShiftMoments(entry, keys, by);
        } else if (entry.is_number_integer()) {
            // A value under a listed key is not searched further; only values under other keys are
            // descended into.
            entry = entry.get<std::int64_t>() + by;
        } else if (const std::int64_t moment = demoJsonInteger(entry); entry.is_string() && moment > 0) {
            entry = std::to_string(moment + by);
        }
    }
}

std::string demoHtmlPage(const std::string& title, const std::string& style, const std::string& body) {
    return "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><meta name=\"viewport\" "
           "content=\"width=device-width\"><title>" +
           title + "</title>" + (style.empty() ? std::string() : "<style>" + style + "</style>") + "</head><body>" +
           body + "</body></html>\n";
}

std::string demoHtmlEscaped(const std::string& text) {
    std::string out;
    // Each character is replaced once, so the & of an inserted entity is not escaped again. A
    // single quote passes unchanged, so attributes holding the result need double quotes.
    for (char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        default: out += c;
        }
    }
    return out;
}
