/*
 * Reads four order counters as texts, then shortens large ones for display. After that a badge may
 * hold "99+", so it no longer serves as an exact count.
 */
#include "app/api/records/KVRMineOrderBadgeInfo.h"

#include <nlohmann/json.hpp>

#include "app/api/records/RecordReading.h"
#include "platform/base/ValueReading.h"

namespace {
// Changes the text in place: "99" stays, "100" becomes "99+", and a missing text stays missing.
void capBadge(std::optional<std::string>& text) {
    if (text && base::integerValue(*text) >= 100) text = "99+";
}
} // namespace

std::shared_ptr<KVRMineOrderBadgeInfo> KVRMineOrderBadgeInfo::mineOrderBadgeInfoWithDictionary(const base::Json& dict) {
    auto badges = std::make_shared<KVRMineOrderBadgeInfo>();
    if (!dict.is_object()) {
        return badges;
    }
    badges->payment = api::readText(dict, "payment");
    badges->receiving = api::readText(dict, "receiving");
    badges->comment = api::readText(dict, "comment");
    badges->aftermarket = api::readText(dict, "aftermarket");
    capBadge(badges->payment);
    capBadge(badges->receiving);
    capBadge(badges->comment);
    capBadge(badges->aftermarket);
    return badges;
}
