// Arbitrary bytes through the demo shop's reader of what clients send (DemoInput), checked against what it promises
// rather than only for crashes, each property worked out here on its own:
// - a number is accepted only as one plain decimal ("-2.25", "180") within its field's range and on its steps, and
//   is then exactly the value the text writes; a plain decimal in range and on a step is never refused;
// - inside client JSON, a text or an integer meets the same rule as its digits, anything else is no number;
// - a text is counted in characters only when it is well-formed UTF-8, and kept only within its bound;
// - client JSON is accepted exactly when it is JSON nesting no deeper than the bound, and is then that value;
// - a mobile number accepted is the eleven digits the text writes, less a country code.
// A property that fails aborts, which the fuzzer reports with the input.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "tools/shop-server/DemoInput.h"
#include "tools/shop-server/DemoPrescriptions.h"

namespace {

using Number = DemoInput::Number;

void require(bool holds) {
    if (!holds) std::abort();
}

// The rules the shop reads numbers by: a prescription's values, an id, and fields of other shapes (six places, a
// range above 0, a small code).
std::vector<Number> numberRules() {
    std::vector<Number> rules;
    for (const auto& value : DemoPrescriptions::values()) rules.push_back(value.rule);
    rules.push_back(DemoInput::kId);
    rules.push_back({"纬度", -90'000'000, 90'000'000, 1, 6});
    rules.push_back({"金额", 1, 99'999'999, 1, 2});
    rules.push_back({"选中状态", 1, 2});
    return rules;
}

// The value a text writes as one plain decimal ("-" only where the field goes below 0, digits, and at most the
// field's places after a point) in units of the field's last place, when its digits are within the 18 the reader
// takes; nothing for any other text.
std::optional<std::int64_t> plainDecimal(std::string_view text, const Number& field) {
    bool negative = false;
    if (!text.empty() && text.front() == '-') {
        if (field.lowest >= 0) return std::nullopt;
        negative = true;
        text.remove_prefix(1);
    }
    const auto point = text.find('.');
    const std::string_view whole = text.substr(0, point);
    const std::string_view places = point == std::string_view::npos ? std::string_view() : text.substr(point + 1);
    auto digits = [](std::string_view part) {
        return std::all_of(part.begin(), part.end(), [](char c) { return c >= '0' && c <= '9'; });
    };
    if (whole.empty() || !digits(whole) || !digits(places)) return std::nullopt;
    if (point != std::string_view::npos && (places.empty() || places.size() > static_cast<std::size_t>(field.decimals))) {
        return std::nullopt;
    }
    if (whole.size() + static_cast<std::size_t>(field.decimals) > 18) return std::nullopt;
    std::int64_t value = 0;
    for (const char c : whole) value = value * 10 + (c - '0');
    for (int place = 0; place < field.decimals; ++place) {
        value = value * 10 + (static_cast<std::size_t>(place) < places.size() ? places[static_cast<std::size_t>(place)] - '0' : 0);
    }
    return negative ? -value : value;
}

bool meetsRule(std::int64_t value, const Number& field) {
    if (field.orZero && value == 0) return true;
    return value >= field.lowest && value <= field.highest && (field.step <= 1 || (value - field.lowest) % field.step == 0);
}

void checkNumbers(std::string_view text, const std::vector<Number>& rules) {
    for (const auto& rule : rules) {
        const auto read = DemoInput::number(text, rule);
        const auto written = plainDecimal(text, rule);
        if (read) {
            require(written && *written == *read);
            require(meetsRule(*read, rule));
        } else {
            require(!written || !meetsRule(*written, rule));
        }
        require(!DemoInput::numberRefusal(rule).empty());
    }
}

// Whether the bytes are well-formed UTF-8 (Unicode's table of well-formed byte sequences), and how many characters
// they hold.
std::optional<std::size_t> utf8Characters(std::string_view text) {
    std::size_t count = 0;
    for (std::size_t at = 0; at < text.size(); ++count) {
        const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
        const unsigned char lead = byte(at);
        std::size_t length = 0;
        unsigned char low = 0x80, high = 0xBF;
        if (lead <= 0x7F) {
            length = 1;
        } else if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3;
            if (lead == 0xE0) low = 0xA0;
            if (lead == 0xED) high = 0x9F;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4;
            if (lead == 0xF0) low = 0x90;
            if (lead == 0xF4) high = 0x8F;
        } else {
            return std::nullopt;
        }
        if (at + length > text.size()) return std::nullopt;
        for (std::size_t i = 1; i < length; ++i) {
            const unsigned char next = byte(at + i);
            const unsigned char from = i == 1 ? low : 0x80, to = i == 1 ? high : 0xBF;
            if (next < from || next > to) return std::nullopt;
        }
        at += length;
    }
    return count;
}

void checkTexts(std::string_view text) {
    const auto characters = DemoInput::characters(text);
    const auto expected = utf8Characters(text);
    require(characters == expected);
    for (const std::size_t most : {0, 1, 10, 30, 1024}) {
        const DemoInput::Text field = {"字段", most};
        const auto refusal = DemoInput::textRefusal(text, field);
        require(refusal.has_value() == !(expected && *expected <= most));
        if (refusal) require(refusal->starts_with("字段"));
    }
}

// How deeply arrays and objects nest in a value (0 for a scalar), walked without recursion.
std::size_t depthOf(const nlohmann::json& value) {
    std::size_t deepest = 0;
    std::vector<std::pair<const nlohmann::json*, std::size_t>> stack = {{&value, 0}};
    while (!stack.empty()) {
        const auto [at, depth] = stack.back();
        stack.pop_back();
        if (!at->is_structured()) continue;
        deepest = std::max(deepest, depth + 1);
        for (const auto& child : *at) stack.emplace_back(&child, depth + 1);
    }
    return deepest;
}

// Every text and integer inside a client's JSON reads as a number exactly as its digits do; every other value is none.
void checkJsonNumbers(const nlohmann::json& value, const std::vector<Number>& rules) {
    std::vector<const nlohmann::json*> stack = {&value};
    std::size_t seen = 0;
    while (!stack.empty() && seen++ < 256) {
        const nlohmann::json* at = stack.back();
        stack.pop_back();
        for (const auto& rule : rules) {
            const auto read = DemoInput::jsonNumber(*at, rule);
            if (at->is_string()) {
                require(read == DemoInput::number(at->get_ref<const std::string&>(), rule));
            } else if (at->is_number_integer()) {
                require(read == DemoInput::number(at->dump(), rule));
            } else {
                require(!read);
            }
        }
        if (at->is_structured()) {
            for (const auto& child : *at) stack.push_back(&child);
        }
    }
}

void checkJson(std::string_view text, const std::vector<Number>& rules) {
    const auto read = DemoInput::json(text);
    // JSON text holds no NUL byte (the parser would take one for the end of the text).
    const auto parsed = nlohmann::json::parse(text.begin(), text.end(), nullptr, false);
    if (parsed.is_discarded() || text.find('\0') != std::string_view::npos || depthOf(parsed) > DemoInput::kJsonDepth) {
        require(!read);
        return;
    }
    require(read && *read == parsed);
    checkJsonNumbers(*read, rules);
}

void checkMobileNumber(std::string_view text) {
    const auto digits = DemoInput::mobileNumber(text);
    if (!digits) return;
    require(digits->size() == 11 && digits->front() == '1');
    std::string written;
    bool plus = false;
    for (const char c : text) {
        if (c >= '0' && c <= '9') {
            written += c;
        } else if (c == '+') {
            require(written.empty() && !plus);
            plus = true;
        } else {
            require(std::string_view(" -.()\t\r\n").find(c) != std::string_view::npos);
        }
    }
    require(written == *digits || written == "86" + *digits || written == "0086" + *digits);
    require(!plus || written.starts_with("86"));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const std::vector<Number> rules = numberRules();
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    checkNumbers(text, rules);
    checkTexts(text);
    checkJson(text, rules);
    checkMobileNumber(text);
    return 0;
}
