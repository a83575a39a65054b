#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "platform/testing/ShopServer.h"

// The pictures of one folder, served under a URL prefix ("/images/" + name → "<folder>/<name>"), so the demo
// shop's replies can point at pictures of the developer server itself.
class StaticFolder {
public:
    StaticFolder(std::string urlPrefix, std::filesystem::path folder);

    // For a GET or HEAD below the prefix: the picture, or the 404 envelope when there is no such picture (also for
    // names that would leave the folder, hidden files and files that are not pictures). Nothing for any other
    // request, which is not this folder's business.
    std::optional<testing::ShopServer::Reply> reply(const testing::RecordedRequest& request) const;
    // Whether a GET of `fullPath` is answered with one of the folder's pictures.
    bool serves(const std::string& fullPath) const;

private:
    // The picture file `fullPath` names, below the prefix; nothing for any other path or name.
    std::optional<std::filesystem::path> pictureAt(const std::string& fullPath) const;

    std::string urlPrefix_;
    std::filesystem::path folder_;
};
