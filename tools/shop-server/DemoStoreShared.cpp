#include "tools/shop-server/DemoStoreShared.h"

#include <chrono>

#include "tools/shop-server/DemoStoreValues.h"

DemoStoreShared::DemoStoreShared() : catalogue(std::make_unique<DemoCatalogue>()) {}

std::int64_t DemoStoreShared::now() const {
    if (clock) return clock();
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

std::int64_t DemoStoreShared::seedAge(const base::Json& seedReply) const {
    const base::Json* recorded = seedReply.is_object() ? base::objectForKeyNotNull(seedReply, "server_time") : nullptr;
    const auto recordedAt = recorded ? demostore::seedInteger(*recorded) : std::nullopt;
    return recordedAt ? openedAt - *recordedAt : 0;
}

std::optional<std::string> DemoStoreShared::prescriptionName(const DemoShopper& shopper,
                                                             std::int64_t optometryId) const {
    return prescriptions ? prescriptions(shopper.id(), optometryId) : std::nullopt;
}

std::int64_t DemoStoreShared::ownedRows(const char* table, std::int64_t owner) {
    const auto counted = db.query("SELECT COUNT(*) AS n FROM " + std::string(table) + " WHERE owner = ?", {owner});
    return counted.empty() ? 0 : demostore::columnInteger(counted.front(), "n");
}
