#include "tools/shop-server/DemoShop.h"
#include "tools/shop-server/DemoPages.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include <nlohmann/json.hpp>

#include "tools/shop-server/DemoMember.h"
#include "tools/shop-server/DemoReply.h"
#include "tools/shop-server/DemoProfile.h"
#include "tools/shop-server/DemoSignIn.h"
#include "tools/shop-server/DemoStore.h"
#include "tools/shop-server/DemoWallet.h"

namespace {
using Operation = std::function<DemoStore::Answer(const DemoStore::Form&)>;
} // namespace

DemoShop::DemoShop(testing::ShopServer& server, DemoStore& store)
    : server_(server), store_(store), catalogue_(std::filesystem::path(server.options().fixtureRoot)),
      flashSale_(std::filesystem::path(server.options().fixtureRoot)), wallet_(std::make_shared<DemoWallet>(server)) {}

testing::ShopServer::Reply DemoShop::answer(int code, const std::string& message, const std::string& dataJson,
                                            bool hasMore) const {
    base::Json whole = {{"code", code}, {"message", message}, {"has_more", hasMore}};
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

namespace {

std::string dumped(const base::Json& data) {
    return data.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

long long formNumber(const std::map<std::string, std::string>& form, const char* key, long long fallback) {
    const auto found = form.find(key);
    if (found == form.end() || found->second.empty() || found->second.size() > 18) return fallback;
    try {
        std::size_t used = 0;
        const long long value = std::stoll(found->second, &used);
        return used == found->second.size() ? value : fallback;
    } catch (const std::exception&) {
        return fallback;
    }
}

// One decimal, two when the amount has single fen, as the product page writes it ("128.0", "99.5", "49.95").
std::string pagePriceText(std::int64_t fen) {
    char text[32];
    if (fen % 10 == 0) {
        std::snprintf(text, sizeof text, "%lld.%lld", static_cast<long long>(fen / 100),
                      static_cast<long long>(fen % 100 / 10));
    } else {
        std::snprintf(text, sizeof text, "%lld.%02lld", static_cast<long long>(fen / 100),
                      static_cast<long long>(fen % 100));
    }
    return text;
}

} // namespace

std::optional<std::string> DemoShop::shownPrice(std::int64_t productId) const {
    const auto reply = base::parseJson(productReply("product/detail_new", std::to_string(productId)).body);
    if (!reply || !reply->is_object() || reply->value("code", 0) != 1) return std::nullopt;
    const base::Json data = reply->value("data", base::Json());
    if (!data.is_object()) return std::nullopt;
    const base::Json discount = data.value("discount", base::Json());
    const bool inActivity = demoJsonInteger(data.value("activity_id", base::Json())) != 0 && discount.is_object();
    const auto fen =
        demoJsonFen(inActivity ? discount.value("discount_price", base::Json()) : data.value("price", base::Json()));
    if (!fen) return std::nullopt;
    return pagePriceText(*fen);
}

std::optional<base::Json> DemoShop::derivedProductData(const std::string& path, std::int64_t productId) const {
    if (path == "product/detail_new") return catalogue_.detail(productId);
    if (path == "version_three/discount_price") return catalogue_.buyNowPrice(productId);
    if (path == "product/similar_list") return catalogue_.similar(productId);
    if (path == "share/create/product") return catalogue_.shareLink(productId);
    return std::nullopt;
}

std::string DemoShop::withFlashSale(const std::string& path, std::int64_t productId, std::string dataJson) const {
    if (!flashSale_.running(productId)) return dataJson;
    if (path == "version_three/discount_price") return dumped(*flashSale_.buyNowPrice(productId));
    if (path != "product/detail_new") return dataJson;
    const auto detail = base::parseJson(dataJson);
    return detail && detail->is_object() ? dumped(flashSale_.detailWithSale(productId, *detail)) : dataJson;
}

testing::ShopServer::Reply DemoShop::productReply(const std::string& path, const std::string& productId) const {
    // A product's own reply is "<path>/<product_id>.json" (the reply's data); a catalogue product without one gets
    // the reply made from its catalogue entry; "<path>/default.json" answers every product that has neither. Only
    // ids of digits name a file.
    const bool digits = !productId.empty() && productId.size() <= 18 &&
                        productId.find_first_not_of("0123456789") == std::string::npos;
    const std::filesystem::path folder = std::filesystem::path(server_.options().fixtureRoot) / path;
    auto fileData = [&folder](const std::string& name) -> std::optional<std::string> {
        std::ifstream file(folder / (name + ".json"), std::ios::binary);
        if (!file) return std::nullopt;
        std::ostringstream data;
        data << file.rdbuf();
        return data.str();
    };
    if (digits) {
        const std::int64_t id = std::stoll(productId);
        if (auto own = fileData(productId)) return answer(1, "", withFlashSale(path, id, std::move(*own)));
        if (auto made = derivedProductData(path, id)) return answer(1, "", withFlashSale(path, id, dumped(*made)));
    }
    if (auto shared = fileData("default")) return answer(1, "", *shared);
    return answer(0, "商品不存在", "null");
}

testing::ShopServer::Reply DemoShop::catalogueReply(const std::map<std::string, std::string>& form,
                                                    bool paged) const {
    std::vector<base::Json> chosen;
    for (const auto& product : catalogue_.products()) {
        bool suits = true;
        for (const char* key : {"gender", "goods_type", "frame_type", "frame_material", "color"}) {
            const long long wanted = formNumber(form, key, 0);
            const base::Json* value = base::objectForKeyNotNull(product, key);
            const long long has = value && value->is_number_integer() ? value->get<long long>() : 0;
            if (wanted != 0 && has != 0 && has != wanted) suits = false;
        }
        if (suits) chosen.push_back(product);
    }
    catalogue_.sort(chosen, DemoCatalogue::barSort(formNumber(form, "sort_type", 0)));
    if (!paged) return answer(1, "", dumped(base::Json(chosen)));
    return pageReply(std::move(chosen), formNumber(form, "page_index", 1), formNumber(form, "page_size", 20));
}

testing::ShopServer::Reply DemoShop::pageReply(std::vector<base::Json> list, long long page, long long size) const {
    // Pages count from 1; the search asks for page 0, its first.
    size = std::clamp(size, 1LL, 100LL);
    page = std::clamp(page, 1LL, 1000000LL);
    const auto total = static_cast<long long>(list.size());
    const long long start = std::min(total, (page - 1) * size);
    const long long end = std::min(total, start + size);
    const std::vector<base::Json> shown(list.begin() + start, list.begin() + end);
    return answer(1, "", dumped(base::Json(shown)), end < total);
}

testing::ShopServer::Reply DemoShop::searchReply(const std::map<std::string, std::string>& form) const {
    const auto keyword = form.find("keyword");
    std::vector<base::Json> found = catalogue_.search(keyword == form.end() ? std::string_view() : keyword->second);
    catalogue_.sort(found, DemoCatalogue::searchSort(formNumber(form, "sort_type", 0)));
    // The rows of a keyword search name the product and its price their own way.
    std::vector<base::Json> rows;
    for (const auto& product : found) {
        rows.push_back({{"product_id", product.value("product_id", base::Json())},
                        {"product_name", product.value("name", base::Json())},
                        {"product_price", product.value("price", base::Json())},
                        {"image_url", product.value("image_url", base::Json())}});
    }
    return pageReply(std::move(rows), formNumber(form, "page_index", 0), formNumber(form, "page_size", 20));
}

testing::ShopServer::Reply DemoShop::functionReply(const std::map<std::string, std::string>& form) const {
    const auto found = form.find("function_id");
    auto reply = productReply("version_three/function_detail", found == form.end() ? "" : found->second);
    const auto sort = DemoCatalogue::barSort(formNumber(form, "sort_type", 0));
    if (sort.key == DemoCatalogue::SortKey::None) return reply;
    base::Json whole = base::Json::parse(reply.body, nullptr, false);
    base::Json* products = whole.is_object() && whole["data"].is_object() ? &whole["data"]["function_product"] : nullptr;
    if (!products || !products->is_array()) return reply;
    std::vector<base::Json> list(products->begin(), products->end());
    catalogue_.sort(list, sort);
    *products = base::Json(list);
    reply.body = dumped(whole);
    return reply;
}

void DemoShop::install() {
    // The shop's web pages (banners, activities, product details, the lens guide).
    DemoPages(server_, std::filesystem::path(server_.options().fixtureRoot) / "web",
              [this](std::int64_t productId) { return shownPrice(productId); })
        .install();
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
    // The keyword search finds in the catalogue.
    server_.on("keyword/search_words_result",
               [this](const testing::RecordedRequest& request) { return searchReply(request.form); });
    // A function page's reply is "version_three/function_detail/<function_id>.json", found like a product's, its
    // products in the order the page's sort bar asks for.
    server_.on("version_three/function_detail",
               [this](const testing::RecordedRequest& request) { return functionReply(request.form); });
    // The detail pages of the products whose page is made from the catalogue.
    const std::filesystem::path pages = std::filesystem::path(server_.options().fixtureRoot) / "web";
    for (const auto& product : catalogue_.products()) {
        const std::int64_t id = product.value("product_id", std::int64_t{0});
        const std::string path = DemoCatalogue::detailPagePath(id);
        std::error_code missing;
        if (std::filesystem::exists(pages / path.substr(1), missing)) continue;
        server_.onExternal(path, [this, id](const testing::RecordedRequest& request) {
            auto page = request.method == "GET" || request.method == "HEAD" ? catalogue_.detailPage(id) : std::nullopt;
            return page ? testing::ShopServer::raw(std::move(*page), "text/html; charset=utf-8")
                        : testing::ShopServer::notFound();
        });
    }
    DemoStore& store = store_;
    route("version_three/cart_detail", [&store](const DemoStore::Form& form) { return store.cart(form); });
    route("version_three/cart_add", [&store](const DemoStore::Form& form) { return store.addToCart(form); });
    route("version_three/cart_update", [&store](const DemoStore::Form& form) { return store.updateCartCount(form); });
    route("version_three/select_update",
          [&store](const DemoStore::Form& form) { return store.updateCartSelection(form); });
    route("version_three/cart_delete", [&store](const DemoStore::Form& form) { return store.deleteCartItems(form); });
    // Share-to-save: the user's orders count as shared once the app reports a share.
    testing::ShopServer& shareServer = server_;
    route("version_three/share_order_deliver", [&store, &shareServer](const DemoStore::Form& form) {
        return store.orderShareStatus(form, shareServer.rootUrl() + "/share/order.html");
    });
    route("version_three/order_share", [&store](const DemoStore::Form& form) { return store.reportOrderShared(form); });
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
    // What the guest put into the cart goes with them when they sign in.
    DemoSignIn::install(server_, member, [&store](const std::string& guestToken) {
        store.moveCart(guestToken, DemoSignIn::kMemberToken);
    });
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
