// The demo shop's seeds agree with its records: the message centre says what the records say (the new member's
// vouchers, the shipped order, its carrier and waybill), every order number tells the moment its order was placed,
// every after-sales application and review is of an order the member has, and every seeded moment is as old at the
// shop's start, whenever that is, as when its seed was recorded.

#include "DemoShopFixture.h"

#include <atomic>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <regex>
#include <set>
#include <sstream>

#include "tools/shop-server/DemoAfterSales.h"
#include "tools/shop-server/DemoPhotoUploads.h"
#include "tools/shop-server/DemoReply.h"
#include "tools/shop-server/DemoReviews.h"
#include "tools/shop-server/DemoSignIn.h"

namespace {

using base::Json;
using Fields = std::map<std::string, std::string>;

const std::string kMember = DemoSignIn::kMemberToken;
constexpr std::int64_t kDay = 24LL * 3600 * 1000;
// The seeds were recorded months apart at most: nothing seeded is older than this at the shop's start.
constexpr std::int64_t kOldestSeed = 183 * kDay;

// The shop opened on its own clock, years after its seeds were recorded, with its reviews and after-sales service.
class DemoSeedsTest : public demoshop::DemoShopWithServicesFixture {
protected:
    void SetUp() override {
        store.setClock([this] { return clock.load(); });
        DemoShopWithServicesFixture::SetUp();
    }

    static Json seedFile(const std::string& relative) { return demoshop::readFixture(relative); }
    // A moment as a reply gives it: milliseconds as a number or digits, or a local "yyyy-MM-dd HH:mm[:ss]" or
    // "yyyy-MM-dd"; -1 for anything else.
    static std::int64_t momentOf(const Json& value) {
        if (value.is_number_integer()) return value.get<std::int64_t>();
        if (!value.is_string()) return -1;
        const std::string text = value.get<std::string>();
        if (const std::int64_t digits = demoJsonInteger(value); digits > 0) return digits;
        return demoLocalMoment(text.size() == 16 ? text + ":00" : text).value_or(-1);
    }
    void expectRecent(const Json& value, const std::string& what) {
        const std::int64_t moment = momentOf(value);
        EXPECT_LE(moment, clock.load()) << what << " " << value.dump() << " lies ahead of the shop's clock";
        EXPECT_GE(moment, clock.load() - kOldestSeed) << what << " " << value.dump() << " is older than its seed";
    }
    // The member's orders by number.
    std::map<std::string, Json> memberOrders() {
        std::map<std::string, Json> orders;
        for (const auto& order : dataOf("order/list", {{"access_token", kMember}})) orders[order["order_no"]] = order;
        return orders;
    }

    std::atomic<std::int64_t> clock{*demoLocalMoment("2031-03-15 10:30:00")};};

// Each shopper's message centre: the welcome promises the vouchers a new member gets, as the new-user page does; each
// order of theirs on its way has a notice that names it, its carrier and its waybill, is about that order (type 1
// with its id, as an order notice push) and is dated when its parcel was collected; nothing lies ahead of the shop's
// clock or is older than its seed; every message is the shopper's own.
TEST_F(DemoSeedsTest, TheMessagesSayWhatTheShopsRecordsSay) {
    std::string gift;
    const Json seededVouchers = seedFile("promotion_code/listPromotion.json");
    for (const auto& voucher : seededVouchers["data"]) {
        if (voucher.value("new_member", false)) {
            gift += (gift.empty() ? "" : "、") + voucher.value("amount", "") + " 元" + voucher.value("promotion_name", "");
        }
    }
    ASSERT_EQ(gift, "20 元新人专享券");
    EXPECT_NE(client->Get("/pages/new-user.html")->body.find("注册即领 " + gift), std::string::npos);
    const std::string welcome = "新用户专享：注册即领 " + gift + "，下单时在“代金券”中选用。";

    struct Shopper {
        std::string token;
        std::size_t notices; // the shopper's orders awaiting receipt
    };
    for (const Shopper& shopper : {Shopper{shopperToken(), 0}, Shopper{kMember, 1}}) {
        SCOPED_TRACE(shopper.token);
        const std::int64_t userId = dataOf("user/detail", {{"access_token", shopper.token}}).value("user_id", 0LL);
        const Json messages = dataOf("message/list", {{"access_token", shopper.token}, {"page_size", "1000"}, {"last_id", "1"}});
        ASSERT_TRUE(messages.is_array());
        std::size_t welcomes = 0;
        std::set<std::int64_t> noticed;
        for (std::size_t i = 0; i < messages.size(); ++i) {
            const Json& message = messages[i];
            SCOPED_TRACE(message.dump());
            EXPECT_EQ(message.value("to_user_id", 0LL), userId);
            expectRecent(message["create_time"], "the message");
            if (i > 0) {
                EXPECT_GE(momentOf(messages[i - 1]["create_time"]), momentOf(message["create_time"])) << "newest first";
            }
            if (message.value("type", -1) == 0) {
                ++welcomes;
                EXPECT_EQ(message.value("content", ""), welcome);
                continue;
            }
            ASSERT_EQ(message.value("type", -1), 1) << "an order notice";
            const std::int64_t orderId = message.value("object_id", 0LL);
            noticed.insert(orderId);
            Json order;
            for (const auto& own : dataOf("order/list", {{"access_token", shopper.token}})) {
                if (own.value("order_id", 0LL) == orderId) order = own;
            }
            ASSERT_TRUE(order.is_object()) << "about an order the shopper has";
            EXPECT_EQ(order.value("status", -1), DemoStore::kAwaitingReceipt);
            const Json parcel = dataOf("logistic/logistic_list", {{"access_token", shopper.token}, {"order_no", order["order_no"]}});
            EXPECT_EQ(message.value("content", ""), "您的订单 " + order.value("order_no", "") + " 已由" +
                                                        parcel.value("company", "") + "发出，运单号 " +
                                                        order.value("nu", "") + "。");
            EXPECT_FALSE(parcel.value("company", "").empty()) << "a carrier the shop knows";
            EXPECT_EQ(message.value("create_time", ""), parcel["infos"].back().value("time", "").substr(0, 16))
                << "dated when the parcel was collected";
        }
        EXPECT_EQ(welcomes, 1u);
        EXPECT_EQ(noticed.size(), shopper.notices);
        std::size_t onTheirWay = 0;
        for (const auto& order : dataOf("order/list", {{"access_token", shopper.token}})) {
            onTheirWay += order.value("status", -1) == DemoStore::kAwaitingReceipt ? 1 : 0;
        }
        EXPECT_EQ(noticed.size(), onTheirWay) << "a notice for each order on its way";
    }
}

// Every order number is "KV", the 13 digits of the moment its order was placed and a 4-digit serial in the order the
// shop placed them: the seeded orders (placed before the shop opened, months at most) as those placed in the run.
TEST_F(DemoSeedsTest, EveryOrderNumberTellsTheMomentItsOrderWasPlaced) {
    const Json placed = dataOf("order/create_new", {{"access_token", kMember}, {"product_id", "10003"},
                                                    {"color_id", "100031"}, {"size", "M"}, {"count", "1"},
                                                    {"address_id", "801"}});
    const std::regex number(R"(KV(\d{13})(\d{4}))");
    std::map<std::int64_t, std::int64_t> serialAt;
    for (const auto& [orderNo, order] : memberOrders()) {
        SCOPED_TRACE(orderNo);
        std::smatch parts;
        ASSERT_TRUE(std::regex_match(orderNo, parts, number));
        EXPECT_EQ(std::stoll(parts[1].str()), momentOf(order["create_time"]));
        expectRecent(order["create_time"], "placed");
        EXPECT_TRUE(serialAt.emplace(momentOf(order["create_time"]), std::stoll(parts[2].str())).second);
    }
    ASSERT_EQ(serialAt.size(), 10u) << "nine seeded, one placed now";
    std::int64_t serial = 0;
    for (const auto& [moment, itsSerial] : serialAt) {
        EXPECT_EQ(itsSerial, ++serial) << "in the order they were placed";
    }
    EXPECT_EQ(placed.value("order_no", ""), DemoStore::orderNumber(clock.load(), 10));
}

// A seeded order is made of the shop's records: each line costs what its product's page charges without a flash
// sale and its lens what the lens list asks, and the order costs its lines and its goods' delivery fee.
TEST_F(DemoSeedsTest, ASeededOrderCostsWhatTheRecordsAsk) {
    std::map<std::string, std::int64_t> lensPrices;
    for (const auto& lens : dataOf("glass_lenses/list_new", {{"product_id", "10001"}})) {
        lensPrices[lens.value("name", "")] = *demoJsonFen(lens["price"]);
    }
    for (const auto& [orderNo, order] : memberOrders()) {
        SCOPED_TRACE(orderNo);
        std::int64_t goods = 0;
        std::int64_t delivery = 0;
        for (const auto& line : order["items"]) {
            const auto* product = store.catalogue().product(line.value("product_id", 0LL));
            ASSERT_TRUE(product);
            const std::int64_t price = product->offer ? product->offer->priceFen : product->priceFen;
            EXPECT_EQ(demoJsonFen(line["price"]), price) << product->name;
            const std::string lens = line.value("glass_lens_name", "");
            const std::int64_t lensPrice = lens.empty() ? 0 : lensPrices.at(lens);
            EXPECT_EQ(demoJsonFen(line["glass_lens_price"]), lensPrice) << lens;
            goods += (price + lensPrice) * line.value("count", 0LL);
            delivery = std::max(delivery, product->deliveryFeeFen);
        }
        EXPECT_EQ(demoJsonFen(order["total_delivery_fee"]), delivery);
        EXPECT_EQ(demoJsonFen(order["total_price"]), goods + delivery);
    }
}

// Every after-sales application and every reviewed item is of a received order the member has: its number, product
// and pictures are that order line's, it came after the order, its service number tells the day it was filed, and its
// steps run in order up to the shop's clock.
TEST_F(DemoSeedsTest, EveryApplicationAndReviewIsOfAnOrderTheMemberHas) {
    const auto orders = memberOrders();
    auto lineOf = [&orders](const Json& entry) -> std::pair<Json, Json> {
        const auto order = orders.find(entry.value("order_no", ""));
        if (order == orders.end()) return {};
        for (const auto& line : order->second["items"]) {
            if (line["order_item_id"] == entry["order_item_id"]) return {order->second, line};
        }
        return {};
    };
    const Json applications = dataOf("afterSales/list", {{"access_token", kMember}});
    ASSERT_EQ(applications.size(), 3u);
    std::set<std::int64_t> lines;
    for (const auto& application : applications) {
        SCOPED_TRACE(application.dump());
        const auto [order, line] = lineOf(application);
        ASSERT_TRUE(line.is_object()) << "a line of the member's orders";
        EXPECT_TRUE(lines.insert(line.value("order_item_id", 0LL)).second) << "one application per line";
        EXPECT_EQ(order.value("status", -1), DemoStore::kReceived);
        EXPECT_EQ(application.value("product_name", ""), line.value("product_name", ""));
        EXPECT_EQ(application.value("product_image", ""), server->rootUrl() + "/images/" +
                                                              DemoCatalogue::pictureName(line["product_id"].get<std::int64_t>(), line["color_id"].get<std::int64_t>()));
        EXPECT_EQ(application.value("glass_lens_image", ""), line.value("lens_thumb_url", ""));
        const std::int64_t filed = momentOf(application["request_time"]);
        EXPECT_GT(filed, momentOf(order["create_time"]));
        expectRecent(application["request_time"], "filed");
        EXPECT_EQ(application.value("service_no", "").substr(0, 10), "SH" + demoLocalTime(filed, "%Y%m%d"));
        const Json steps = dataOf("afterSales/after_sales_detail", {{"access_token", kMember}, {"service_no", application["service_no"]}});
        ASSERT_FALSE(steps.empty());
        EXPECT_EQ(momentOf(steps[0]["time"]), filed);
        for (std::size_t i = 1; i < steps.size(); ++i) {
            EXPECT_GT(momentOf(steps[i]["time"]), momentOf(steps[i - 1]["time"]));
        }
        expectRecent(steps.back()["time"], "the latest step");
    }

    std::size_t reviewed = 0;
    const Json centre = dataOf("order/uncommented_list", {{"access_token", kMember}});
    for (const auto& item : centre["order_item_list"]) {
        SCOPED_TRACE(item.dump());
        const auto [order, line] = lineOf(item);
        ASSERT_TRUE(line.is_object()) << "a line of the member's orders";
        EXPECT_EQ(item.value("product_name", ""), line.value("product_name", ""));
        EXPECT_EQ(item.value("is_commented", -1), line.value("comment_status", -2));
        if (item.value("is_commented", 0) != 1) continue;
        ++reviewed;
        const Json itsReviews = dataOf("comment/order_comment_list", {{"access_token", kMember},
                                                                      {"product_id", std::to_string(line.value("product_id", 0LL))},
                                                                      {"order_no", order["order_no"]}})["comment_list"];
        ASSERT_EQ(itsReviews.size(), 1u) << "a reviewed line has its review";
        EXPECT_EQ(itsReviews[0].value("product_image", ""), line.value("thumbnail", ""));
        EXPECT_GT(momentOf(itsReviews[0]["comment_createtime"]), momentOf(order["create_time"]));
        expectRecent(itsReviews[0]["comment_createtime"], "reviewed");
    }
    EXPECT_EQ(reviewed, 2u);
}

// Every other seeded moment the app shows is as old at the shop's start as when its seed was recorded: the shares,
// a product's reviews, the themes' stories, the coupons; and the vouchers' last days keep their distance too, so a
// voucher still to use ends ahead of the clock and an expired one behind it.
TEST_F(DemoSeedsTest, EverySeededMomentIsAsOldAtTheShopsStartAsWhenRecorded) {
    struct Moments {
        const char* what;
        std::function<Json()> values; // the moments the reply shows
    };
    auto collect = [](const Json& list, const char* key) {
        Json moments = Json::array();
        for (const auto& entry : list) moments.push_back(entry[key]);
        return moments;
    };
    const Moments cases[] = {
        {"shares", [&] { return collect(dataOf("share/list", {{"access_token", kMember}}), "create_time"); }},
        {"a product's reviews",
         [&] { return collect(dataOf("comment/list", {{"product_id", "10001"}})["comment_list"], "comment_createtime"); }},
        {"the themes' stories",
         [&] {
             Json all = Json::array();
             for (const char* theme : {"301", "302", "303"}) {
                 for (const auto& moment : collect(dataOf("version_three/theme_products", {{"theme_id", theme}})["theme_products"],
                                                   "theme_createtime")) {
                     all.push_back(moment);
                 }
             }
             return all;
         }},
        {"the coupons", [&] { return collect(dataOf("version_three/coupon/list"), "start_time"); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const Json moments = c.values();
        ASSERT_FALSE(moments.empty());
        for (const auto& moment : moments) expectRecent(moment, c.what);
    }

    const Json vouchers = dataOf("promotion_code/listPromotion", {{"access_token", kMember}});
    ASSERT_FALSE(vouchers.empty());
    for (const auto& voucher : vouchers) {
        SCOPED_TRACE(voucher.dump());
        const std::int64_t ends = momentOf(voucher["end_time"]);
        const int status = voucher.value("status", -1);
        if (status == DemoStore::kVoucherActive || status == DemoStore::kVoucherActiveToo) {
            EXPECT_GT(ends, clock.load());
        }
        if (status == DemoStore::kVoucherInvalid) {
            EXPECT_LT(ends, clock.load()) << "expired";
        }
        EXPECT_LT(ends, clock.load() + 3 * 365 * kDay);
    }
}

// A frame's description names a lens the shop sells and its page opens with that lens; an offer's words that name a
// lens name its product's own.
TEST_F(DemoSeedsTest, AFramesLensIsOneTheShopSellsAndItsPageOpensWithIt) {
    std::set<std::string> sold;
    for (const auto& lens : dataOf("glass_lenses/list_new", {{"product_id", "10001"}})) sold.insert(lens.value("name", ""));
    ASSERT_FALSE(sold.empty());
    std::size_t frames = 0;
    for (const auto& product : store.catalogue().products()) {
        if (!product.takesLenses) continue;
        SCOPED_TRACE(product.name);
        ++frames;
        const std::string lens = product.text("glass_lenss");
        EXPECT_EQ(sold.count(lens), 1u) << lens;
        const Json detail = dataOf("product/detail_new", {{"product_id", std::to_string(product.id)}});
        EXPECT_EQ(detail.value("default_lens_name", ""), lens);
    }
    EXPECT_GT(frames, 20u);
    // "…可配1.56非球面镜片": from a lens's index to the word 镜片.
    const Json offers = dataOf("version_three/new_user", {{"activity_id", "4"}})["products"];
    ASSERT_FALSE(offers.empty());
    for (const auto& offer : offers) {
        const std::string words = offer.value("product_desc", "");
        SCOPED_TRACE(words);
        const auto* product = store.catalogue().product(offer.value("product_id", 0LL));
        ASSERT_TRUE(product);
        for (auto at = words.find("1."); at != std::string::npos; at = words.find("1.", at + 1)) {
            const auto end = words.find("镜片", at);
            ASSERT_NE(end, std::string::npos);
            EXPECT_EQ(words.substr(at, end + std::string("镜片").size() - at), product->text("glass_lenss"));
        }
    }
}

// The older Home's carousel shows the Home feed's banners, each opening the same page of the shop under that page's
// own title.
TEST_F(DemoSeedsTest, TheOlderHomesBannersOpenTheHomeFeedsPagesUnderTheirTitles) {
    const Json feed = dataOf("version_three/home")["banner"];
    const Json older = dataOf("home/list")["banner"];
    ASSERT_FALSE(feed.empty());
    ASSERT_EQ(older.size(), feed.size());
    for (std::size_t i = 0; i < feed.size(); ++i) {
        SCOPED_TRACE(older[i].dump());
        EXPECT_EQ(older[i].value("image_url", ""), feed[i].value("image_url", ""));
        EXPECT_EQ(older[i].value("type", 0), 1) << "a banner that opens its page";
        const std::string link = older[i].value("link_url", "");
        EXPECT_EQ(link, feed[i].value("link_url", ""));
        ASSERT_TRUE(link.starts_with(server->rootUrl())) << link;
        const auto page = client->Get(link.substr(server->rootUrl().size()));
        ASSERT_TRUE(page && page->status == 200);
        EXPECT_NE(page->body.find("<title>" + older[i].value("link_name", "") + "</title>"), std::string::npos);
        EXPECT_FALSE(older[i].value("link_name", "").empty());
    }
}

// A coupon's words quote its own figures: the amount after 减 is what it takes off, and an order of the amount after 满
// is the least that can use it once taken.
TEST_F(DemoSeedsTest, ACouponsWordsQuoteItsOwnAmountAndThreshold) {
    // The figure after `word` in `text` ("满299减50": 满 → 299), if any.
    auto figureAfter = [](const std::string& text, const std::string& word) -> std::optional<std::int64_t> {
        const auto at = text.find(word);
        if (at == std::string::npos) return std::nullopt;
        const auto start = at + word.size();
        const auto end = text.find_first_not_of("0123456789.", start);
        return demoAmountFen(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
    };
    std::size_t thresholds = 0;
    std::size_t amounts = 0;
    for (const auto& coupon : dataOf("version_three/coupon/list")) {
        const std::string words = coupon.value("title", "") + " " + coupon.value("desc", "");
        SCOPED_TRACE(words);
        EXPECT_EQ(words.find("{{"), std::string::npos);
        // Every 减 is followed by the amount the coupon takes off.
        if (words.find("减") != std::string::npos) {
            ++amounts;
            EXPECT_EQ(figureAfter(words, "减"), demoJsonFen(coupon["price"]));
        }
        const auto least = figureAfter(words, "满");
        if (!least) continue;
        ++thresholds;
        const std::string id = std::to_string(coupon.value("coupon_id", 0LL));
        dataOf("version_three/coupon/receive", {{"access_token", kMember}, {"coupon_id", id}});
        auto usableFor = [&](std::int64_t fen) {
            for (const auto& voucher : dataOf("promotion_code/listPromotion_merchant",
                                              {{"access_token", kMember}, {"merchant_id", "9"},
                                               {"order_price", demoPriceText(fen)}})) {
                if (voucher.value("promotion_code", "") == "KVC" + id) return true;
            }
            return false;
        };
        EXPECT_TRUE(usableFor(*least));
        EXPECT_FALSE(usableFor(*least - 1));
    }
    EXPECT_GE(thresholds, 1u);
    EXPECT_GE(amounts, 1u) << "a coupon's words quote its amount";
}

// A share shows what its words say: a four-way vote (type 4, "四副镜框选哪副") four different frames, a share of one
// product that product's own picture.
TEST_F(DemoSeedsTest, AShareShowsWhatItsWordsSay) {
    const Json shares = dataOf("share/list", {{"access_token", kMember}, {"page_size", "50"}});
    ASSERT_FALSE(shares.empty());
    for (const auto& share : shares) {
        SCOPED_TRACE(share.dump());
        const Json items = share.value("items", Json::array());
        if (share.value("type", 0) == 4) {
            std::set<std::int64_t> frames;
            for (const auto& item : items) {
                const auto* product = store.catalogue().product(item.value("product_id", 0LL));
                ASSERT_TRUE(product);
                EXPECT_TRUE(product->takesLenses) << product->name << " is no frame";
                frames.insert(product->id);
            }
            EXPECT_EQ(frames.size(), 4u);
        } else if (items.size() == 1) {
            const std::string picture = share.value("image", "");
            const std::string own = server->rootUrl() + "/images/product-" + std::to_string(items[0].value("product_id", 0LL)) + "-";
            EXPECT_TRUE(picture.starts_with(own)) << picture;
        }
    }
}

} // namespace
