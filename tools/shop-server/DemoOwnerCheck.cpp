#include "tools/shop-server/DemoOwnerCheck.h"

#include <utility>

#include <nlohmann/json.hpp>

#include "tools/shop-server/DemoEnvelope.h"
#include "tools/shop-server/DemoShopper.h"
#include "tools/shop-server/DemoSignIn.h"

DemoShopper DemoOwnerCheck::admit(const std::string& token, DemoShopper shopper) {
    std::lock_guard lock(mutex_);
    shoppers_.insert_or_assign(token, shopper);
    return shopper;
}

DemoShopper DemoOwnerCheck::admitMember(std::int64_t userId, const std::string& token) {
    return admit(token, {userId, true});
}

DemoShopper DemoOwnerCheck::admitGuest(std::int64_t userId, const std::string& token) {
    return admit(token, {userId, false});
}

std::optional<DemoShopper> DemoOwnerCheck::shopperOfToken(const std::string& token) const {
    if (token == DemoSignIn::kMemberToken) return member();
    std::lock_guard lock(mutex_);
    const auto admitted = shoppers_.find(token);
    if (admitted == shoppers_.end()) return std::nullopt;
    return admitted->second;
}

std::optional<DemoShopper> DemoOwnerCheck::shopperOf(const Form& form) const {
    const auto token = form.find("access_token");
    return token == form.end() ? std::nullopt : shopperOfToken(token->second);
}

DemoShopper DemoOwnerCheck::member() const { return {DemoSignIn::kMemberUserId, true}; }

void DemoOwnerCheck::route(testing::ShopServer& server, const std::string& path, Handler handler, Open open) {
    {
        std::lock_guard lock(mutex_);
        routes_[server.routeKey(path)] = open;
    }
    server.on(path, [this, &server, handler = std::move(handler), open](const testing::RecordedRequest& request) {
        const auto shopper = shopperOf(request.form);
        if (!shopper || (open == Open::ToMembers && !shopper->isMember())) {
            return demoEnvelope(server, nullptr, kRefused, kSignInFirst);
        }
        return handler(request, *shopper);
    });
}

std::map<std::string, DemoOwnerCheck::Open> DemoOwnerCheck::routes() const {
    std::lock_guard lock(mutex_);
    return routes_;
}
