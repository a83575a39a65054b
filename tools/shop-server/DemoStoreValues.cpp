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

std::optional<std::int64_t> idField(const Form& form, const char* name) {
    return DemoInput::formNumber(form, name, DemoInput::kId);
}

std::optional<std::int64_t> optionalIdField(const Form& form, const char* name) {
    return DemoInput::formNumber(form, name, DemoInput::kId, 0);
}

std::optional<std::int64_t> pieceCountField(const Form& form) { return DemoInput::formNumber(form, "count", kPieces, 1); }

std::string countRefusal() { return DemoInput::numberRefusal(kPieces); }

std::optional<std::int64_t> amountField(const Form& form, const char* name) {
    return DemoInput::formNumber(form, name, kAmount);
}

std::optional<std::int64_t> seedInteger(const Json& value) {
    if (value.is_number_integer()) return value.get<std::int64_t>();
    if (value.is_number()) {
        const double number = value.get<double>();
        if (!(number > -1e15 && number < 1e15) || std::trunc(number) != number) return std::nullopt;
        return static_cast<std::int64_t>(number);
    }
    if (value.is_string()) return DemoInput::number(value.get_ref<const std::string&>(), DemoInput::kId);
    return std::nullopt;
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
    return value ? seedInteger(*value).value_or(0) : 0;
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
