/*
 * Answers requests below a URL prefix with picture files from one folder. Both public methods rely
 * on pictureAt, which turns a URL path into a file path only after checking the name and the disk,
 * so serves and reply agree on what counts as a picture. The file is read anew for each reply.
 */
#include "tools/shop-server/StaticFolder.h"

#include <array>
#include <fstream>
#include <sstream>
#include <utility>

namespace {

// Only pictures: the folder is meant for them, and nothing else should leak out of a fixture tree.
std::optional<std::string> pictureContentType(const std::string& name) {
    static constexpr std::array<std::pair<std::string_view, std::string_view>, 4> kTypes = {{
        {".png", "image/png"},
        {".jpg", "image/jpeg"},
        {".jpeg", "image/jpeg"},
        {".gif", "image/gif"},
    }};
    for (const auto& [extension, type] : kTypes) {
        // The name must be longer than the extension, so ".png" alone does not match; case counts,
        // so "a.PNG" does not either.
        if (name.size() > extension.size() && name.ends_with(extension)) return std::string(type);
    }
    return std::nullopt;
}

bool isPlainFileName(const std::string& name) {
    // The length 3 keeps the NUL in the set. Refusing a leading dot also covers "..".
    return !name.empty() && !name.starts_with(".") && name.find_first_of(std::string("/\\\0", 3)) == std::string::npos;
}

} // namespace

StaticFolder::StaticFolder(std::string urlPrefix, std::filesystem::path folder)
    : urlPrefix_(std::move(urlPrefix)), folder_(std::move(folder)) {}

std::optional<std::filesystem::path> StaticFolder::pictureAt(const std::string& fullPath) const {
    if (!fullPath.starts_with(urlPrefix_)) return std::nullopt;
    const std::string name = fullPath.substr(urlPrefix_.size());
    // Checked before joining: with "/images/" as prefix, "/images/../a.png" leaves "../a.png",
    // which its slash rules out.
    if (!isPlainFileName(name) || !pictureContentType(name)) return std::nullopt;
    const auto path = folder_ / name;
    // With an error code, a failed lookup counts as no picture instead of throwing.
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error)) return std::nullopt;
    return path;
}

bool StaticFolder::serves(const std::string& fullPath) const { return pictureAt(fullPath).has_value(); }

std::optional<testing::ShopServer::Reply> StaticFolder::reply(const testing::RecordedRequest& request) const {
    if ((request.method != "GET" && request.method != "HEAD") || !request.fullPath.starts_with(urlPrefix_)) {
        return std::nullopt;
    }
    const auto path = pictureAt(request.fullPath);
    if (!path) return testing::ShopServer::notFound();
    std::ifstream in(*path, std::ios::binary);
    if (!in) return testing::ShopServer::notFound();
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return testing::ShopServer::raw(bytes.str(), *pictureContentType(path->filename().string()));
}
