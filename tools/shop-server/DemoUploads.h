#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>

#include "platform/testing/ShopServer.h"

// The demo shop's image uploads for one run: "optometry/image/upload" and "image/upload" keep the picture of the
// request's file part (JPEG or PNG, up to 4 MiB) in memory and answer with the address the shop serves it back at,
// GET "/uploads/<n>.jpeg" (or ".png"), under "url" and "image_url". Anything else is refused with a message.
class DemoUploads {
public:
    static constexpr std::size_t kMaxBytes = 4u * 1024 * 1024;
    static constexpr const char* kUrlPrefix = "/uploads/";

    explicit DemoUploads(testing::ShopServer& server) : server_(server) {}
    void install();

    // The picture of a GET below "/uploads/", or the 404 envelope for one not uploaded; nothing for other requests.
    std::optional<testing::ShopServer::Reply> reply(const testing::RecordedRequest& request) const;
    std::size_t count() const;

private:
    testing::ShopServer& server_;
    mutable std::mutex mutex_;
    std::map<std::string, std::string> pictures_;
    std::int64_t next_ = 1;
};
