#include "app/home/KVRWebCommand.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <utility>

#include <nlohmann/json.hpp>

#include "app/kit/KVRWebPageRules.h"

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

// A checked value: absent, present and good, or present and of the wrong kind.
template <class T>
struct WebCommandValue {
    std::optional<T> value;
    bool wrongKind = false;
};

const base::Json* webCommandMember(const base::Json* params, const char* key) {
    if (!params) return nullptr;
    auto it = params->find(key);
    if (it == params->end() || it->is_null()) return nullptr;
    return &*it;
}

bool webCommandAllDigits(const std::string& text) {
    return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// An id: a non-negative integer or a text of digits, as decimal text.
WebCommandValue<std::string> webCommandId(const base::Json* params, const char* key) {
    const auto* value = webCommandMember(params, key);
    if (!value) return {};
    if (value->is_number_unsigned()) return {std::to_string(value->get<std::uint64_t>())};
    if (value->is_number_integer() && value->get<std::int64_t>() >= 0) return {std::to_string(value->get<std::int64_t>())};
    if (value->is_string() && webCommandAllDigits(value->get<std::string>())) return {value->get<std::string>()};
    return {std::nullopt, true};
}

// An id that must fit a signed 64-bit integer.
WebCommandValue<std::int64_t> webCommandNumber(const base::Json* params, const char* key) {
    const auto text = webCommandId(params, key);
    if (!text.value) return {std::nullopt, text.wrongKind};
    std::int64_t number = 0;
    const auto* first = text.value->data();
    const auto* last = first + text.value->size();
    const auto [end, error] = std::from_chars(first, last, number);
    if (error != std::errc() || end != last) return {std::nullopt, true};
    return {number};
}

WebCommandValue<std::string> webCommandText(const base::Json* params, const char* key) {
    const auto* value = webCommandMember(params, key);
    if (!value) return {};
    if (value->is_string()) return {value->get<std::string>()};
    return {std::nullopt, true};
}

WebCommandValue<std::string> webCommandLink(const base::Json* params, const char* key) {
    auto text = webCommandText(params, key);
    if (text.value && !KVRWebCommandBridge::isWebURL(*text.value)) return {std::nullopt, true};
    return text;
}

// "isMerchandise": a number, a boolean or a text of digits; anything else counts as a wrong kind.
WebCommandValue<bool> webCommandFlag(const base::Json* params, const char* key) {
    const auto* value = webCommandMember(params, key);
    if (!value) return {};
    if (value->is_boolean()) return {value->get<bool>()};
    if (value->is_number_integer() || value->is_number_unsigned()) return {value->get<std::int64_t>() != 0};
    if (value->is_number_float()) return {value->get<double>() != 0.0};
    if (value->is_string() && webCommandAllDigits(value->get<std::string>())) {
        const auto& text = value->get_ref<const std::string&>();
        return {text.find_first_not_of('0') != std::string::npos};
    }
    return {std::nullopt, true};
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
        const auto id = webCommandId(params, "product_id");
        const auto flag = webCommandFlag(params, "isMerchandise");
        command.productId = id.value;
        command.isMerchandise = flag.value.value_or(false);
        command.runnable = id.value && !flag.wrongKind;
        break;
    }
    case KVRWebCommandName::SpikeList: {
        command.spikerId = webCommandId(params, "spiker_id").value;
        command.runnable = command.spikerId.has_value();
        break;
    }
    case KVRWebCommandName::FunctionDetail: {
        const auto id = webCommandNumber(params, "function_id");
        command.functionId = id.value.value_or(0);
        command.runnable = id.value.has_value();
        break;
    }
    case KVRWebCommandName::ThemeDetail: {
        const auto name = webCommandText(params, "theme_name");
        command.themeId = webCommandId(params, "theme_id").value;
        command.themeName = name.value;
        command.runnable = command.themeId && !name.wrongKind;
        break;
    }
    case KVRWebCommandName::NewUser: {
        const auto id = webCommandNumber(params, "activity_id");
        command.activityId = id.value.value_or(0);
        command.runnable = id.value.has_value();
        break;
    }
    case KVRWebCommandName::Share: {
        const auto icon = webCommandLink(params, "icon");
        const auto title = webCommandText(params, "title");
        const auto description = webCommandText(params, "description");
        const auto link = webCommandLink(params, "share_url");
        command.icon = icon.value;
        command.title = title.value;
        command.description = description.value;
        command.shareUrl = link.value;
        command.runnable = params && !icon.wrongKind && !title.wrongKind && !description.wrongKind && !link.wrongKind;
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
