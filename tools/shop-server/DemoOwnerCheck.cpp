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

void DemoOwnerCheck::route(testing::ShopServer& server, const std::string& path, Handler handler, Open open,
                           std::optional<std::size_t> bodyBytes) {
    using Access = testing::ShopServer::Access;
    // The server runs the check before the handler, which it never reaches for a request that names nobody the
    // route admits; the handler is given whom it names.
    const auto refusal = [this, &server](const testing::RecordedRequest& request,
                                         Access access) -> std::optional<testing::ShopServer::Reply> {
        const auto shopper = shopperOf(request.form);
        if (shopper && (access != Access::Members || shopper->isMember())) return std::nullopt;
        return demoEnvelope(server, nullptr, kRefused, kSignInFirst);
    };
    const auto answer = [this, &server, handler = std::move(handler)](const testing::RecordedRequest& request) {
        const auto shopper = shopperOf(request.form);
        return shopper ? handler(request, *shopper) : demoEnvelope(server, nullptr, kRefused, kSignInFirst);
    };
    server.add({.path = path,
                .handler = answer,
                .bodyBytes = bodyBytes,
                .access = open == Open::ToMembers ? Access::Members : Access::Shoppers,
                .ownerCheck = refusal});
}

std::map<std::string, DemoOwnerCheck::Open> DemoOwnerCheck::routes(const testing::ShopServer& server) {
    std::map<std::string, Open> guarded;
    for (const auto& route : server.routes()) {
        if (route.access == testing::ShopServer::Access::Anyone) continue;
        guarded[route.path] = route.access == testing::ShopServer::Access::Members ? Open::ToMembers : Open::ToShoppers;
    }
    return guarded;
}
