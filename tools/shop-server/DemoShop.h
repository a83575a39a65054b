#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/testing/ShopServer.h"
#include "tools/shop-server/DemoBooking.h"
#include "tools/shop-server/DemoProductReplies.h"
#include "tools/shop-server/DemoViews.h"

class DemoGuests;
class DemoMembers;
class DemoMessages;
class DemoProfile;
class DemoStore;
class DemoWallet;

// Puts the demo store behind the shop server's routes: the cart ("version_three/cart_…", "select_update"), the
// address book ("address/…"), the vouchers ("promotion_code/…"), the orders ("order/…"), share-to-save, the payment
// call ("/api/api/payment/pay") and the payment services' notifications ("/notify/alipay", "/notify/wechat", exempt
// from the app's signature and checked against the payments the shop handed out); every reply that quotes a product
// (DemoProductReplies: the product pages' calls, the Mall grid, the searches, the function pages, the Home feed, the
// flash sales, the new-user offers, the accessories) and the products' HTML detail pages; the sign-in (DemoSignIn:
// every number and WeChat account a member of its own, DemoMembers; every app without a user a guest of its own,
// DemoGuests, whose cart goes to the member it signs in as; a member made by the sign-in gets the new member's
// vouchers; addresses, orders, payments and share-to-save are the members'), the members' prescriptions (DemoPrescriptions, which
// the cart's lines name), the profile side (DemoProfile) and the courier's tracking page an order's 查看物流 opens
// (DemoCourierPage). Every route to a shopper's records goes through the store's owner check
// (DemoOwnerCheck), which names the shopper its handler answers. Every other path stays with the server's fixture
// files. Replies are the shop's envelope; "{{base}}" in the stored picture addresses becomes the
// server's own address.
class DemoShop {
public:
    static constexpr const char* kAlipayNotifyPath = "/notify/alipay";
    static constexpr const char* kWeChatNotifyPath = "/notify/wechat";
    // What a route that receives the app's photos takes; every other request body is refused past the server's
    // own limit (1 MiB).
    static constexpr std::size_t kPhotoBodyBytes = 10 * 1024 * 1024;

    DemoShop(testing::ShopServer& server, DemoStore& store);
    void install();
    // The traffic wallet's routes and state (DemoWallet).
    DemoWallet& wallet() { return *wallet_; }
    // The profile side's routes (DemoProfile), whose picture uploads other routes share.
    DemoProfile& profile() { return *profile_; }
    // The run's members (DemoMembers), whose chat accounts the chat service makes.
    DemoMembers& members() { return *members_; }

private:
    testing::ShopServer::Reply answer(int code, const std::string& message, const std::string& dataJson,
                                      bool hasMore = false) const;
    testing::ShopServer::Reply answer(const std::optional<base::Json>& data, bool hasMore = false) const;
    // A list's page, or the refusal of the numbers its request sent.
    testing::ShopServer::Reply answer(const DemoProductReplies::Page& page) const;
    // The page a share link opens: the goods shared (name, colour, lens and picture of each), as friends see them.
    std::string sharePage(const base::Json& goods) const;
    // A product page's call for "product_id": `made` of the product, or "商品不存在" for an id the shop does not have.
    // The text of a placeholder of the shop's web pages: "price:<product id>" the price the product's page shows,
    // "picture:<product id>" the address of its picture from the server's root, "new_member_gift" the vouchers a new
    // member gets and "new_member_flow" the traffic, "booking_stores" the stores' eye-test times at the shop's clock.
    std::optional<std::string> pageText(std::string_view name) const;
    testing::ShopServer::Reply productReply(const testing::RecordedRequest& request,
                                            const std::function<std::optional<base::Json>(std::int64_t)>& made) const;

    testing::ShopServer& server_;
    DemoStore& store_;
    DemoProductReplies replies_;
    DemoBooking booking_;
    // What each member looked at, for the product pages' history.
    DemoViews views_;
    // The run's members, whom the sign-in makes and the profile, the wallet and "user/detail" describe.
    std::shared_ptr<DemoMembers> members_;
    std::shared_ptr<DemoGuests> guests_;
    std::shared_ptr<DemoProfile> profile_;
    std::shared_ptr<DemoMessages> messages_;
    std::shared_ptr<DemoWallet> wallet_;
};
