#include "tools/shop-server/DemoChatAccounts.h"

#include <utility>

DemoChatAccounts& DemoChatAccounts::shared() {
    static DemoChatAccounts accounts;
    return accounts;
}

void DemoChatAccounts::setMaker(Maker maker) {
    std::lock_guard lock(mutex_);
    maker_ = std::move(maker);
}

bool DemoChatAccounts::make(const std::string& account, const std::string& password) {
    // Held while the account is made, so a chat service that stops never has one made on its stopped server.
    std::lock_guard lock(mutex_);
    return maker_ && maker_(account, password);
}
