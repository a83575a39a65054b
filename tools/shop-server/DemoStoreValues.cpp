#include "tools/shop-server/DemoStoreValues.h"

#include <cmath>
#include <cstdio>

#include <nlohmann/json.hpp>

#include "tools/shop-server/DemoReply.h"
#include "tools/shop-server/DemoStore.h"

namespace demostore {

using base::Json;

Answer ok(Json data, std::string message) { return {1, std::move(message), std::move(data)}; }
Answer refused(std::string message) { return {DemoStore::kRefused, std::move(message), nullptr}; }

std::optional<std::string> field(const Form& form, const char* name) {
    auto found = form.find(name);
    if (found == form.end()) return std::nullopt;
    return found->second;
}

std::optional<std::int64_t> integerText(const std::string& text) {
    if (text.empty() || text.size() > 18 || text.find_first_not_of("0123456789") != std::string::npos) return std::nullopt;
    return std::stoll(text);
}

std::optional<std::int64_t> integerField(const Form& form, const char* name) {
    auto text = field(form, name);
    return text ? integerText(*text) : std::nullopt;
}

std::optional<std::int64_t> integerOf(const Json& value) {
    if (value.is_number_integer()) return value.get<std::int64_t>();
    if (value.is_number()) {
        const double number = value.get<double>();
        if (!(number > -1e15 && number < 1e15) || std::trunc(number) != number) return std::nullopt;
        return static_cast<std::int64_t>(number);
    }
    if (value.is_string()) return integerText(value.get<std::string>());
    return std::nullopt;
}

std::optional<std::int64_t> optionalIdField(const Form& form, const char* name) {
    const auto text = field(form, name);
    return text ? integerText(*text) : std::optional<std::int64_t>(0);
}

std::optional<std::int64_t> pieceCountField(const Form& form) {
    const auto text = field(form, "count");
    const auto count = text ? integerText(*text) : std::optional<std::int64_t>(1);
    if (!count || *count < 1 || *count > kMostPerLine) return std::nullopt;
    return count;
}

const std::string& countRefusal() {
    static const std::string message = "购买数量须为1到" + std::to_string(kMostPerLine) + "之间的整数";
    return message;
}

std::string moneyText(std::int64_t fen) {
    if (fen % 100 == 0) return std::to_string(fen / 100);
    return twoDecimals(fen);
}

std::string twoDecimals(std::int64_t fen) {
    char text[32];
    std::snprintf(text, sizeof text, "%lld.%02lld", static_cast<long long>(fen / 100), static_cast<long long>(fen % 100));
    return text;
}

std::string textOf(const Json& object, const char* key) {
    const Json* value = base::objectForKeyNotNull(object, key);
    if (!value) return {};
    if (value->is_string()) return value->get<std::string>();
    if (value->is_number_integer()) return std::to_string(value->get<std::int64_t>());
    if (value->is_number()) {
        const auto fen = demoJsonFen(*value);
        return fen ? moneyText(*fen) : std::string();
    }
    return {};
}

std::int64_t integerAt(const Json& object, const char* key) {
    const Json* value = base::objectForKeyNotNull(object, key);
    return value ? integerOf(*value).value_or(0) : 0;
}

std::int64_t fenAt(const Json& object, const char* key) {
    const Json* value = base::objectForKeyNotNull(object, key);
    return value ? demoJsonFen(*value).value_or(0) : 0;
}

std::int64_t columnInteger(const Json& row, const char* column) {
    const auto found = row.find(column);
    return found != row.end() && found->is_number_integer() ? found->get<std::int64_t>() : 0;
}

std::string columnText(const Json& row, const char* column) {
    const auto found = row.find(column);
    return found != row.end() && found->is_string() ? found->get<std::string>() : std::string();
}

} // namespace demostore
