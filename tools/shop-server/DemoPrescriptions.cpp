#include "tools/shop-server/DemoPrescriptions.h"

#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "tools/shop-server/DemoEnvelope.h"
#include "tools/shop-server/DemoSignIn.h"

namespace {

double demoNumber(const std::map<std::string, std::string>& form, const char* key) {
    auto found = form.find(key);
    if (found == form.end()) return 0;
    try {
        return std::stod(found->second);
    } catch (...) {
        return 0;
    }
}

// The prescriptions are the member's: only the member's token reaches them.
bool isMember(const testing::RecordedRequest& request) {
    const auto token = request.form.find("access_token");
    return token != request.form.end() && token->second == DemoSignIn::kMemberToken;
}

} // namespace

DemoPrescriptions::DemoPrescriptions(testing::ShopServer& server, const std::filesystem::path& fixtures)
    : server_(server) {
    std::ifstream file(fixtures / "optometry" / "list_new.json");
    std::stringstream text;
    text << file.rdbuf();
    auto seed = base::Json::parse(text.str(), nullptr, false);
    if (seed.is_object() && seed.contains("data") && seed["data"].is_array()) records_ = seed["data"];
}

testing::ShopServer::Reply DemoPrescriptions::answer(const base::Json& data, int code, const std::string& message) const {
    return demoEnvelope(server_, data, code, message);
}

std::optional<std::string> DemoPrescriptions::nameOf(std::int64_t userId, std::int64_t optometryId) {
    if (userId != DemoSignIn::kMemberUserId) return std::nullopt;
    std::lock_guard lock(mutex_);
    for (const auto& record : records_) {
        if (record.value("optometry_id", std::int64_t{0}) == optometryId) return record.value("name", std::string());
    }
    return std::nullopt;
}

void DemoPrescriptions::install() {
    server_.on("optometry/list_new", [this](const testing::RecordedRequest& request) {
        if (!isMember(request)) return answer(base::Json::array());
        std::lock_guard lock(mutex_);
        return answer(records_);
    });
    server_.on("optometry/add_new", [this](const testing::RecordedRequest& request) {
        if (!isMember(request)) return answer(nullptr, 1001, "请先登录");
        const auto& form = request.form;
        std::lock_guard lock(mutex_);
        auto id = static_cast<std::int64_t>(demoNumber(form, "optometry_id"));
        base::Json record = {
            {"name", form.count("name") ? form.at("name") : ""},
            {"left_sphere", demoNumber(form, "left_sphere")},
            {"right_sphere", demoNumber(form, "right_sphere")},
            {"left_cylinder", demoNumber(form, "left_cylinder")},
            {"right_cylinder", demoNumber(form, "right_cylinder")},
            {"left_axis", static_cast<std::int64_t>(demoNumber(form, "left_axis"))},
            {"right_axis", static_cast<std::int64_t>(demoNumber(form, "right_axis"))},
            {"pupil_distance", static_cast<std::int64_t>(demoNumber(form, "pupil_distance"))},
            {"image_has", static_cast<std::int64_t>(demoNumber(form, "image_has"))},
        };
        if (form.count("optometry_image")) record["optometry_image_url"] = form.at("optometry_image");
        if (id != 0) {
            for (auto& existing : records_) {
                if (existing.value("optometry_id", std::int64_t{0}) == id) {
                    record["optometry_id"] = id;
                    existing = record;
                    return answer(record);
                }
            }
            return answer(nullptr, 1010, "验光单不存在");
        }
        record["optometry_id"] = nextId_++;
        records_.push_back(record);
        return answer(record);
    });
    server_.on("optometry/delete", [this](const testing::RecordedRequest& request) {
        if (!isMember(request)) return answer(nullptr, 1001, "请先登录");
        const auto id = static_cast<std::int64_t>(demoNumber(request.form, "optometry_id"));
        std::lock_guard lock(mutex_);
        for (auto it = records_.begin(); it != records_.end(); ++it) {
            if (it->value("optometry_id", std::int64_t{0}) == id) {
                records_.erase(it);
                return answer(nullptr);
            }
        }
        return answer(nullptr, 1010, "验光单不存在");
    });
    auto upload = [this](const testing::RecordedRequest& request) {
        if (request.files.empty() || request.files.front().bytes.empty()) return answer(nullptr, 1011, "请选择图片");
        const std::string url = "{{base}}/images/brand_story.png";
        return answer(base::Json{{"url", url}, {"image_url", url}});
    };
    server_.on("optometry/image/upload", upload);
}
