#include "tools/shop-server/DemoStoreShared.h"

#include <chrono>

#include "tools/shop-server/DemoSignIn.h"
#include "tools/shop-server/DemoStoreValues.h"

DemoStoreShared::DemoStoreShared() : catalogue(std::make_unique<DemoCatalogue>()) {}

std::int64_t DemoStoreShared::now() const {
    if (clock) return clock();
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

std::int64_t DemoStoreShared::seedAge(const base::Json& seedReply) const {
    const base::Json* recorded = seedReply.is_object() ? base::objectForKeyNotNull(seedReply, "server_time") : nullptr;
    const auto recordedAt = recorded ? demostore::integerOf(*recorded) : std::nullopt;
    return recordedAt ? openedAt - *recordedAt : 0;
}

std::optional<std::string> DemoStoreShared::prescriptionName(std::int64_t user, std::int64_t optometryId) const {
    return prescriptions ? prescriptions(user, optometryId) : std::nullopt;
}

std::int64_t DemoStoreShared::userOfToken(const std::string& token) const {
    return token == DemoSignIn::kMemberToken ? DemoSignIn::kMemberUserId : guestUserId;
}

std::int64_t DemoStoreShared::userOf(const Form& form) const {
    return userOfToken(demostore::field(form, "access_token").value_or(""));
}

bool DemoStoreShared::isMember(const Form& form) const { return userOf(form) == DemoSignIn::kMemberUserId; }
