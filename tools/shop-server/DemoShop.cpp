#include "tools/shop-server/DemoShop.h"
#include "tools/shop-server/DemoPages.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include <nlohmann/json.hpp>

#include "tools/shop-server/DemoMember.h"
#include "tools/shop-server/DemoProfile.h"
#include "tools/shop-server/DemoSignIn.h"
#include "tools/shop-server/DemoStore.h"
#include "tools/shop-server/DemoWallet.h"

namespace {
using Operation = std::function<DemoStore::Answer(const DemoStore::Form&)>;
} // namespace

DemoShop::DemoShop(testing::ShopServer& server, DemoStore& store)
    : server_(server), store_(store), wallet_(std::make_shared<DemoWallet>(server)) {}

testing::ShopServer::Reply DemoShop::answer(int code, const std::string& message, const std::string& dataJson) const {
    base::Json whole = {{"code", code}, {"message", message}, {"has_more", false}};
    std::string body = whole.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    // Splice the data in as text so the picture addresses can be completed in one pass.
    body.insert(body.size() - 1, ",\"data\":" + dataJson);
    const std::string placeholder = "{{base}}";
    const std::string root = server_.rootUrl();
    for (auto at = body.find(placeholder); at != std::string::npos; at = body.find(placeholder, at + root.size())) {
        body.replace(at, placeholder.size(), root);
    }
    return testing::ShopServer::raw(std::move(body), "application/json; charset=utf-8");
}

testing::ShopServer::Reply DemoShop::productReply(const std::string& path, const std::string& productId) const {
    // Each product's reply is "<path>/<product_id>.json" (the reply's data); "<path>/default.json" answers every
    // product that has none of its own. Only ids of digits name a file.
    const bool digits = !productId.empty() && productId.find_first_not_of("0123456789") == std::string::npos;
    const std::filesystem::path folder = std::filesystem::path(server_.options().fixtureRoot) / path;
    for (const std::string& name : {digits ? productId : std::string(), std::string("default")}) {
        if (name.empty()) continue;
        std::ifstream file(folder / (name + ".json"), std::ios::binary);
        if (!file) continue;
        std::ostringstream data;
        data << file.rdbuf();
        return answer(1, "", data.str());
    }
    return answer(0, "商品不存在", "null");
}

testing::ShopServer::Reply DemoShop::catalogueReply(const std::map<std::string, std::string>& form,
                                                    bool paged) const {
    const auto number = [&form](const char* key, long long fallback) {
        auto found = form.find(key);
        if (found == form.end() || found->second.empty()) return fallback;
        try {
            return std::stoll(found->second);
        } catch (const std::exception&) {
            return fallback;
        }
    };
    std::ifstream file(std::filesystem::path(server_.options().fixtureRoot) / "version_three/product_mall_filter/list.json",
                       std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    const base::Json whole = base::Json::parse(text.str(), nullptr, false);
    const base::Json* all = whole.is_object() ? base::objectForKeyNotNull(whole, "data") : nullptr;
    std::vector<base::Json> chosen;
    if (all && all->is_array()) {
        for (const auto& product : *all) {
            bool suits = product.is_object();
            for (const char* key : {"gender", "goods_type", "frame_type", "frame_material", "color"}) {
                const long long wanted = number(key, 0);
                const long long has = suits ? product.value(key, 0LL) : 0;
                if (wanted != 0 && has != 0 && has != wanted) suits = false;
            }
            if (suits) chosen.push_back(product);
        }
    }
    const long long sort = number("sort_type", 0);
    static const char* const kSortKeys[] = {"sales_month", "size", "weight"};
    if (sort >= 1 && sort <= 6) {
        const char* key = kSortKeys[(sort - 1) / 2];
        const bool most = sort % 2 == 0;
        std::stable_sort(chosen.begin(), chosen.end(), [key, most](const base::Json& a, const base::Json& b) {
            return most ? a.value(key, 0LL) > b.value(key, 0LL) : a.value(key, 0LL) < b.value(key, 0LL);
        });
    }
    bool hasMore = false;
    if (paged) {
        const long long size = std::clamp(number("page_size", 20), 1LL, 100LL);
        const long long page = std::max(1LL, number("page_index", 1));
        const auto total = static_cast<long long>(chosen.size());
        const long long start = std::min(total, (page - 1) * size);
        const long long end = std::min(total, start + size);
        hasMore = end < total;
        chosen = std::vector<base::Json>(chosen.begin() + start, chosen.begin() + end);
    }
    auto reply = answer(1, "", base::Json(chosen).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
    if (hasMore) {
        const std::string flag = "\"has_more\":false";
        if (auto at = reply.body.find(flag); at != std::string::npos) reply.body.replace(at, flag.size(), "\"has_more\":true");
    }
    return reply;
}

void DemoShop::install() {
    // The shop's web pages (banners, activities, product details, the lens guide).
    DemoPages(server_, std::filesystem::path(server_.options().fixtureRoot) / "web").install();
    auto route = [this](const std::string& path, Operation operation) {
        server_.on(path, [this, operation](const testing::RecordedRequest& request) {
            const DemoStore::Answer result = operation(request.form);
            return answer(result.code, result.message,
                          result.data.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
        });
    };
    // The product pages: detail, comments, history, similar products, lenses, buy-now price and share link.
    for (const char* path : {"product/detail_new", "comment/list", "product/product_history", "product/similar_list",
                             "glass_lenses/list_new", "version_three/discount_price", "share/create/product"}) {
        const std::string productPath = path;
        server_.on(productPath, [this, productPath](const testing::RecordedRequest& request) {
            return productReply(productPath, request.field("product_id").value_or(""));
        });
    }
    // The mall grid pages through the catalogue; the home filter search lists all it finds.
    server_.on("version_three/product_mall_filter/list", [this](const testing::RecordedRequest& request) {
        return catalogueReply(request.form, true);
    });
    server_.on("filter/product_list", [this](const testing::RecordedRequest& request) {
        return catalogueReply(request.form, false);
    });
    // A function page's reply is "version_three/function_detail/<function_id>.json", found like a product's.
    server_.on("version_three/function_detail", [this](const testing::RecordedRequest& request) {
        return productReply("version_three/function_detail", request.field("function_id").value_or(""));
    });
    DemoStore& store = store_;
    route("version_three/cart_detail", [&store](const DemoStore::Form&) { return store.cart(); });
    route("version_three/cart_add", [&store](const DemoStore::Form& form) { return store.addToCart(form); });
    route("version_three/cart_update", [&store](const DemoStore::Form& form) { return store.updateCartCount(form); });
    route("version_three/select_update",
          [&store](const DemoStore::Form& form) { return store.updateCartSelection(form); });
    route("version_three/cart_delete", [&store](const DemoStore::Form& form) { return store.deleteCartItems(form); });
    // Share-to-save: the order counts as shared once the app reports a share; the demo's delivery is free, so the
    // saving stays 0.
    auto shared = orderShared_;
    server_.on("version_three/share_order_deliver", [this, shared](const testing::RecordedRequest&) {
        const base::Json data = {{"status", shared->load() ? 0 : 1},
                                 {"share_url", server_.rootUrl() + "/share/order.html"},
                                 {"amount", "0"}};
        return answer(1, "", data.dump());
    });
    server_.on("version_three/order_share", [this, shared](const testing::RecordedRequest&) {
        shared->store(true);
        return answer(1, "分享成功", "{}");
    });
    route("address/list", [&store](const DemoStore::Form&) { return store.addresses(); });
    route("address/save", [&store](const DemoStore::Form& form) { return store.saveAddress(form); });
    route("address/delete", [&store](const DemoStore::Form& form) { return store.deleteAddress(form); });
    route("order/list", [&store](const DemoStore::Form&) { return store.orders(); });
    route("order/detail", [&store](const DemoStore::Form& form) { return store.orderDetail(form); });
    route("order/order_cancel", [&store](const DemoStore::Form& form) { return store.cancelOrder(form); });
    route("order/unpay_list", [&store](const DemoStore::Form&) { return store.unpaidOrders(); });
    route("order/no_receipt_list", [&store](const DemoStore::Form&) { return store.ordersAwaitingReceipt(); });
    route("logistic/logistic_list", [&store](const DemoStore::Form& form) { return store.parcel(form); });
    route("order/order_count", [&store](const DemoStore::Form&) { return store.orderCounts(); });
    route("order/create", [&store](const DemoStore::Form& form) { return store.createOrderFromCart(form); });
    route("order/create_new", [&store](const DemoStore::Form& form) { return store.createOrderNow(form); });
    // The API base ends in "/api" and the app appends "/api/payment/pay": the doubled path is the contract.
    testing::ShopServer& server = server_;
    route("api/payment/pay", [&store, &server](const DemoStore::Form& form) { return store.pay(form, server.rootUrl()); });

    auto member = std::make_shared<DemoMember>();
    DemoSignIn::install(server_, member);
    profile_ = std::make_shared<DemoProfile>(server_, member);
    profile_->install();
    wallet_->install();

    server_.onExternal(kAlipayNotifyPath, [&store](const testing::RecordedRequest& request) {
        // Alipay stops repeating a notification once it reads "success".
        return store.settleAlipay(request.form) ? testing::ShopServer::raw("success", "text/plain; charset=utf-8")
                                                : testing::ShopServer::raw("fail", "text/plain; charset=utf-8", 400);
    });
    server_.onExternal(kWeChatNotifyPath, [&store](const testing::RecordedRequest& request) {
        const bool settled = store.settleWeChat(request.form);
        return testing::ShopServer::raw(
            std::string("<xml><return_code>") + (settled ? "SUCCESS" : "FAIL") + "</return_code></xml>",
            "text/xml; charset=utf-8", settled ? 200 : 400);
    });
}
