#include "tools/shop-server/DemoShop.h"
#include "tools/shop-server/DemoPages.h"

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <vector>

#include <nlohmann/json.hpp>

#include "tools/shop-server/DemoAddressBook.h"
#include "tools/shop-server/DemoCart.h"
#include "tools/shop-server/DemoCheckout.h"
#include "tools/shop-server/DemoCourierPage.h"
#include "tools/shop-server/DemoGuests.h"
#include "tools/shop-server/DemoMembers.h"
#include "tools/shop-server/DemoMessages.h"
#include "tools/shop-server/DemoOrders.h"
#include "tools/shop-server/DemoPayments.h"
#include "tools/shop-server/DemoReply.h"
#include "tools/shop-server/DemoPrescriptions.h"
#include "tools/shop-server/DemoProfile.h"
#include "tools/shop-server/DemoReviews.h"
#include "tools/shop-server/DemoSignIn.h"
#include "tools/shop-server/DemoStore.h"
#include "tools/shop-server/DemoVouchers.h"
#include "tools/shop-server/DemoWallet.h"

namespace {
// An operation on the records of the shopper the owner check found.
using RecordOperation = std::function<DemoStore::Answer(const DemoShopper&, const DemoStore::Form&)>;

std::string dumped(const base::Json& data) {
    return data.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}
} // namespace

DemoShop::DemoShop(testing::ShopServer& server, DemoStore& store)
    : server_(server), store_(store), replies_(store, std::filesystem::path(server.options().fixtureRoot)),
      booking_(std::filesystem::path(server.options().fixtureRoot)),
      views_(std::filesystem::path(server.options().fixtureRoot), store.ownerCheck().member().id()),
      members_(std::make_shared<DemoMembers>(store.ownerCheck())),
      guests_(std::make_shared<DemoGuests>(store.ownerCheck(), std::filesystem::path(server.options().fixtureRoot))),
      wallet_(std::make_shared<DemoWallet>(server, members_, store.ownerCheck())) {}

testing::ShopServer::Reply DemoShop::answer(int code, const std::string& message, const std::string& dataJson,
                                            bool hasMore) const {
    base::Json whole = {{"code", code}, {"message", message}, {"has_more", hasMore}};
    std::string body = dumped(whole);
    // Splice the data in as text so the picture addresses can be completed in one pass.
    body.insert(body.size() - 1, ",\"data\":" + dataJson);
    const std::string placeholder = "{{base}}";
    const std::string root = server_.rootUrl();
    for (auto at = body.find(placeholder); at != std::string::npos; at = body.find(placeholder, at + root.size())) {
        body.replace(at, placeholder.size(), root);
    }
    return testing::ShopServer::raw(std::move(body), "application/json; charset=utf-8");
}

testing::ShopServer::Reply DemoShop::answer(const std::optional<base::Json>& data, bool hasMore) const {
    return data ? answer(1, "", dumped(*data), hasMore) : answer(0, "商品不存在", "null");
}

testing::ShopServer::Reply DemoShop::answer(const DemoProductReplies::Page& page) const {
    if (!page.refusal.empty()) return answer(DemoStore::kRefused, page.refusal, "null");
    return answer(page.data.is_null() ? std::nullopt : std::optional(page.data), page.hasMore);
}

std::string DemoShop::sharePage(const base::Json& goods) const {
    std::string lines;
    for (const auto& line : goods) {
        const std::string lens = line.value("lens_name", "");
        const std::string colour = line.value("color_name", "");
        lines += "<li><img src=\"" + demoHtmlEscaped(line.value("picture", "")) + "\" width=\"160\"><p>" +
                 demoHtmlEscaped(line.value("name", "") + (colour.empty() ? "" : " " + colour)) +
                 (lens.empty() ? "" : "<br>" + demoHtmlEscaped(lens)) + "</p></li>\n";
    }
    std::string page =
        demoHtmlPage("我在Kelvora配了新眼镜", "", "<h1>我在Kelvora配了新眼镜</h1>\n<ul>\n" + lines + "</ul>\n");
    const std::string placeholder = "{{base}}";
    const std::string root = server_.rootUrl();
    for (auto at = page.find(placeholder); at != std::string::npos; at = page.find(placeholder, at + root.size())) {
        page.replace(at, placeholder.size(), root);
    }
    return page;
}

testing::ShopServer::Reply DemoShop::productReply(
    const testing::RecordedRequest& request, const std::function<std::optional<base::Json>(std::int64_t)>& made) const {
    // Only ids of digits name a product.
    const auto productId = demoFormInteger(request.form, "product_id");
    return answer(productId ? made(*productId) : std::nullopt);
}

std::optional<std::string> DemoShop::pageText(std::string_view name) const {
    if (name == "booking_stores") return booking_.storesHtml(store_.now());
    if (name == "new_member_gift") {
        // " 20 元新人专享券"
        const std::string gift = DemoVouchers::giftText(store_.vouchers().newMemberVouchers());
        return gift.empty() ? gift : " " + gift;
    }
    // The traffic a member's first sign-in grants.
    if (name == "new_member_flow") return std::to_string(DemoWallet::kNewMemberFlow);
    // "<kind>:<product id>"
    const auto colon = name.find(':');
    const std::string_view kind = name.substr(0, colon == std::string_view::npos ? 0 : colon);
    const auto productId = colon == std::string_view::npos
                               ? std::nullopt
                               : demoFormInteger({{"id", std::string(name.substr(colon + 1))}}, "id");
    if (!productId) return std::nullopt;
    if (kind == "price") return replies_.shownPrice(*productId);
    if (kind == "picture") {
        // The shop's pages address their pictures from the server's root.
        const auto* product = store_.catalogue().product(*productId);
        if (!product) return std::nullopt;
        return "/images/" + DemoCatalogue::pictureName(product->id, product->colours.front().id);
    }
    return std::nullopt;
}

void DemoShop::install() {
    // Each route is registered once and answers its own method alone: the app's calls are signed POSTs, its pages
    // and pictures GETs.
    server_.setStrictRoutes(true);
    // The shop's web pages (banners, activities, product details, the lens guide), quoting the shop's records.
    DemoPages(server_, std::filesystem::path(server_.options().fixtureRoot) / "web",
              [this](std::string_view name) { return pageText(name); })
        .install();
    // Every route to a shopper's records goes through the owner check.
    DemoOwnerCheck& owners = store_.ownerCheck();
    auto record = [this, &owners](const std::string& path, RecordOperation operation,
                                  DemoOwnerCheck::Open open = DemoOwnerCheck::Open::ToShoppers) {
        owners.route(
            server_, path,
            [this, operation](const testing::RecordedRequest& request, const DemoShopper& shopper) {
                const DemoStore::Answer result = operation(shopper, request.form);
                return answer(result.code, result.message, dumped(result.data));
            },
            open);
    };
    // The product pages: detail (a view by the shopper the token names), the shopper's history, similar products,
    // lenses, buy-now price and share link.
    server_.on("product/detail_new", [this](const testing::RecordedRequest& request) {
        return productReply(request, [this, &request](std::int64_t id) {
            auto detail = replies_.detail(id);
            const auto shopper = store_.ownerCheck().shopperOf(request.form);
            if (detail && shopper) views_.viewed(*shopper, id);
            return detail;
        });
    });
    server_.on("product/product_history", [this](const testing::RecordedRequest& request) {
        return productReply(request, [this, &request](std::int64_t id) {
            const auto shopper = store_.ownerCheck().shopperOf(request.form);
            return replies_.history(id, shopper ? views_.of(*shopper) : std::vector<std::int64_t>());
        });
    });
    const std::pair<const char*, std::function<std::optional<base::Json>(std::int64_t)>> productCalls[] = {
        {"product/similar_list", [this](std::int64_t id) { return replies_.similar(id); }},
        {"glass_lenses/list_new", [this](std::int64_t id) { return replies_.lenses(id); }},
        {"version_three/discount_price", [this](std::int64_t id) { return replies_.buyNowPrice(id); }},
        {"share/create/product", [this](std::int64_t id) { return replies_.shareLink(id); }},
    };
    for (const auto& [path, made] : productCalls) {
        server_.on(path, [this, made = made](const testing::RecordedRequest& request) { return productReply(request, made); });
    }
    // The lists: the mall grid pages through the glasses, the home filter search lists all it finds.
    server_.on("version_three/product_mall_filter/list", [this](const testing::RecordedRequest& request) {
        return answer(replies_.mallList(request.form, true));
    });
    server_.on("filter/product_list", [this](const testing::RecordedRequest& request) {
        return answer(replies_.mallList(request.form, false));
    });
    server_.on("keyword/search_words_result", [this](const testing::RecordedRequest& request) {
        return answer(replies_.searchResults(request.form));
    });
    server_.on("version_three/function_detail",
               [this](const testing::RecordedRequest& request) { return answer(replies_.functionPage(request.form)); });
    server_.on("version_three/home", [this](const testing::RecordedRequest&) { return answer(replies_.homeFeed()); });
    server_.on("version_three/theme_products", [this](const testing::RecordedRequest& request) {
        const auto stories = replies_.themeStories(request.form);
        return stories ? answer(stories) : answer(DemoStore::kRefused, "主题不存在", "null");
    });
    server_.on("home/list", [this](const testing::RecordedRequest&) { return answer(replies_.olderHomeBanners()); });
    server_.on("version_three/spike/list",
               [this](const testing::RecordedRequest&) { return answer(replies_.flashSales()); });
    server_.on("version_three/new_user",
               [this](const testing::RecordedRequest&) { return answer(replies_.newUserOffers()); });
    server_.on("version_three/merchandise/list",
               [this](const testing::RecordedRequest&) { return answer(replies_.accessories()); });
    server_.on("home/product_price_list",
               [this](const testing::RecordedRequest& request) { return answer(replies_.priceTierList(request.form)); });
    // A product's reviews: those written in the run (when DemoReviews is installed), then the shop's.
    server_.on("comment/list", [this](const testing::RecordedRequest& request) {
        return productReply(request, [this](std::int64_t id) -> std::optional<base::Json> {
            base::Json reviews =
                DemoReviews::productReviews(std::filesystem::path(server_.options().fixtureRoot), store_, id);
            return reviews.is_object() ? std::optional(std::move(reviews)) : std::nullopt;
        });
    });
    // The message centre, made from the shop's records.
    messages_ = std::make_shared<DemoMessages>(server_, store_, std::filesystem::path(server_.options().fixtureRoot));
    messages_->install();
    // The catalogue's records are the shop's own, not a reply.
    server_.on("catalogue/products", [](const testing::RecordedRequest&) { return testing::ShopServer::notFound(); });
    // The detail pages of the products whose page is made from the catalogue.
    const std::filesystem::path pages = std::filesystem::path(server_.options().fixtureRoot) / "web";
    for (const auto& product : store_.catalogue().products()) {
        const std::int64_t id = product.id;
        const std::string path = DemoCatalogue::detailPagePath(id);
        std::error_code missing;
        if (std::filesystem::exists(pages / path.substr(1), missing)) continue;
        server_.onExternal(path, [this, id](const testing::RecordedRequest&) {
            auto page = store_.catalogue().detailPage(id);
            return page ? testing::ShopServer::raw(std::move(*page), "text/html; charset=utf-8")
                        : testing::ShopServer::notFound();
        });
    }
    using Form = DemoStore::Form;
    constexpr auto kMembers = DemoOwnerCheck::Open::ToMembers;
    DemoCart& cart = store_.cart();
    record("version_three/cart_detail", [&cart](const DemoShopper& who, const Form&) { return cart.detail(who); });
    record("version_three/cart_add", [&cart](const DemoShopper& who, const Form& form) { return cart.add(who, form); });
    record("version_three/cart_update",
           [&cart](const DemoShopper& who, const Form& form) { return cart.updateCount(who, form); });
    record("version_three/select_update",
           [&cart](const DemoShopper& who, const Form& form) { return cart.updateSelection(who, form); });
    record("version_three/cart_delete",
           [&cart](const DemoShopper& who, const Form& form) { return cart.remove(who, form); });
    // Share-to-save: the checkout counts as shared once the app reports a share, and its order takes it.
    DemoCheckout& checkout = store_.checkout();
    testing::ShopServer& server = server_;
    // Its link opens the page an order's share opens, showing the checkout's goods.
    record("version_three/share_order_deliver", [&checkout, &server](const DemoShopper& who, const Form& form) {
        return checkout.shareStatus(who, form, server.baseUrl() + "/" + DemoOrders::kSharePagePath);
    }, kMembers);
    record("version_three/order_share",
           [&checkout](const DemoShopper& who, const Form&) { return checkout.reportShared(who); }, kMembers);
    // A guest has no vouchers: taking one, by a code or from the coupon centre, needs a member.
    DemoVouchers& vouchers = store_.vouchers();
    record("promotion_code/listPromotion",
           [&vouchers](const DemoShopper& who, const Form&) { return vouchers.list(who); });
    record("promotion_code/listPromotion_merchant",
           [&vouchers](const DemoShopper& who, const Form& form) { return vouchers.usable(who, form); });
    record(
        "promotion_code/exchange",
        [&vouchers](const DemoShopper& who, const Form& form) { return vouchers.redeem(who, form); }, kMembers);
    record(
        "version_three/coupon/receive",
        [&vouchers](const DemoShopper& who, const Form& form) { return vouchers.receiveCoupon(who, form); }, kMembers);
    // The coupons the shop gives away are everybody's to see.
    server_.on("version_three/coupon/list", [this, &vouchers](const testing::RecordedRequest&) {
        const DemoStore::Answer result = vouchers.coupons();
        return answer(result.code, result.message, dumped(result.data));
    });
    // Addresses, orders, payments and share-to-save are a signed-in shopper's, as a real shop's are: a guest is asked
    // to sign in.
    DemoAddressBook& addresses = store_.addressBook();
    record("address/list", [&addresses](const DemoShopper& who, const Form&) { return addresses.list(who); }, kMembers);
    record("address/save",
           [&addresses](const DemoShopper& who, const Form& form) { return addresses.save(who, form); }, kMembers);
    record("address/delete",
           [&addresses](const DemoShopper& who, const Form& form) { return addresses.remove(who, form); }, kMembers);
    DemoOrders& orders = store_.orders();
    record("order/list", [&orders](const DemoShopper& who, const Form&) { return orders.list(who); }, kMembers);
    record("order/detail",
           [&orders](const DemoShopper& who, const Form& form) { return orders.detail(who, form); }, kMembers);
    record("order/order_cancel",
           [&orders](const DemoShopper& who, const Form& form) { return orders.cancel(who, form); }, kMembers);
    record("order/unpay_list", [&orders](const DemoShopper& who, const Form&) { return orders.unpaid(who); }, kMembers);
    record("order/no_receipt_list",
           [&orders](const DemoShopper& who, const Form&) { return orders.awaitingReceipt(who); }, kMembers);
    record("logistic/logistic_list",
           [&orders](const DemoShopper& who, const Form& form) { return orders.parcel(who, form); }, kMembers);
    // The courier's tracking page the order list's 查看物流 opens.
    DemoCourierPage::install(server_, orders);
    record("order/order_count",
           [&orders](const DemoShopper& who, const Form&) { return orders.counts(who); }, kMembers);
    // An order shared with friends: its link, and the page the link opens (a checkout's share link too), which shows
    // its goods and nothing of its shopper.
    record("order/share_order",
           [&orders](const DemoShopper& who, const Form& form) { return orders.shareLink(who, form); }, kMembers);
    server_.on(DemoOrders::kSharePagePath, [this, &orders, &checkout](const testing::RecordedRequest& request) {
        const auto code = request.query.find("code");
        auto goods = code != request.query.end() ? orders.sharedGoods(code->second) : std::nullopt;
        if (!goods && code != request.query.end()) goods = checkout.sharedGoods(code->second);
        if (!goods) return testing::ShopServer::notFound();
        return testing::ShopServer::raw(sharePage(*goods), "text/html; charset=utf-8");
    }, testing::ShopServer::Method::Get);
    record(
        "order/create",
        [&checkout](const DemoShopper& who, const Form& form) { return checkout.createFromCart(who, form); }, kMembers);
    record("order/create_new",
           [&checkout](const DemoShopper& who, const Form& form) { return checkout.createNow(who, form); }, kMembers);
    // The API base ends in "/api" and the app appends "/api/payment/pay": the doubled path is the contract.
    DemoPayments& payments = store_.payments();
    record("api/payment/pay", [&payments, &server](const DemoShopper& who, const Form& form) {
        return payments.pay(who, form, server.rootUrl());
    }, kMembers);

    // What the app's guest put into the cart goes with it when the app signs in; a new member gets the new member's
    // vouchers.
    DemoSignIn::install(server_, *members_, *guests_, owners,
                        [&cart, &vouchers, &owners](const std::string& previousToken, bool isNew,
                                                    const std::string& memberToken) {
                            const auto member = owners.shopperOfToken(memberToken);
                            if (!member) return;
                            if (isNew) vouchers.giveNewMemberVouchers(*member);
                            const auto guest = owners.shopperOfToken(previousToken);
                            if (guest && !guest->isMember()) cart.moveCart(*guest, *member);
                        });
    profile_ = std::make_shared<DemoProfile>(server_, store_, members_);
    profile_->install();
    // The member's prescriptions, to which the cart's and the orders' lines are made; their photos are the member's.
    auto prescriptions = std::make_shared<DemoPrescriptions>(
        server_, std::filesystem::path(server_.options().fixtureRoot), store_.ownerCheck(),
        [profile = profile_](std::int64_t user, const std::string& url) { return profile->ownsPicture(user, url); });
    prescriptions->install();
    store_.setPrescriptions([prescriptions](std::int64_t user, std::int64_t optometryId) {
        return prescriptions->nameOf(user, optometryId);
    });
    // A review shows its writer's name, their avatar when it is a picture the shop keeps for them, and of its photos
    // those the shop keeps for the writer.
    store_.setShoppers(
        [members = members_, profile = profile_, &server](std::int64_t user) {
            const auto record = members->current(user);
            const auto path = DemoProfile::uploadPath(record ? record->value("headimgurl", "") : "", server.rootUrl());
            const bool kept = path && profile->holds(user, *path);
            return DemoStore::Face{members->shownName(user).value_or(""), kept ? "{{base}}" + *path : std::string()};
        },
        [profile = profile_](std::int64_t user, const std::string& path) { return profile->holds(user, path); });
    // The wallet's 晒单分享 task shares the shopper's latest paid order as the order screens do.
    wallet_->setLatestOrderShare([&orders, &server](const DemoShopper& who) -> std::optional<std::string> {
        const auto page = orders.latestSharePage(who);
        return page ? std::optional(server.baseUrl() + *page) : std::nullopt;
    });
    wallet_->install();

    server_.onExternal(kAlipayNotifyPath, [&payments](const testing::RecordedRequest& request) {
        // Alipay stops repeating a notification once it reads "success".
        return payments.settleAlipay(request.form)
                   ? testing::ShopServer::raw("success", "text/plain; charset=utf-8")
                   : testing::ShopServer::raw("fail", "text/plain; charset=utf-8", 400);
    }, testing::ShopServer::Method::Post);
    server_.onExternal(kWeChatNotifyPath, [&payments](const testing::RecordedRequest& request) {
        const bool settled = payments.settleWeChat(request.form);
        return testing::ShopServer::raw(
            std::string("<xml><return_code>") + (settled ? "SUCCESS" : "FAIL") + "</return_code></xml>",
            "text/xml; charset=utf-8", settled ? 200 : 400);
    }, testing::ShopServer::Method::Post);
}
