#include "tools/shop-server/DemoOwnerCheck.h"

#include <utility>

#include <nlohmann/json.hpp>

#include "tools/shop-server/DemoEnvelope.h"
#include "tools/shop-server/DemoShopper.h"
#include "tools/shop-server/DemoSignIn.h"

void DemoOwnerCheck::setGuest(std::int64_t userId, std::string token) {
    guestId_ = userId;
    guestToken_ = std::move(token);
}

DemoShopper DemoOwnerCheck::admitMember(std::int64_t userId, const std::string& token) {
    std::lock_guard lock(mutex_);
    memberTokens_[token] = userId;
    return {userId, true};
}

std::optional<DemoShopper> DemoOwnerCheck::shopperOfToken(const std::string& token) const {
    if (token == DemoSignIn::kMemberToken) return member();
    if (!guestToken_.empty() && token == guestToken_) return guest();
    std::lock_guard lock(mutex_);
    const auto admitted = memberTokens_.find(token);
    if (admitted == memberTokens_.end()) return std::nullopt;
    return DemoShopper(admitted->second, true);
}

std::optional<DemoShopper> DemoOwnerCheck::shopperOf(const Form& form) const {
    const auto token = form.find("access_token");
    return token == form.end() ? std::nullopt : shopperOfToken(token->second);
}

DemoShopper DemoOwnerCheck::member() const { return {DemoSignIn::kMemberUserId, true}; }

DemoShopper DemoOwnerCheck::guest() const { return {guestId_, false}; }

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
