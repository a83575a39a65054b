// The demo shop answers as one shop: its web pages quote the prices, names and pictures of the product pages they
// link to, and its offers name the products they open.

#include "tests/tools/DemoShopFixture.h"

#include <cmath>
#include <regex>

#include "platform/base/UrlEscaping.h"

namespace {

namespace fs = std::filesystem;
using base::Json;
using demoshop::kDemoFolder;

class DemoPagesTest : public demoshop::DemoShopFixture {
protected:
    // The detail reply's data of a product, as the product page asks for it.
    Json productPage(const std::string& productId) { return dataOf("product/detail_new", {{"product_id", productId}}); }

    std::string get(const std::string& path) {
        auto reply = client->Get(path);
        if (!reply || reply->status != 200) {
            ADD_FAILURE() << path << ": " << (reply ? std::to_string(reply->status) : "no reply");
            return {};
        }
        return reply->body;
    }
};

// "99.5", "128", 49.95 → fen; -1 for anything else.
long long amountInFen(const Json& amount) {
    if (amount.is_number()) return std::llround(amount.get<double>() * 100);
    if (!amount.is_string()) return -1;
    static const std::regex decimal(R"(([0-9]+)(?:\.([0-9]{1,2}))?)");
    std::smatch parts;
    const std::string text = amount.get<std::string>();
    if (!std::regex_match(text, parts, decimal)) return -1;
    const std::string cents = (parts[2].str() + "00").substr(0, 2);
    return std::stoll(parts[1].str()) * 100 + std::stoll(cents);
}

// The big price of a product page: the activity's price while the product is in an activity, else its own.
long long productPagePriceFen(const Json& detail) {
    const Json activity = detail.value("activity_id", Json(0));
    const bool inActivity = activity.is_number() ? activity.get<double>() != 0
                                                 : activity.is_string() && activity.get<std::string>() != "0" &&
                                                       !activity.get<std::string>().empty();
    if (inActivity) return amountInFen(detail.value("discount", Json::object()).value("discount_price", Json()));
    return amountInFen(detail.value("price", Json()));
}

// Every product card of every page the shop serves names a product whose page shows that name, one of the card's
// picture among its own and the card's price as its big price; no page quotes a price outside a card.
TEST_F(DemoPagesTest, EveryProductCardQuotesTheProductPagesNamePictureAndPrice) {
    const std::regex card(R"re(<a class="product" href="kvr_client_product_detail\?data=([^"]*)">(.*?)</a>)re");
    const std::regex picture(R"re(<img src="([^"]*)")re");
    const std::regex name(R"re(<span class="name">([^<]*)</span>)re");
    const std::regex price(R"re(<span class="price">¥([^<]*)</span>)re");
    int cards = 0;
    for (const auto& entry : fs::recursive_directory_iterator(kDemoFolder / "web")) {
        if (entry.path().extension() != ".html") continue;
        const std::string path = "/" + entry.path().lexically_relative(kDemoFolder / "web").generic_string();
        SCOPED_TRACE(path);
        const std::string page = get(path);
        EXPECT_EQ(page.find("{{"), std::string::npos) << "a placeholder left in the page";
        std::size_t quoted = 0;
        for (std::sregex_iterator it(page.begin(), page.end(), card), end; it != end; ++it) {
            const auto command = base::percentUnescape((*it)[1].str());
            ASSERT_TRUE(command);
            const Json arguments = Json::parse(*command, nullptr, false);
            ASSERT_TRUE(arguments.is_object()) << *command;
            const std::string productId = arguments["params"].value("product_id", "");
            SCOPED_TRACE(productId);
            const std::string inside = (*it)[2].str();
            std::smatch found;
            const Json detail = productPage(productId);
            ASSERT_TRUE(detail.is_object());
            ASSERT_TRUE(std::regex_search(inside, found, name));
            EXPECT_EQ(found[1].str(), detail.value("name", ""));
            ASSERT_TRUE(std::regex_search(inside, found, picture));
            bool ownPicture = false;
            for (const auto& image : detail.value("images", Json::array())) {
                ownPicture = ownPicture || image.value("url", "") == server->rootUrl() + found[1].str();
            }
            EXPECT_TRUE(ownPicture) << found[1].str();
            if (std::regex_search(inside, found, price)) {
                ++quoted;
                EXPECT_EQ(amountInFen(Json(found[1].str())), productPagePriceFen(detail))
                    << "the card says ¥" << found[1].str();
            }
            ++cards;
        }
        std::size_t signs = 0;
        for (auto at = page.find("¥"); at != std::string::npos; at = page.find("¥", at + 1)) ++signs;
        EXPECT_EQ(signs, quoted) << "a price outside the product cards";
    }
    EXPECT_GE(cards, 6);
}

// The offers of the new-user activity are the shop's products as their pages name them, each with its tag.
TEST_F(DemoPagesTest, EveryNewUserOfferIsAShopProductWithItsTag) {
    const Json offers = dataOf("version_three/new_user", {{"activity_id", "4"}}).value("products", Json::array());
    ASSERT_FALSE(offers.empty());
    for (const auto& offer : offers) {
        SCOPED_TRACE(offer.dump());
        EXPECT_FALSE(offer.value("product_tag", "").empty()) << "an offer without a tag shows an empty badge";
        const Json detail = productPage(std::to_string(offer.value("product_id", 0)));
        EXPECT_EQ(offer.value("product_name", ""), detail.value("name", ""));
        bool ownPicture = false;
        for (const auto& image : detail.value("images", Json::array())) {
            ownPicture = ownPicture || image.value("url", "") == offer.value("image_url", "");
        }
        EXPECT_TRUE(ownPicture);
    }
}

} // namespace
