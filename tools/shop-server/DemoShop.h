#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/testing/ShopServer.h"
#include "tools/shop-server/DemoCatalogue.h"
#include "tools/shop-server/DemoFlashSale.h"

class DemoProfile;
class DemoStore;
class DemoWallet;

// Puts the demo store behind the shop server's routes: the cart ("version_three/cart_…", "select_update"), the
// address book ("address/…"), the orders ("order/…"), share-to-save, the payment call ("/api/api/payment/pay") and
// the payment services' notifications ("/notify/alipay", "/notify/wechat", exempt from the app's signature and
// checked against the payments the shop handed out); the product pages' calls answered per product from
// "<path>/<product_id>.json", else made from the catalogue (DemoCatalogue, with the product's detail page under
// "/pages/product/"), else "<path>/default.json", the detail and buy-now price of a product on a running flash sale
// carrying the sale (DemoFlashSale); the mall grid, the filter search, the keyword search and the
// function pages from the catalogue, sorted as their sort bars ask; the sign-in (DemoSignIn, which hands a guest's
// cart to the member) and the profile side (DemoProfile).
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
    testing::ShopServer::Reply answer(int code, const std::string& message, const std::string& dataJson,
                                      bool hasMore = false) const;
    testing::ShopServer::Reply productReply(const std::string& path, const std::string& productId) const;
    // The price the product's page shows big, from its detail reply: the activity's price when the product is in an
    // activity, else its own ("128.0", "99.5", "49.95"); nothing when the shop has no such product.
    std::optional<std::string> shownPrice(std::int64_t productId) const;
    // The reply of `path` made from the catalogue entry of the product; nothing for another path or product.
    std::optional<base::Json> derivedProductData(const std::string& path, std::int64_t productId) const;
    // A product page's reply data (`dataJson`) as the product's running flash sale makes it: the detail with the
    // sale as its activity, the buy-now price at the sale price; unchanged for any other path or product.
    std::string withFlashSale(const std::string& path, std::int64_t productId, std::string dataJson) const;
    // The catalogue narrowed by the five filter codes (0: any; a product's 0 suits every choice), sorted by
    // "sort_type" as the mall's sort bar sends it and, when `paged`, cut to "page_index" / "page_size" with
    // "has_more".
    testing::ShopServer::Reply catalogueReply(const std::map<std::string, std::string>& form, bool paged) const;
    // Page `page` (from 1; 0 is the first too) of `size` entries, "has_more" telling whether more follow.
    testing::ShopServer::Reply pageReply(std::vector<base::Json> list, long long page, long long size) const;
    // The catalogue products that match "keyword", sorted by the search results' "sort_type", as search rows.
    testing::ShopServer::Reply searchReply(const std::map<std::string, std::string>& form) const;
    // A function page with its products sorted by "sort_type" as the page's sort bar sends it.
    testing::ShopServer::Reply functionReply(const std::map<std::string, std::string>& form) const;

    testing::ShopServer& server_;
    DemoStore& store_;
    DemoCatalogue catalogue_;
    DemoFlashSale flashSale_;
    std::shared_ptr<DemoProfile> profile_;
    std::shared_ptr<DemoWallet> wallet_;
};
