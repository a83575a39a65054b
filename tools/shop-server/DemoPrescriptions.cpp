#include "tools/shop-server/DemoPrescriptions.h"

#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "tools/shop-server/DemoEnvelope.h"
#include "tools/shop-server/DemoOwnerCheck.h"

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

} // namespace

DemoPrescriptions::DemoPrescriptions(testing::ShopServer& server, const std::filesystem::path& fixtures,
                                     DemoOwnerCheck& owners)
    : server_(server), owners_(owners) {
    std::ifstream file(fixtures / "optometry" / "list_new.json");
    std::stringstream text;
    text << file.rdbuf();
    auto seed = base::Json::parse(text.str(), nullptr, false);
    // The seed's prescriptions are the member's.
    if (seed.is_object() && seed.contains("data") && seed["data"].is_array()) {
        records_[owners.member().id()] = seed["data"];
    }
}

testing::ShopServer::Reply DemoPrescriptions::answer(const base::Json& data, int code, const std::string& message) const {
    return demoEnvelope(server_, data, code, message);
}

std::optional<std::string> DemoPrescriptions::nameOf(std::int64_t userId, std::int64_t optometryId) {
    std::lock_guard lock(mutex_);
    const auto own = records_.find(userId);
    if (own == records_.end()) return std::nullopt;
    for (const auto& record : own->second) {
        if (record.value("optometry_id", std::int64_t{0}) == optometryId) return record.value("name", std::string());
    }
    return std::nullopt;
}

void DemoPrescriptions::install() {
    using Request = testing::RecordedRequest;
    owners_.route(server_, "optometry/list_new", [this](const Request&, const DemoShopper& shopper) {
        std::lock_guard lock(mutex_);
        const auto own = records_.find(shopper.id());
        return answer(own == records_.end() ? base::Json::array() : own->second);
    });
    // Keeping prescriptions needs a member.
    constexpr auto kMembers = DemoOwnerCheck::Open::ToMembers;
    owners_.route(server_, "optometry/add_new", [this](const Request& request, const DemoShopper& shopper) {
        const auto& form = request.form;
        std::lock_guard lock(mutex_);
        base::Json& records = records_.try_emplace(shopper.id(), base::Json::array()).first->second;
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
            for (auto& existing : records) {
                if (existing.value("optometry_id", std::int64_t{0}) == id) {
                    record["optometry_id"] = id;
                    existing = record;
                    return answer(record);
                }
            }
            return answer(nullptr, 1010, "验光单不存在");
        }
        record["optometry_id"] = nextId_++;
        records.push_back(record);
        return answer(record);
    }, kMembers);
    owners_.route(server_, "optometry/delete", [this](const Request& request, const DemoShopper& shopper) {
        const auto id = static_cast<std::int64_t>(demoNumber(request.form, "optometry_id"));
        std::lock_guard lock(mutex_);
        base::Json& records = records_.try_emplace(shopper.id(), base::Json::array()).first->second;
        for (auto it = records.begin(); it != records.end(); ++it) {
            if (it->value("optometry_id", std::int64_t{0}) == id) {
                records.erase(it);
                return answer(nullptr);
            }
        }
        return answer(nullptr, 1010, "验光单不存在");
    }, kMembers);
    auto upload = [this](const testing::RecordedRequest& request) {
        if (request.files.empty() || request.files.front().bytes.empty()) return answer(nullptr, 1011, "请选择图片");
        const std::string url = "{{base}}/images/brand_story.png";
        return answer(base::Json{{"url", url}, {"image_url", url}});
    };
    server_.on("optometry/image/upload", upload);
}
