#include "DemoShopFixture.h"

#include <set>

#include "app/api/records/KVRAdPage.h"
#include "app/api/records/KVRCart3Info.h"
#include "app/api/records/KVRCart3ItemInfo.h"
#include "app/api/records/KVRMineOrderBadgeInfo.h"
#include "app/api/records/KVRUser.h"
#include "platform/base/Bitmap.h"
#include "platform/testing/RequestSignature.h"
#include "platform/testing/ShopServer.h"
#include "tools/shop-server/DemoGuests.h"
#include "tools/shop-server/DemoWallet.h"
#include "tools/shop-server/StaticFolder.h"
#include "KelvoraSourceDir.h"

namespace {

namespace fs = std::filesystem;
using base::Json;
using demoshop::kDemoFolder;
using testing::RecordedRequest;
using testing::ShopServer;

// What the app asks for at start-up, on its four tabs and on its order and address screens.
const char* const kDemoPaths[] = {
    "user/detail",          "RadoduDeverade/user/access_token", "version_three/ad",
    "device/register",      "version_three/home",               "version_three/product_mall_filter/list",
    "version_three/cart_detail", "order/order_count",           "order/list",
    "order/unpay_list",     "order/no_receipt_list",            "address/list",
    "keyword/search_words", "keyword/search_words_result",      "filter/product_list",
};

using DemoShopTest = demoshop::DemoShopFixture;

void collectPictureUrls(const Json& value, std::vector<std::string>& urls) {
    if (value.is_object() || value.is_array()) {
        for (const auto& child : value) collectPictureUrls(child, urls);
    } else if (value.is_string() && value.get<std::string>().ends_with(".png")) {
        urls.push_back(value.get<std::string>());
    }
}

TEST_F(DemoShopTest, EveryDemoReplyIsASignedSuccessWhosePicturesTheServerServes) {
    std::vector<std::string> urls;
    for (const char* path : kDemoPaths) {
        const Json reply = postSigned(path);
        ASSERT_TRUE(reply.is_object()) << path;
        EXPECT_EQ(reply.value("code", 0), 1) << path;
        EXPECT_TRUE(reply.contains("data")) << path;
        EXPECT_EQ(reply.dump().find("{{base}}"), std::string::npos) << path;
        collectPictureUrls(reply["data"], urls);
    }
    EXPECT_EQ(server->badSignatureCount(), 0u);
    ASSERT_GE(urls.size(), 20u);

    const std::string prefix = server->rootUrl() + "/images/";
    for (const auto& url : urls) {
        ASSERT_TRUE(url.starts_with(prefix)) << url;
        auto picture = client->Get(url.substr(server->rootUrl().size()));
        ASSERT_TRUE(picture) << url;
        EXPECT_EQ(picture->status, 200) << url;
        EXPECT_EQ(picture->get_header_value("Content-Type"), "image/png") << url;
        EXPECT_TRUE(base::Bitmap::decode(picture->body)) << url;
    }

    // Signature checks stay on for the demo shop.
    auto unsigned_ = client->Post("/api/user/detail", httplib::Params{{"access_token", "0"}});
    ASSERT_TRUE(unsigned_);
    EXPECT_EQ(Json::parse(unsigned_->body, nullptr, false).value("code", 0), 1003);
}

// Each route answers its own method alone: the app's calls are signed POSTs, so a GET of one (which carries no
// signature) is refused with 405 before it does anything (no guest made, no record read); the picture code, the
// shop's pages and pictures are GETs, and a POST to one is refused the same way; the payment services' notices are
// POSTs.
TEST_F(DemoShopTest, EachRouteAnswersOnlyItsOwnMethod) {
    shop->wallet().setCaptchaCodes({"1357"});
    ASSERT_EQ(client->Get("/api/app/getVerifyCode")->status, 200);
    const auto signedPost = [this](const std::string& path) {
        std::map<std::string, std::string> fields = {{"device_id", "demo"}, {"platform_name", "ios"}};
        fields["secret_kvr"] = *testing::RequestSignature::sign(fields, KELVORA_SIGNING_KEY_VALUE);
        return client->Post(path, httplib::Params(fields.begin(), fields.end()));
    };
    struct Case {
        const char* method;
        const char* path;
        const char* allowed; // nullptr: the method is the route's
    };
    const Case cases[] = {
        {"GET", "/api/user/detail", "POST"},
        {"GET", "/api/user/detail?access_token=0", "POST"},
        {"GET", "/api/version_three/my_wallet?access_token=demo-member-token", "POST"},
        {"GET", "/api/address/list?access_token=demo-member-token", "POST"},
        {"GET", "/api/device/register", "POST"},
        {"GET", "/api/flow/extract?access_token=demo-member-token&phone_nu=13800138000&phone_nu_type=1&extract_amount=1"
                "&code_verificate=1357",
         "POST"},
        {"POST", "/api/app/getVerifyCode", "GET, HEAD"},
        {"POST", "/api/reward/how_to", "GET, HEAD"},
        {"GET", DemoShop::kAlipayNotifyPath, "POST"},
        {"POST", "/pages/product/10001.html", "GET, HEAD"},
        {"POST", "/pages/news.html", "GET, HEAD"},
        {"GET", "/api/reward/how_to", nullptr},
        {"HEAD", "/api/reward/how_to", nullptr},
        {"POST", "/api/version_three/home", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.method) + " " + c.path);
        const std::string method = c.method;
        const auto reply = method == "GET"    ? client->Get(c.path)
                           : method == "HEAD" ? client->Head(c.path)
                                              : signedPost(c.path);
        ASSERT_TRUE(reply);
        if (!c.allowed) {
            EXPECT_EQ(reply->status, 200);
            continue;
        }
        EXPECT_EQ(reply->status, 405) << reply->body;
        EXPECT_EQ(reply->get_header_value("Allow"), c.allowed);
        EXPECT_EQ(reply->body.find("access_token"), std::string::npos) << reply->body;
    }
    EXPECT_EQ(shop->wallet().expectedCaptchaCode(), "1357") << "the picture stays";
    // No guest was made by a GET: the first one the shop makes is the first of the run.
    const Json guest = postAs("user/detail", {}, std::nullopt);
    EXPECT_EQ(guest["data"].value("user_id", std::int64_t{0}), DemoGuests::kFirstUserId) << guest.dump();
}

TEST_F(DemoShopTest, TheAppsRecordsReadTheDemoReplies) {
    auto user = KVRUser::userWithDict(postAs("user/detail", {}, std::nullopt)["data"]);
    ASSERT_TRUE(user->access_token);
    EXPECT_FALSE(user->access_token->empty());
    EXPECT_GT(user->userID, 0);
    EXPECT_EQ(user->nickName, "游客");

    // A token fetch hands back no shopper's token: the app's next "user/detail" makes it a guest of its own.
    const Json fetched = postSigned("RadoduDeverade/user/access_token")["data"];
    ASSERT_TRUE(fetched.is_string());
    const auto restored = KVRUser::userWithDict(postAs("user/detail", {}, fetched.get<std::string>())["data"]);
    EXPECT_EQ(restored->nickName, "游客");
    EXPECT_NE(restored->userID, user->userID);

    auto ad = KVRAdPage::adPageWithDict(postSigned("version_three/ad")["data"]);
    ASSERT_TRUE(ad->imageUrl);
    EXPECT_EQ(*ad->imageUrl, server->rootUrl() + "/images/launch_ad.png");

    auto cart = KVRCart3Info::CartInfo3WithDictionary(
        postSigned("version_three/cart_detail", {{"access_token", "demo-member-token"}})["data"]);
    ASSERT_TRUE(cart->cart_items);
    ASSERT_EQ(cart->cart_items->size(), 2u);
    EXPECT_EQ(cart->total_count, "1");
    EXPECT_EQ(cart->cart_items->front()->checked, "1");

    auto badges = KVRMineOrderBadgeInfo::mineOrderBadgeInfoWithDictionary(
        postSigned("order/order_count", {{"access_token", "demo-member-token"}})["data"]);
    EXPECT_EQ(badges->payment, "1");
    // The received orders with a line not reviewed: all but the two the seed reviews name.
    EXPECT_EQ(badges->comment, "5");

    const Json home = postSigned("version_three/home")["data"];
    for (const char* key : {"banner", "activity", "ad", "function", "spike", "theme", "hot"}) {
        ASSERT_TRUE(home[key].is_array()) << key;
        EXPECT_FALSE(home[key].empty()) << key;
    }
    for (const char* key : {"brand_story", "ad_footer"}) EXPECT_TRUE(home[key].is_object()) << key;
    EXPECT_FALSE(postSigned("version_three/product_mall_filter/list")["data"].empty());
}

TEST_F(DemoShopTest, ProductPageRepliesArePerProductAndItsGoodsGoIntoTheCart) {
    struct Case {
        std::string id;
        int code;
        std::string name;
    };
    for (const Case& c : {Case{"10001", 1, "经典复古圆框光学镜架"}, Case{"20001", 1, "超细纤维眼镜布"},
                          Case{"99999", 0, ""}, Case{"../user/detail", 0, ""}, Case{"", 0, ""}}) {
        SCOPED_TRACE(c.id);
        const Json reply = postSigned("product/detail_new", {{"product_id", c.id}});
        EXPECT_EQ(reply.value("code", -1), c.code);
        if (c.code == 1) {
            EXPECT_EQ(reply["data"].value("name", ""), c.name);
            EXPECT_EQ(reply.dump().find("{{base}}"), std::string::npos);
        }
    }
    // Every product gets the shared lists where it has none of its own.
    for (const char* path : {"comment/list", "product/product_history", "product/similar_list",
                             "glass_lenses/list_new", "share/create/product"}) {
        EXPECT_EQ(postSigned(path, {{"product_id", "10002"}}).value("code", 0), 1) << path;
    }
    EXPECT_EQ(dataOf("version_three/discount_price", {{"product_id", "10001"}}).value("discount_price", ""), "99.5");
    // A lens of the lens list and an accessory's colour are known to the cart.
    const Json glasses = postSigned("version_three/cart_add", {{"product_id", "10001"}, {"count", "1"}, {"is_ambitus", "1"},
                                                              {"color_id", "12"}, {"size", "S"},
                                                              {"lens_product_id", "602"}, {"optometry_id", "0"}});
    EXPECT_EQ(glasses.value("code", 0), 1) << glasses.dump();
    const Json cloth = postSigned("version_three/cart_add", {{"product_id", "20001"}, {"count", "1"}, {"is_ambitus", "0"},
                                                            {"color_id", "71"}, {"size", ""}, {"optometry_id", "0"}});
    EXPECT_EQ(cloth.value("code", 0), 1) << cloth.dump();
}

TEST(StaticFolderTest, ServesOnlyPicturesDirectlyInItsFolder) {
    StaticFolder folder("/images/", kDemoFolder / "images");
    struct Case {
        const char* method;
        const char* path;
        std::optional<int> status; // nothing: not this folder's request
    };
    const Case cases[] = {
        {"GET", "/images/banner1.png", 200},
        {"HEAD", "/images/banner1.png", 200},
        {"POST", "/images/banner1.png", std::nullopt},
        {"GET", "/api/user/detail", std::nullopt},
        {"GET", "/images/missing.png", 404},
        {"GET", "/images/", 404},
        {"GET", "/images/../user/detail.json", 404},
        {"GET", "/images/../images/banner1.png", 404},
        {"GET", "/images/.hidden.png", 404},
        {"GET", "/images/../version_three/home.json", 404},
    };
    for (const auto& c : cases) {
        RecordedRequest request;
        request.method = c.method;
        request.fullPath = c.path;
        auto reply = folder.reply(request);
        ASSERT_EQ(reply.has_value(), c.status.has_value()) << c.method << " " << c.path;
        if (!reply) continue;
        EXPECT_EQ(reply->status, *c.status) << c.path;
        if (*c.status == 200) {
            EXPECT_EQ(reply->contentType, "image/png");
            EXPECT_TRUE(base::Bitmap::decode(reply->body));
        }
    }
}

} // namespace

namespace {

TEST_F(DemoShopTest, MallGridPagesSortsAndFiltersTheCatalogue) {
    std::vector<std::size_t> sizes;
    std::vector<bool> more;
    std::set<long long> ids;
    for (const char* page : {"1", "2", "3", "4"}) {
        const Json reply = postSigned("version_three/product_mall_filter/list",
                                      {{"sort_type", "0"}, {"page_index", page}, {"page_size", "20"}, {"gender", "0"},
                                       {"color", "0"}, {"frame_type", "0"}, {"frame_material", "0"}, {"goods_type", "0"}});
        ASSERT_TRUE(reply["data"].is_array()) << page;
        sizes.push_back(reply["data"].size());
        more.push_back(reply.value("has_more", false));
        for (const auto& product : reply["data"]) {
            ids.insert(product.value("product_id", 0LL));
            EXPECT_TRUE(product.value("image_url", "").starts_with("http://127.0.0.1")) << product.dump();
        }
    }
    EXPECT_EQ(sizes, (std::vector<std::size_t>{20, 20, 5, 0}));
    EXPECT_EQ(more, (std::vector<bool>{true, true, false, false}));
    EXPECT_EQ(ids.size(), 45u);

    // 销量 first tap: most sold first.
    const Json sorted = dataOf("version_three/product_mall_filter/list", {{"sort_type", "2"}, {"page_index", "1"}});
    ASSERT_GE(sorted.size(), 2u);
    for (std::size_t i = 1; i < sorted.size(); ++i)
        EXPECT_GE(sorted[i - 1].value("sales_month", 0), sorted[i].value("sales_month", 0));

    // Female and black: every product is for women or for everyone, and black.
    const Json filtered = dataOf("version_three/product_mall_filter/list",
                                 {{"page_index", "1"}, {"gender", "2"}, {"color", "5"}});
    ASSERT_FALSE(filtered.empty());
    for (const auto& product : filtered) {
        EXPECT_NE(product.value("gender", 0), 1) << product.dump();
        EXPECT_EQ(product.value("color", 0), 5) << product.dump();
    }
    // Gold (its 香槟金 colour), pure titanium.
    const Json found = dataOf("filter/product_list", {{"gender", "2"}, {"color", "7"}, {"frame_material", "5"}});
    ASSERT_FALSE(found.empty());
    EXPECT_EQ(found[0].value("name", ""), "超轻钛合金方框眼镜");
    EXPECT_TRUE(dataOf("filter/product_list", {{"goods_type", "1"}, {"frame_type", "3"}}).empty());
}

} // namespace
