#pragma once

#include <cstddef>
#include <map>
#include <optional>
#include <string>

namespace ui {

// The process-wide cache of loaded responses that web views share: each finished page is kept under its URL until
// someone empties the cache. Main thread only.
class URLCache {
public:
    static URLCache& shared();

    void storeCachedResponse(const std::string& url, std::string body);
    std::optional<std::string> cachedResponse(const std::string& url) const;
    void removeAllCachedResponses();
    std::size_t count() const { return responses_.size(); }

private:
    std::map<std::string, std::string> responses_;
};

} // namespace ui
