#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>

#include "platform/testing/ShopServer.h"
#include "tools/shop-server/DemoShopper.h"

// The demo shop's one owner check: who a request's "access_token" names, and the door of every route that reads or
// changes a shopper's records (orders, addresses, prescriptions, cart, vouchers, wallet, reviews, after-sales,
// shares, messages, profile, uploads). It maps every token the shop handed out to its shopper: each member's, which
// the sign-in hands out (DemoMembers: the demo number's member, whose the seeds are, has DemoSignIn::kMemberToken from
// the start), and each guest's, which "user/detail" gives an app that has no user yet, a guest of its own
// (DemoGuests). Any other token, an empty one or none names nobody, and a route installed here answers such a request
// "请先登录" (code kRefused, whose message the app shows) before its handler runs; a route open to members only answers
// a guest the same. The handler is given the shopper, and each unit answers from that shopper's records alone:
// another's record is answered as one that does not exist.
class DemoOwnerCheck {
public:
    using Form = std::map<std::string, std::string>;
    using Handler = std::function<testing::ShopServer::Reply(const testing::RecordedRequest&, const DemoShopper&)>;
    // Who a route answers: any shopper (the guest too), or signed-in members only.
    enum class Open { ToShoppers, ToMembers };
    static constexpr int kRefused = 1001;
    static constexpr const char* kSignInFirst = "请先登录";

    // A member the sign-in made (DemoMembers), whom `token` names from now on.
    DemoShopper admitMember(std::int64_t userId, const std::string& token);
    // A guest "user/detail" made for an app (DemoGuests), whom `token` names from now on.
    DemoShopper admitGuest(std::int64_t userId, const std::string& token);

    // The shopper the request's "access_token" names; nothing for a request that names nobody.
    std::optional<DemoShopper> shopperOf(const Form& form) const;
    std::optional<DemoShopper> shopperOfToken(const std::string& token) const;
    // The demo number's member, whose the seeds are, for the shop's own seeding.
    DemoShopper member() const;

    // Installs `path` on `server` as a route to a shopper's records: `handler` runs only for a request whose token
    // names a shopper `open` admits, and is given that shopper. The route takes bodies of up to `bodyBytes` (by
    // default the server's bound).
    void route(testing::ShopServer& server, const std::string& path, Handler handler, Open open = Open::ToShoppers,
               std::optional<std::size_t> bodyBytes = std::nullopt);
    // Of `server`'s routes, those installed through `route`, with who they admit.
    static std::map<std::string, Open> routes(const testing::ShopServer& server);

private:
    // The shopper `token` names from now on.
    DemoShopper admit(const std::string& token, DemoShopper shopper);

    mutable std::mutex mutex_;
    // The members the sign-in made and the guests, by their tokens.
    std::map<std::string, DemoShopper> shoppers_;
};
