#include "tools/shop-server/DemoPages.h"

#include <array>
#include <fstream>
#include <optional>
#include <sstream>
#include <utility>

namespace {

std::optional<std::string> pageContentType(const std::filesystem::path& file) {
    static constexpr std::array<std::pair<std::string_view, std::string_view>, 5> kTypes = {{
        {".html", "text/html; charset=utf-8"},
        {".css", "text/css; charset=utf-8"},
        {".png", "image/png"},
        {".jpg", "image/jpeg"},
        {".jpeg", "image/jpeg"},
    }};
    const std::string extension = file.extension().string();
    for (const auto& [known, type] : kTypes) {
        if (extension == known) return std::string(type);
    }
    return std::nullopt;
}

bool isHidden(const std::filesystem::path& relative) {
    for (const auto& part : relative) {
        if (part.string().starts_with(".")) return true;
    }
    return false;
}

// Replaces every "{{<name>}}" but "{{base}}" by what `fill` makes of its name; nothing where it makes nothing.
void fillPlaceholders(std::string& body, const DemoPages::Fill& fill) {
    const std::string open = "{{";
    for (auto at = body.find(open); at != std::string::npos; at = body.find(open, at)) {
        const auto close = body.find("}}", at + open.size());
        if (close == std::string::npos) break;
        const std::string name = body.substr(at + open.size(), close - at - open.size());
        if (name == "base") {
            at = close + 2;
            continue;
        }
        const std::string shown = (fill ? fill(name) : std::nullopt).value_or("");
        body.replace(at, close + 2 - at, shown);
        at += shown.size();
    }
}

} // namespace

DemoPages::DemoPages(testing::ShopServer& server, std::filesystem::path folder, Fill fill)
    : server_(server), folder_(std::move(folder)), fill_(std::move(fill)) {}

void DemoPages::install() {
    std::error_code error;
    if (!std::filesystem::is_directory(folder_, error)) return;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder_, error)) {
        if (!entry.is_regular_file(error)) continue;
        const auto relative = entry.path().lexically_relative(folder_);
        const auto contentType = pageContentType(entry.path());
        if (isHidden(relative) || !contentType) continue;
        const bool text = contentType->starts_with("text/");
        const std::string urlPath = "/" + relative.generic_string();
        // The routes outlive this object: they hold the server, not it.
        server_.onExternal(urlPath, [server = &server_, file = entry.path(), type = *contentType, text,
                                     fill = fill_](
                                        const testing::RecordedRequest& request) {
            if (request.method != "GET" && request.method != "HEAD") return testing::ShopServer::notFound();
            std::ifstream in(file, std::ios::binary);
            if (!in) return testing::ShopServer::notFound();
            std::ostringstream bytes;
            bytes << in.rdbuf();
            std::string body = bytes.str();
            if (text) {
                fillPlaceholders(body, fill);
                const std::string placeholder = "{{base}}";
                const std::string root = server->rootUrl();
                for (auto at = body.find(placeholder); at != std::string::npos;
                     at = body.find(placeholder, at + root.size())) {
                    body.replace(at, placeholder.size(), root);
                }
            }
            return testing::ShopServer::raw(std::move(body), type);
        });
    }
}
