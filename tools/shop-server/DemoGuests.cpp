/*
 * Creates guest users from a fixture record and keeps them in memory by user id. admit fills a
 * copy of the template with a fresh id, token and chat account, stores it and registers the token
 * with the owner check; current looks the record up later.
 */
#include "tools/shop-server/DemoGuests.h"

#include <utility>

#include "tools/shop-server/DemoChatAccounts.h"
#include "tools/shop-server/DemoOwnerCheck.h"
#include "tools/shop-server/DemoReply.h"
#include "tools/shop-server/DemoSecret.h"

namespace {

// If the fixture has no "data" object, the record starts empty and still gets its nickname.
base::Json guestRecord(const std::filesystem::path& fixtures) {
    const base::Json reply = demoReadJsonFile(fixtures / "user" / "detail.json");
    const base::Json* data = reply.is_object() ? base::objectForKeyNotNull(reply, "data") : nullptr;
    base::Json record = data && data->is_object() ? *data : base::Json::object();
    record["nick_name"] = DemoGuests::kNickName;
    return record;
}

} // namespace

DemoGuests::DemoGuests(DemoOwnerCheck& owners, const std::filesystem::path& fixtures)
    : owners_(owners), template_(guestRecord(fixtures)) {}

std::optional<base::Json> DemoGuests::admit() {
    base::Json record = template_;
    {
        std::lock_guard lock(mutex_);
        // Checked under the same lock as the insertion, so concurrent calls cannot exceed the
        // limit.
        if (guests_.size() >= kMostGuests) return std::nullopt;
        const std::int64_t userId = nextUserId_++;
        const std::string token = demoSecretName();
        record["user_id"] = userId;
        record["access_token"] = token;
        record.update(DemoChatAccounts::newAccount(kChatAccountPrefix));
        guests_[userId] = record;
        // Runs with mutex_ held, so admitGuest must not call back into this object.
        owners_.admitGuest(userId, token);
    }
    // Made outside the lock: the chat server takes a moment, and the other apps' requests go on meanwhile.
    DemoChatAccounts::shared().make(record);
    return record;
}

std::optional<base::Json> DemoGuests::current(std::int64_t userId) const {
    std::lock_guard lock(mutex_);
    const auto guest = guests_.find(userId);
    if (guest == guests_.end()) return std::nullopt;
    return guest->second;
}
