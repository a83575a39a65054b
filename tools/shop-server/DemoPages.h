#pragma once

#include <filesystem>
#include <string>

#include "platform/testing/ShopServer.h"

// The demo shop's web pages: every file of a folder tree served at its path below the server's root ("web/pages/
// news.html" at "/pages/news.html"), read on each request. Pages and style sheets have "{{base}}" replaced by the
// server's own address; only pages, style sheets and pictures are served, no hidden file and nothing outside the
// folder.
class DemoPages {
public:
    DemoPages(testing::ShopServer& server, std::filesystem::path folder);
    // Adds a route for every file there now (the routes do not need this object afterwards).
    void install();

private:
    testing::ShopServer& server_;
    std::filesystem::path folder_;
};
