#include "tools/shop-server/DemoUploads.h"

#include <nlohmann/json.hpp>

#include "tools/shop-server/DemoReply.h"

namespace {

// ".jpeg" or ".png" for picture data, by its first bytes; nothing for anything else.
std::optional<std::string> pictureExtension(const std::string& bytes) {
    if (bytes.size() > 3 && bytes.compare(0, 3, "\xFF\xD8\xFF") == 0) return std::string(".jpeg");
    if (bytes.size() > 8 && bytes.compare(0, 8, "\x89PNG\r\n\x1A\n") == 0) return std::string(".png");
    return std::nullopt;
}

} // namespace

void DemoUploads::install() {
    auto upload = [this](const testing::RecordedRequest& request) {
        if (request.files.empty()) return demoEnvelope(server_, nullptr, 1001, "请选择图片");
        const std::string& bytes = request.files.front().bytes;
        const auto extension = pictureExtension(bytes);
        if (!extension || bytes.size() > kMaxBytes) return demoEnvelope(server_, nullptr, 1001, "图片格式不正确");
        std::string name;
        {
            std::lock_guard lock(mutex_);
            name = std::to_string(next_++) + *extension;
            pictures_[name] = bytes;
        }
        const std::string url = "{{base}}" + std::string(kUrlPrefix) + name;
        return demoEnvelope(server_, {{"url", url}, {"image_url", url}});
    };
    server_.on("optometry/image/upload", upload);
    server_.on("image/upload", upload);
}

std::optional<testing::ShopServer::Reply> DemoUploads::reply(const testing::RecordedRequest& request) const {
    if ((request.method != "GET" && request.method != "HEAD") || !request.fullPath.starts_with(kUrlPrefix)) {
        return std::nullopt;
    }
    const std::string name = request.fullPath.substr(std::string(kUrlPrefix).size());
    std::lock_guard lock(mutex_);
    const auto found = pictures_.find(name);
    if (found == pictures_.end()) return testing::ShopServer::notFound();
    return testing::ShopServer::raw(found->second, name.ends_with(".png") ? "image/png" : "image/jpeg");
}

std::size_t DemoUploads::count() const {
    std::lock_guard lock(mutex_);
    return pictures_.size();
}
