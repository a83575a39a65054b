#include "app/home/KVRWebCommand.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <utility>

#include <nlohmann/json.hpp>

#include "app/kit/KVRWebPageRules.h"
#include "platform/base/ValueReading.h"

namespace {

constexpr std::array<std::pair<KVRWebCommandName, const char*>, 10> kWebCommandNames{{
    {KVRWebCommandName::ProductDetail, "kvr_client_product_detail"},
    {KVRWebCommandName::SpikeList, "kvr_client_product_spikelist"},
    {KVRWebCommandName::FunctionMore, "kvr_client_product_functionmore"},
    {KVRWebCommandName::FunctionDetail, "kvr_client_product_functiondetail"},
    {KVRWebCommandName::ThemeMore, "kvr_client_product_thememore"},
    {KVRWebCommandName::ThemeDetail, "kvr_client_product_themedetail"},
    {KVRWebCommandName::NewUser, "kvr_client_product_new_user"},
    {KVRWebCommandName::MerchandiseMore, "kvr_client_product_merchandisemore"},
    {KVRWebCommandName::Share, "kvr_client_share"},
    {KVRWebCommandName::Login, "kvr_client_login"},
}};

const base::Json* webCommandMember(const base::Json* params, const char* key) {
    if (!params) return nullptr;
    auto it = params->find(key);
    if (it == params->end() || it->is_null()) return nullptr;
    return &*it;
}

bool webCommandAllDigits(const std::string& text) {
    return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Every key is optional to read: a value of another kind than the key takes counts as missing.

// An id: a non-negative integer or a text of digits, as decimal text.
std::optional<std::string> webCommandId(const base::Json* params, const char* key) {
    const auto* value = webCommandMember(params, key);
    if (!value) return std::nullopt;
    if (value->is_number_unsigned()) return std::to_string(value->get<std::uint64_t>());
    if (value->is_number_integer() && value->get<std::int64_t>() >= 0) return std::to_string(value->get<std::int64_t>());
    if (value->is_string() && webCommandAllDigits(value->get<std::string>())) return value->get<std::string>();
    return std::nullopt;
}

// An id that must fit a signed 64-bit integer.
std::optional<std::int64_t> webCommandNumber(const base::Json* params, const char* key) {
    const auto text = webCommandId(params, key);
    if (!text) return std::nullopt;
    std::int64_t number = 0;
    const auto* first = text->data();
    const auto* last = first + text->size();
    const auto [end, error] = std::from_chars(first, last, number);
    if (error != std::errc() || end != last) return std::nullopt;
    return number;
}

std::optional<std::string> webCommandText(const base::Json* params, const char* key) {
    const auto* value = webCommandMember(params, key);
    if (!value || !value->is_string()) return std::nullopt;
    return value->get<std::string>();
}

// A link: a text that is an http(s) URL; any other value counts as missing.
std::optional<std::string> webCommandLink(const base::Json* params, const char* key) {
    auto text = webCommandText(params, key);
    if (text && !KVRWebCommandBridge::isWebURL(*text)) return std::nullopt;
    return text;
}

// "isMerchandise": a number, a boolean or a text, read for its integer value as the platform reads it ("1" and 1
// are set, "0", 0.5 and "abc" are not); a list or an object counts as missing.
bool webCommandFlag(const base::Json* params, const char* key) {
    const auto* value = webCommandMember(params, key);
    if (!value || !(value->is_number() || value->is_boolean() || value->is_string())) return false;
    return base::integerValue(*value) != 0;
}

} // namespace

const char* KVRWebCommandBridge::nameText(KVRWebCommandName name) {
    for (const auto& [command, text] : kWebCommandNames) {
        if (command == name) return text;
    }
    return "";
}

std::optional<KVRWebCommandName> KVRWebCommandBridge::commandNameInURL(std::string_view url) {
    for (const auto& [command, text] : kWebCommandNames) {
        if (url.find(text) != std::string_view::npos) return command;
    }
    return std::nullopt;
}

std::optional<base::Json> KVRWebCommandBridge::getDataFromAbsoluteString(std::string_view url) {
    return KVRWebPageRules::dataArgument(url);
}

std::optional<KVRWebCommand> KVRWebCommandBridge::commandInURL(std::string_view url) {
    const auto name = commandNameInURL(url);
    if (!name) return std::nullopt;
    KVRWebCommand command;
    command.name = *name;
    const auto argument = getDataFromAbsoluteString(url);
    const base::Json* params = nullptr;
    if (argument) {
        auto it = argument->find("params");
        if (it != argument->end() && it->is_object()) params = &*it;
    }
    switch (*name) {
    case KVRWebCommandName::ProductDetail: {
        command.productId = webCommandId(params, "product_id");
        command.isMerchandise = webCommandFlag(params, "isMerchandise");
        command.runnable = command.productId.has_value();
        break;
    }
    case KVRWebCommandName::SpikeList: {
        command.spikerId = webCommandId(params, "spiker_id");
        command.runnable = command.spikerId.has_value();
        break;
    }
    case KVRWebCommandName::FunctionDetail: {
        const auto id = webCommandNumber(params, "function_id");
        command.functionId = id.value_or(0);
        command.runnable = id.has_value();
        break;
    }
    case KVRWebCommandName::ThemeDetail: {
        // A name that is no text counts as missing: the theme opens without a title.
        command.themeId = webCommandId(params, "theme_id");
        command.themeName = webCommandText(params, "theme_name");
        command.runnable = command.themeId.has_value();
        break;
    }
    case KVRWebCommandName::NewUser: {
        const auto id = webCommandNumber(params, "activity_id");
        command.activityId = id.value_or(0);
        command.runnable = id.has_value();
        break;
    }
    case KVRWebCommandName::Share: {
        // No key is required: what is missing or not a text shares empty, the picture is the placeholder. Links
        // are taken only as http(s) pages, so a share never hands another app a script or a local file.
        command.icon = webCommandLink(params, "icon");
        command.title = webCommandText(params, "title");
        command.description = webCommandText(params, "description");
        command.shareUrl = webCommandLink(params, "share_url");
        command.runnable = true;
        break;
    }
    case KVRWebCommandName::FunctionMore:
    case KVRWebCommandName::ThemeMore:
    case KVRWebCommandName::MerchandiseMore:
    case KVRWebCommandName::Login: command.runnable = true; break;
    }
    return command;
}

bool KVRWebCommandBridge::isWebURL(std::string_view url) { return KVRWebPageRules::isWebURL(url); }

bool KVRWebCommandBridge::isAllowedOrigin(std::string_view url, const std::vector<std::string>& hosts,
                                          const std::vector<std::string>& plainHttpHosts) {
    return KVRWebPageRules::isAllowedOrigin(url, hosts, plainHttpHosts);
}

bool KVRWebCommandBridge::mayObey(std::string_view requestURL, std::string_view documentURL, bool isMainFrame,
                                  const std::vector<std::string>& hosts,
                                  const std::vector<std::string>& plainHttpHosts) {
    return KVRWebPageRules::mayObey(requestURL, documentURL, isMainFrame, hosts, plainHttpHosts);
}
