#include "platform/base/LoggedValues.h"

#include <nlohmann/json.hpp>

#include "platform/base/HexDigits.h"
#include "platform/base/LogMasking.h"
#include "platform/base/LoggedAddress.h"
#include "platform/base/LoggedText.h"

namespace base {
namespace {

bool allDigits(std::string_view text) {
    for (const char c : text) {
        if (!isAsciiDigit(c)) return false;
    }
    return true;
}

bool isIdText(std::string_view text) {
    if (text.empty() || text.size() > 64) return false;
    for (const char c : text) {
        const bool allowed = isAsciiLetter(c) || isAsciiDigit(c) || c == '_' || c == '-' || c == '.' || c == ',';
        if (!allowed) return false;
    }
    return true;
}

bool isDecimalText(std::string_view text) {
    if (text.starts_with('-')) text.remove_prefix(1);
    const std::size_t point = text.find('.');
    const std::string_view whole = text.substr(0, point);
    if (whole.empty() || whole.size() > 15 || !allDigits(whole)) return false;
    if (point == std::string_view::npos) return true;
    const std::string_view fraction = text.substr(point + 1);
    return !fraction.empty() && fraction.size() <= 6 && allDigits(fraction);
}

bool isCountText(std::string_view text) {
    if (text.starts_with('-')) text.remove_prefix(1);
    return !text.empty() && text.size() <= 18 && allDigits(text);
}

bool isStateText(std::string_view text) {
    return !text.empty() && text.size() <= 32 && LoggedWords::isLettersAndDigits(text, "_-.");
}

bool isTimeText(std::string_view text) {
    if (text.empty() || text.size() > 32) return false;
    bool digit = false;
    std::size_t at = 0;
    while (at < text.size()) {
        const char c = text[at];
        if (isAsciiDigit(c)) {
            digit = true;
            ++at;
            continue;
        }
        if (c == ' ' || c == '-' || c == ':' || c == '/' || c == '.' || c == '+' || c == 'T' || c == 'Z') {
            ++at;
            continue;
        }
        bool unit = false;
        for (const std::string_view word : {"年", "月", "日", "时", "分", "秒"}) {
            if (text.substr(at).starts_with(word)) {
                at += word.size();
                unit = true;
                break;
            }
        }
        if (!unit) return false;
    }
    return digit;
}

bool isPhoneText(std::string_view text) {
    if (text.size() < 8 || text.size() > 24) return false;
    if (text.starts_with('+')) text.remove_prefix(1);
    if (text.empty() || !isAsciiDigit(text.front()) || !isAsciiDigit(text.back())) return false;
    for (std::size_t at = 0; at < text.size(); ++at) {
        const char c = text[at];
        if (isAsciiDigit(c)) continue;
        if ((c == ' ' || c == '-') && isAsciiDigit(text[at + 1])) continue;
        return false;
    }
    return true;
}

// Whether a number's text holds a run of digits that a log masks (a phone or card number written as a number).
bool holdsLongDigitRun(std::string_view text) {
    std::size_t run = 0;
    for (const char c : text) {
        run = isAsciiDigit(c) ? run + 1 : 0;
        if (run >= LoggedWords::kMaskedDigits) return true;
    }
    return false;
}

} // namespace

bool LoggedValues::hasShape(LoggedKeys::Kind kind, std::string_view text) {
    switch (kind) {
    case LoggedKeys::Kind::Id: return isIdText(text);
    case LoggedKeys::Kind::Amount: return isDecimalText(text);
    case LoggedKeys::Kind::Count: return isCountText(text);
    case LoggedKeys::Kind::State: return isStateText(text);
    case LoggedKeys::Kind::Time: return isTimeText(text);
    case LoggedKeys::Kind::Phone: return isPhoneText(text);
    case LoggedKeys::Kind::Text:
    case LoggedKeys::Kind::Address:
    case LoggedKeys::Kind::Records: return false;
    }
    return false;
}

void LoggedValues::appendText(LoggedWords::Writer& out, std::optional<LoggedKeys::Kind> kind, std::string_view text, bool cut,
                              Reading reading) {
    if (kind && text.empty() && *kind != LoggedKeys::Kind::Records) return;
    if (!kind) {
        out.kindAndSize("text", text.size());
        return;
    }
    switch (*kind) {
    case LoggedKeys::Kind::Text:
        if (reading.rereads >= kMaxRereads) {
            out.kindAndSize("text", text.size());
        } else {
            LoggedText::append(out, text, cut, {reading.rereads + 1, reading.depth});
        }
        return;
    case LoggedKeys::Kind::Address: LoggedAddress::append(out, text, cut); return;
    case LoggedKeys::Kind::Phone:
        // A piece of a number shows nothing: its last four digits would be others than the number's.
        if (!cut && isPhoneText(text)) {
            out.raw(LogMasking::maskedMobile(text));
        } else {
            out.kindAndSize("text", text.size());
        }
        return;
    case LoggedKeys::Kind::Records: out.kindAndSize("text", text.size()); return;
    case LoggedKeys::Kind::Id:
    case LoggedKeys::Kind::Amount:
    case LoggedKeys::Kind::Count:
    case LoggedKeys::Kind::State:
    case LoggedKeys::Kind::Time:
        if (hasShape(*kind, text)) {
            out.raw(text);
        } else {
            out.kindAndSize("text", text.size());
        }
        return;
    }
}

std::string LoggedValues::shownText(std::optional<LoggedKeys::Kind> kind, std::string_view text, Reading reading) {
    std::string shown;
    LoggedWords::Writer out(shown);
    appendText(out, kind, text, false, reading);
    out.finish();
    return shown;
}

Json LoggedValues::kindAndSize(const Json& value) {
    switch (value.type()) {
    case Json::value_t::string: return "<text " + std::to_string(value.get_ref<const std::string&>().size()) + ">";
    case Json::value_t::boolean: return "<bool>";
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned:
    case Json::value_t::number_float: return "<number>";
    case Json::value_t::array: return "<list " + std::to_string(value.size()) + ">";
    case Json::value_t::object: return "<object " + std::to_string(value.size()) + ">";
    default: return nullptr;
    }
}

Json LoggedValues::shownScalar(std::optional<LoggedKeys::Kind> kind, const Json& scalar, Reading reading) {
    if (scalar.is_null()) return nullptr;
    if (!kind || *kind == LoggedKeys::Kind::Records) return kindAndSize(scalar);
    if (scalar.is_string()) {
        const std::string& text = scalar.get_ref<const std::string&>();
        return shownText(kind, text, reading);
    }
    const bool integer = scalar.is_number_integer() || scalar.is_number_unsigned();
    if (scalar.is_boolean()) {
        return *kind == LoggedKeys::Kind::Address || *kind == LoggedKeys::Kind::Phone ? kindAndSize(scalar) : scalar;
    }
    switch (*kind) {
    case LoggedKeys::Kind::Id:
    case LoggedKeys::Kind::Count: return integer ? scalar : kindAndSize(scalar);
    case LoggedKeys::Kind::Amount:
    case LoggedKeys::Kind::State:
    case LoggedKeys::Kind::Time: return scalar;
    case LoggedKeys::Kind::Text: return holdsLongDigitRun(writeJson(scalar)) ? kindAndSize(scalar) : scalar;
    case LoggedKeys::Kind::Phone: {
        if (!integer) return kindAndSize(scalar);
        const std::string digits = writeJson(scalar);
        return digits.size() >= LoggedWords::kMaskedDigits && allDigits(digits) ? Json(LogMasking::maskedMobile(digits))
                                                                                : kindAndSize(scalar);
    }
    case LoggedKeys::Kind::Address:
    case LoggedKeys::Kind::Records: return kindAndSize(scalar);
    }
    return kindAndSize(scalar);
}

Json LoggedValues::masked(const Json& value, std::optional<LoggedKeys::Kind> kind, LoggedKeys::Place members,
                          Reading reading) {
    if (!value.is_structured()) return shownScalar(kind, value, reading);
    if (!kind || reading.depth >= kMaxJsonDepth) return kindAndSize(value);
    const Reading inner{reading.rereads, reading.depth + 1};
    if (value.is_array()) {
        Json copy = Json::array();
        for (const auto& element : value) copy.push_back(masked(element, kind, LoggedKeys::Place::Anywhere, inner));
        return copy;
    }
    Json copy = Json::object();
    for (auto it = value.begin(); it != value.end(); ++it) {
        // Two keys that show alike (cut, or both "<text N>") keep the first one's value.
        copy.emplace(LoggedWords::shownKey(it.key(), LogMasking::kMaxLoggedKeyBytes),
                     masked(it.value(), LoggedKeys::kindOf(it.key(), members),
                            LoggedKeys::placeWithin(members, it.key()), inner));
    }
    return copy;
}

} // namespace base
