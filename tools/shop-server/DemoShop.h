#pragma once

#include <atomic>
#include <map>
#include <memory>
#include <string>

#include "platform/testing/ShopServer.h"

class DemoProfile;
class DemoStore;
class DemoWallet;

// Puts the demo store behind the shop server's routes: the cart ("version_three/cart_…", "select_update"), the
// address book ("address/…"), the orders ("order/…"), the payment call ("/api/api/payment/pay") and the payment
// services' notifications ("/notify/alipay", "/notify/wechat", exempt from the app's signature and checked
// against the payments the shop handed out), and the product pages' calls answered per product from
// "<path>/<product_id>.json" (or "<path>/default.json"), the mall grid and the filter search from the catalogue,
// the sign-in (DemoSignIn) and the profile side (DemoProfile).
// Every other path stays with the server's fixture files. Replies are
// the shop's envelope; "{{base}}" in the stored picture addresses becomes the server's own address.
class DemoShop {
public:
    static constexpr const char* kAlipayNotifyPath = "/notify/alipay";
    static constexpr const char* kWeChatNotifyPath = "/notify/wechat";

    DemoShop(testing::ShopServer& server, DemoStore& store);
    void install();
    // The traffic wallet's routes and state (DemoWallet).
    DemoWallet& wallet() { return *wallet_; }
    // The profile side's routes (DemoProfile), whose picture uploads other routes share.
    DemoProfile& profile() { return *profile_; }

private:
    testing::ShopServer::Reply answer(int code, const std::string& message, const std::string& dataJson) const;
    testing::ShopServer::Reply productReply(const std::string& path, const std::string& productId) const;
    // The catalogue ("version_three/product_mall_filter/list.json") narrowed by the five filter codes (0: any; a
    // product's 0 suits every choice), sorted by "sort_type" (销量 2/1, 大小 4/3, 重量 6/5: even codes from the
    // most, odd from the least) and, when `paged`, cut to "page_index" / "page_size" with "has_more".
    testing::ShopServer::Reply catalogueReply(const std::map<std::string, std::string>& form, bool paged) const;

    testing::ShopServer& server_;
    DemoStore& store_;
    // Whether the checkout's order has been shared this run (share-to-save).
    std::shared_ptr<std::atomic<bool>> orderShared_ = std::make_shared<std::atomic<bool>>(false);
    std::shared_ptr<DemoProfile> profile_;
    std::shared_ptr<DemoWallet> wallet_;
};
