#include "app/kit/JsonHelper.h"

#include <iostream>
#include <nlohmann/json.hpp>

#include "platform/base/LogLine.h"

std::optional<base::Json> JsonHelper::dictionaryWithJsonString(const std::optional<std::string>& text) {
    if (!text) return std::nullopt;
    auto value = base::parseJson(*text);
    // The text may be a whole reply: the log rule keeps its start only.
    if (!value) std::clog << base::LogLine("json解析失败：").text(*text).str() << '\n';
    return value;
}

std::optional<base::Json> JsonHelper::arrayWithJsonString(const std::optional<std::string>& text) {
    return dictionaryWithJsonString(text);
}

std::string JsonHelper::dictionaryToJson(const base::Json& value) { return base::writeJson(value, true); }

std::string JsonHelper::arrayToJson(const std::optional<base::Json>& value) {
    return value ? dictionaryToJson(*value) : std::string();
}
