#include "tools/shop-server/DemoChatAccounts.h"

#include <mutex>
#include <shared_mutex>
#include <utility>

#include <nlohmann/json.hpp>

#include "tools/shop-server/DemoSecret.h"

DemoChatAccounts& DemoChatAccounts::shared() {
    static DemoChatAccounts accounts;
    return accounts;
}

void DemoChatAccounts::setMaker(Maker maker) {
    // Waits for the accounts being made.
    std::unique_lock lock(mutex_);
    maker_ = std::move(maker);
}

base::Json DemoChatAccounts::newAccount(const char* prefix, std::int64_t userId) {
    return {{"user_im_id", prefix + std::to_string(userId)}, {"user_im_password", demoSecretName()}};
}

bool DemoChatAccounts::make(const base::Json& record) {
    // Held (shared with the other requests' makes) while the account is made, so a chat service that stops never has
    // one made on its stopped server.
    std::shared_lock lock(mutex_);
    return maker_ && maker_(record.value("user_im_id", ""), record.value("user_im_password", ""));
}
