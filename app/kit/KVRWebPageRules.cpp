#include "app/kit/KVRWebPageRules.h"

#include <algorithm>
#include <cctype>

#include <nlohmann/json.hpp>

#include "platform/base/Json.h"
#include "platform/base/UrlEscaping.h"
#include "platform/sdk/CallbackUrl.h"

namespace {

std::string webRulesLower(std::string text) {
    for (auto& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

} // namespace

bool KVRWebPageRules::isWebURL(std::string_view url) {
    const auto lower = webRulesLower(std::string(url.substr(0, 8)));
    return lower.starts_with("http://") || lower.starts_with("https://");
}

std::optional<std::string> KVRWebPageRules::webHost(std::string_view url) {
    if (!isWebURL(url)) return std::nullopt;
    const auto parsed = sdk::CallbackUrl::parse(url);
    if (!parsed || (parsed->scheme != "http" && parsed->scheme != "https")) return std::nullopt;
    auto host = webRulesLower(parsed->host);
    if (host.empty()) return std::nullopt;
    return host;
}

bool KVRWebPageRules::isAllowedOrigin(std::string_view url, const std::vector<std::string>& hosts,
                                      const std::vector<std::string>& plainHttpHosts) {
    const auto host = webHost(url);
    if (!host) return false;
    const auto listed = [&](const std::vector<std::string>& names) {
        return std::any_of(names.begin(), names.end(),
                           [&](const std::string& allowed) { return webRulesLower(allowed) == *host; });
    };
    const auto secure = webRulesLower(std::string(url.substr(0, 8))).starts_with("https://");
    return secure ? listed(hosts) : listed(plainHttpHosts);
}

bool KVRWebPageRules::mayObey(std::string_view requestURL, std::string_view documentURL, bool isMainFrame,
                              const std::vector<std::string>& hosts, const std::vector<std::string>& plainHttpHosts) {
    if (!isMainFrame) return false;
    if (!documentURL.empty() && !isAllowedOrigin(documentURL, hosts, plainHttpHosts)) return false;
    if (isWebURL(requestURL)) return isAllowedOrigin(requestURL, hosts, plainHttpHosts);
    return !documentURL.empty();
}

std::optional<base::Json> KVRWebPageRules::dataArgument(std::string_view url) {
    // Everything after the first "data=", wherever it stands, further parameters included.
    static constexpr std::string_view kKey = "data=";
    const auto at = url.find(kKey);
    if (at == std::string_view::npos) return std::nullopt;
    const auto decoded = base::percentUnescape(url.substr(at + kKey.size()));
    if (!decoded) return std::nullopt;
    // Read as a reply is: a page is outside input too, bounded in nesting and in values.
    auto json = base::parseJson(*decoded);
    if (!json || !json->is_object()) return std::nullopt;
    return json;
}

std::string KVRWebPageRules::rewardSharePageURL(const std::string& apiBase, const std::string& accessToken) {
    std::string base = apiBase;
    while (!base.empty() && base.back() == '/') base.pop_back();
    return base +
           "/reward/share?access_token=" + base::percentEscape(accessToken, base::UrlAllowedCharacters::formValue());
}
