#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "platform/testing/ShopServer.h"

// The demo shop's web pages: every file of a folder tree served at its path below the server's root ("web/pages/
// news.html" at "/pages/news.html"), read on each request. Pages and style sheets have "{{base}}" replaced by the
// server's own address and every other "{{name}}" by what the shop's `Fill` makes of it ("{{price:<product_id>}}"
// the price that product's page shows, "{{picture:<product_id>}}" its picture), so a page never quotes another
// price or picture than the product's own; a name the fill does not know leaves nothing. Only pages, style sheets
// and pictures are served, no hidden file and nothing outside the folder.
class DemoPages {
public:
    // The text of a placeholder's name ("price:10004"), made when the page is asked for; nothing for a name the
    // shop does not know.
    using Fill = std::function<std::optional<std::string>(std::string_view name)>;

    DemoPages(testing::ShopServer& server, std::filesystem::path folder, Fill fill = {});
    // Adds a route for every file there now (the routes do not need this object afterwards).
    void install();

private:
    testing::ShopServer& server_;
    std::filesystem::path folder_;
    Fill fill_;
};
