#include "tools/shop-server/DemoInput.h"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <nlohmann/json.hpp>

#include "platform/base/Utf16Text.h"

namespace {

// Digits of an int64 that can never overflow it.
constexpr std::size_t kMostDigits = 18;

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// A value in units of the last of `decimals` places as the messages write it: "-20.00", "180".
std::string placesText(std::int64_t value, int decimals) {
    const bool negative = value < 0;
    std::string digits =
        std::to_string(negative ? 0 - static_cast<std::uint64_t>(value) : static_cast<std::uint64_t>(value));
    if (decimals > 0) {
        const auto places = static_cast<std::size_t>(decimals);
        if (digits.size() <= places) digits.insert(0, places + 1 - digits.size(), '0');
        digits.insert(digits.size() - places, ".");
    }
    return negative ? "-" + digits : digits;
}

} // namespace

const DemoInput::Number DemoInput::kId = {"编号", 0, 999'999'999'999'999'999};

std::optional<base::Json> DemoInput::json(std::string_view text) {
    // Checked on the text first: a value that nests deeper is never built, so nothing recursive (a copy, a
    // comparison, a dump) ever walks one.
    if (!base::jsonNestingWithinLimit(text, kJsonDepth)) return std::nullopt;
    return base::parseJson(text);
}

std::optional<std::int64_t> DemoInput::number(std::string_view text, const Number& field) {
    std::size_t at = 0;
    const bool negative = !text.empty() && text[0] == '-';
    if (negative) {
        if (field.lowest >= 0) return std::nullopt;
        ++at;
    }
    const std::size_t wholeStart = at;
    while (at < text.size() && isDigit(text[at])) ++at;
    const std::size_t wholeDigits = at - wholeStart;
    // Whole digits and places together stay within the 18 digits no int64 overflows at.
    if (wholeDigits == 0 || wholeDigits + static_cast<std::size_t>(field.decimals) > kMostDigits) return std::nullopt;
    std::int64_t value = 0;
    for (std::size_t digit = wholeStart; digit < at; ++digit) value = value * 10 + (text[digit] - '0');
    int places = 0;
    if (at < text.size() && text[at] == '.') {
        ++at;
        const std::size_t fractionStart = at;
        while (at < text.size() && isDigit(text[at])) ++at;
        places = static_cast<int>(at - fractionStart);
        if (places == 0 || places > field.decimals) return std::nullopt;
        for (std::size_t digit = fractionStart; digit < at; ++digit) value = value * 10 + (text[digit] - '0');
    }
    if (at != text.size()) return std::nullopt;
    // In units of the field's last place.
    for (int place = places; place < field.decimals; ++place) value *= 10;
    if (negative) value = -value;
    if (field.orZero && value == 0) return 0;
    if (value < field.lowest || value > field.highest) return std::nullopt;
    if (field.step > 1 && (value - field.lowest) % field.step != 0) return std::nullopt;
    return value;
}

std::optional<std::int64_t> DemoInput::jsonNumber(const base::Json& value, const Number& field) {
    if (value.is_string()) return number(value.get_ref<const std::string&>(), field);
    // An integer's own digits, so that it meets exactly the rule a text of them meets.
    if (value.is_number_integer()) return number(value.dump(), field);
    return std::nullopt;
}

std::optional<std::int64_t> DemoInput::formNumber(const Form& form, const char* key, const Number& field,
                                                  std::optional<std::int64_t> absent) {
    const auto found = form.find(key);
    if (found == form.end()) return absent;
    return number(found->second, field);
}

std::string DemoInput::numberRefusal(const Number& field) {
    std::string text = std::string(field.label) + "须为";
    if (field.orZero) text += "0或";
    text += placesText(field.lowest, field.decimals) + "到" + placesText(field.highest, field.decimals) + "之间";
    if (field.decimals == 0 && field.step <= 1) return text + "的整数";
    return text + placesText(field.step, field.decimals) + "的倍数";
}

std::optional<std::size_t> DemoInput::characters(std::string_view text) {
    if (!base::isValidUtf8(text)) return std::nullopt;
    std::size_t count = 0;
    for (const char byte : text) {
        // Every character has exactly one byte that is not a continuation byte (10xxxxxx).
        if ((static_cast<unsigned char>(byte) & 0xC0) != 0x80) ++count;
    }
    return count;
}

std::optional<std::string> DemoInput::textRefusal(std::string_view text, const Text& field) {
    // A text far longer in bytes than any within the bound is refused before it is looked at.
    const auto count = text.size() > field.most * 4 ? std::optional<std::size_t>(field.most + 1) : characters(text);
    if (!count) return std::string(field.label) + "含有无法识别的字符";
    if (*count > field.most) return std::string(field.label) + "不能超过" + std::to_string(field.most) + "个字";
    return std::nullopt;
}

std::optional<std::string> DemoInput::nameRefusal(std::string_view text, const Text& field) {
    if (auto refusal = textRefusal(text, field)) return refusal;
    if (holdsControlCharacters(text)) return std::string(field.label) + "含有不能使用的字符";
    return std::nullopt;
}

bool DemoInput::holdsControlCharacters(std::string_view text) {
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
    const auto length = static_cast<std::int32_t>(text.size());
    for (std::int32_t at = 0; at < length;) {
        UChar32 c = 0;
        U8_NEXT(bytes, at, length, c);
        if (c < 0) return true; // not UTF-8 at all
        const auto type = u_charType(c);
        if (type == U_CONTROL_CHAR || type == U_LINE_SEPARATOR || type == U_PARAGRAPH_SEPARATOR ||
            u_hasBinaryProperty(c, UCHAR_BIDI_CONTROL)) {
            return true;
        }
    }
    return false;
}

std::optional<std::string> DemoInput::mobileNumber(std::string_view text) {
    // Longer than any way of writing eleven digits and a country code.
    if (text.size() > 32) return std::nullopt;
    std::string digits;
    bool plus = false;
    for (const char c : text) {
        if (isDigit(c)) {
            digits += c;
        } else if (c == '+' && digits.empty() && !plus) {
            plus = true;
        } else if (std::string_view(" -.()\t\r\n").find(c) == std::string_view::npos) {
            return std::nullopt;
        }
    }
    if (plus && !digits.starts_with("86")) return std::nullopt;
    if (digits.size() == 15 && digits.starts_with("0086")) digits.erase(0, 4);
    if (digits.size() == 13 && digits.starts_with("86")) digits.erase(0, 2);
    if (digits.size() != 11 || digits[0] != '1') return std::nullopt;
    return digits;
}

std::optional<std::string> DemoInput::recordsRefusal(std::size_t kept, const Records& records) {
    if (kept < records.most) return std::nullopt;
    return "最多只能保存" + std::to_string(records.most) + records.noun;
}
