#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "platform/testing/ShopServer.h"

// The demo shop's web pages: every file of a folder tree served at its path below the server's root ("web/pages/
// news.html" at "/pages/news.html"), read on each request. Pages and style sheets have "{{base}}" replaced by the
// server's own address and "{{price:<product_id>}}" by the price that product's page shows, so a page never quotes
// another price than the product's own; only pages, style sheets and pictures are served, no hidden file and
// nothing outside the folder.
class DemoPages {
public:
    // The price text a product's page shows ("99.5"); nothing for an unknown product.
    using PriceOf = std::function<std::optional<std::string>(std::int64_t productId)>;

    DemoPages(testing::ShopServer& server, std::filesystem::path folder, PriceOf priceOf = {});
    // Adds a route for every file there now (the routes do not need this object afterwards).
    void install();

private:
    testing::ShopServer& server_;
    std::filesystem::path folder_;
    PriceOf priceOf_;
};
