/*
 * Stores response bodies in one process-wide map keyed by URL: a later store replaces the earlier
 * body, an empty URL is ignored, and a miss gives nullopt.
 */
#include "platform/ui/URLCache.h"

namespace ui {

URLCache& URLCache::shared() {
    static URLCache cache;
    return cache;
}

void URLCache::storeCachedResponse(const std::string& url, std::string body) {
    if (url.empty()) return;
    responses_[url] = std::move(body);
}

std::optional<std::string> URLCache::cachedResponse(const std::string& url) const {
    auto it = responses_.find(url);
    if (it == responses_.end()) return std::nullopt;
    return it->second;
}

void URLCache::removeAllCachedResponses() { responses_.clear(); }

} // namespace ui
