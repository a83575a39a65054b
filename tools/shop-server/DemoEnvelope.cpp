/*
 * Serialises a reply with its code, message and paging flag, then puts the server's root address
 * into the finished text.
 */
#include "tools/shop-server/DemoEnvelope.h"

#include <nlohmann/json.hpp>

testing::ShopServer::Reply demoEnvelope(const testing::ShopServer& server, const base::Json& data, int code,
                                        const std::string& message, bool hasMore) {
    // The replace handler turns invalid UTF-8 into replacement characters, where dump would
    // otherwise throw.
    std::string body = base::Json{{"code", code}, {"message", message}, {"has_more", hasMore}, {"data", data}}.dump(
        -1, ' ', false, nlohmann::json::error_handler_t::replace);
    const std::string placeholder = "{{base}}";
    const std::string root = server.rootUrl();
    // Searching resumes behind the inserted root, so inserted text is not scanned again.
    for (auto at = body.find(placeholder); at != std::string::npos; at = body.find(placeholder, at + root.size())) {
        body.replace(at, placeholder.size(), root);
    }
    return testing::ShopServer::raw(std::move(body), "application/json; charset=utf-8");
}
