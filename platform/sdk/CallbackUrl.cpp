#include "platform/sdk/CallbackUrl.h"

#include <curl/curl.h>

#include <memory>

#include "platform/base/UrlEscaping.h"

namespace sdk {

namespace {

struct UrlHandleDeleter {
    void operator()(CURLU* handle) const { curl_url_cleanup(handle); }
};

std::optional<std::string> part(CURLU* handle, CURLUPart which) {
    char* text = nullptr;
    if (curl_url_get(handle, which, &text, 0) != CURLUE_OK || text == nullptr) return std::nullopt;
    std::string value(text);
    curl_free(text);
    return value;
}

} // namespace

std::optional<CallbackUrl> CallbackUrl::parse(std::string_view url) {
    // Refuse embedded NULs and absurd lengths before handing the text to C.
    if (url.empty() || url.size() > 64 * 1024 || url.find('\0') != std::string_view::npos) return std::nullopt;
    std::unique_ptr<CURLU, UrlHandleDeleter> handle(curl_url());
    if (!handle) return std::nullopt;
    const std::string text(url);
    if (curl_url_set(handle.get(), CURLUPART_URL, text.c_str(), CURLU_NON_SUPPORT_SCHEME) != CURLUE_OK) {
        return std::nullopt;
    }
    CallbackUrl parsed;
    auto scheme = part(handle.get(), CURLUPART_SCHEME);
    auto host = part(handle.get(), CURLUPART_HOST);
    if (!scheme || !host) return std::nullopt;
    parsed.scheme = *scheme;
    parsed.host = *host;
    parsed.path = part(handle.get(), CURLUPART_PATH).value_or("/");
    parsed.query = part(handle.get(), CURLUPART_QUERY).value_or("");
    return parsed;
}

std::map<std::string, std::string> CallbackUrl::queryItems() const {
    std::map<std::string, std::string> items;
    std::string_view rest = query;
    while (!rest.empty()) {
        const auto amp = rest.find('&');
        const std::string_view pair = rest.substr(0, amp);
        rest = amp == std::string_view::npos ? std::string_view() : rest.substr(amp + 1);
        if (pair.empty()) continue;
        const auto eq = pair.find('=');
        const auto name = base::percentUnescape(pair.substr(0, eq));
        const auto value = eq == std::string_view::npos ? std::optional<std::string>("")
                                                        : base::percentUnescape(pair.substr(eq + 1));
        if (name && value) items.emplace(*name, *value);
    }
    return items;
}

std::optional<std::string> CallbackUrl::queryValue(const std::string& name) const {
    auto items = queryItems();
    auto it = items.find(name);
    if (it == items.end()) return std::nullopt;
    return it->second;
}

} // namespace sdk
