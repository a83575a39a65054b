#include "tools/shop-server/DemoPrescriptions.h"

#include <fstream>
#include <sstream>
#include <utility>

#include <nlohmann/json.hpp>

#include "tools/shop-server/DemoEnvelope.h"
#include "tools/shop-server/DemoInput.h"
#include "tools/shop-server/DemoOwnerCheck.h"
#include "tools/shop-server/DemoReply.h"

namespace {

// Longer than any name the app gives (ten characters typed, or the member's nickname and "验光单").
constexpr DemoInput::Text kPrescriptionName = {"验光单名称", 30};
constexpr DemoInput::Records kPrescriptionsKept = {"张验光单", DemoPrescriptions::kMostKept};

// Sphere and cylinder in quarter steps (minus for short sight), axis and pupil distance in whole numbers, as a shop
// that makes lenses takes them: wider than the app's value lists (±10.00, 0 … 180, 50 … 75 mm). A plain-glass or
// photo-only prescription has every value 0, its pupil distance too.
const DemoPrescriptions::Value kPrescriptionValues[] = {
    {"left_sphere", {"左眼球镜", -2000, 2000, 25, 2}},
    {"right_sphere", {"右眼球镜", -2000, 2000, 25, 2}},
    {"left_cylinder", {"左眼柱镜", -1000, 1000, 25, 2}},
    {"right_cylinder", {"右眼柱镜", -1000, 1000, 25, 2}},
    {"left_axis", {"左眼轴位", 0, 180}},
    {"right_axis", {"右眼轴位", 0, 180}},
    {"pupil_distance", {"瞳距", 40, 85, 1, 0, true}},
    {"image_has", {"验光单照片标记", 0, 1}},
};

} // namespace

std::span<const DemoPrescriptions::Value> DemoPrescriptions::values() { return kPrescriptionValues; }

DemoPrescriptions::DemoPrescriptions(testing::ShopServer& server, const std::filesystem::path& fixtures,
                                     DemoOwnerCheck& owners, Pictures pictures)
    : server_(server), owners_(owners), pictures_(std::move(pictures)) {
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
    // Prescriptions are a signed-in shopper's.
    constexpr auto kMembers = DemoOwnerCheck::Open::ToMembers;
    owners_.route(server_, "optometry/list_new", [this](const Request&, const DemoShopper& shopper) {
        std::lock_guard lock(mutex_);
        const auto own = records_.find(shopper.id());
        return answer(own == records_.end() ? base::Json::array() : own->second);
    }, kMembers);
    owners_.route(server_, "optometry/add_new", [this](const Request& request, const DemoShopper& shopper) {
        const auto& form = request.form;
        const auto refused = [this](const std::string& message) { return answer(nullptr, 1002, message); };
        const auto id = DemoInput::formNumber(form, "optometry_id", DemoInput::kId, 0);
        if (!id) return answer(nullptr, 1010, "验光单不存在");
        const std::string name = request.field("name").value_or("");
        if (auto refusal = DemoInput::nameRefusal(name, kPrescriptionName)) return refused(*refusal);
        base::Json record = {{"name", name}};
        // A value the request leaves out is 0, as on a plain-glass prescription.
        for (const auto& [key, rule] : kPrescriptionValues) {
            const auto value = DemoInput::formNumber(form, key, rule, 0);
            if (!value) return refused(DemoInput::numberRefusal(rule));
            record[key] = rule.decimals > 0 ? base::Json(static_cast<double>(*value) / 100) : base::Json(*value);
        }
        if (auto image = request.field("optometry_image")) {
            if (auto refusal = DemoInput::textRefusal(*image, DemoInput::kPictureUrl)) return refused(*refusal);
            if (!pictures_ || !pictures_(shopper.id(), *image)) return refused("验光单照片须是你上传的图片");
            record["optometry_image_url"] = *image;
        }
        std::lock_guard lock(mutex_);
        base::Json& records = records_.try_emplace(shopper.id(), base::Json::array()).first->second;
        if (*id != 0) {
            for (auto& existing : records) {
                if (existing.value("optometry_id", std::int64_t{0}) == *id) {
                    record["optometry_id"] = *id;
                    existing = record;
                    return answer(record);
                }
            }
            return answer(nullptr, 1010, "验光单不存在");
        }
        if (auto refusal = DemoInput::recordsRefusal(records.size(), kPrescriptionsKept)) return refused(*refusal);
        record["optometry_id"] = nextId_++;
        records.push_back(record);
        return answer(record);
    }, kMembers);
    owners_.route(server_, "optometry/delete", [this](const Request& request, const DemoShopper& shopper) {
        const auto id = demoFormInteger(request.form, "optometry_id");
        std::lock_guard lock(mutex_);
        base::Json& records = records_.try_emplace(shopper.id(), base::Json::array()).first->second;
        for (auto it = records.begin(); id && it != records.end(); ++it) {
            if (it->value("optometry_id", std::int64_t{0}) == *id) {
                records.erase(it);
                return answer(nullptr);
            }
        }
        return answer(nullptr, 1010, "验光单不存在");
    }, kMembers);
}
