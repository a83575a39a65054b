// The demo shop answers as one shop: its web pages quote the prices, names and pictures of the product pages they
// link to, its offers name the products they open, and its pictures fit where the app shows them (message avatars
// are square, the home banners keep their headlines clear of the search bar that floats over them).

#include "tests/tools/DemoShopFixture.h"

#include <cmath>
#include <fstream>
#include <regex>
#include <sstream>

#include "platform/base/Bitmap.h"
#include "platform/base/UrlEscaping.h"

namespace {

namespace fs = std::filesystem;
using base::Json;
using demoshop::kDemoFolder;

class DemoPagesTest : public demoshop::DemoShopFixture {
protected:
    // The detail reply's data of a product, as the product page asks for it.
    Json productPage(const std::string& productId) { return dataOf("product/detail_new", {{"product_id", productId}}); }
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

base::Bitmap demoPictureFile(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    auto picture = base::Bitmap::decode(bytes.str());
    EXPECT_TRUE(picture) << file;
    return picture ? std::move(*picture) : base::Bitmap::filled(1, 1, 0);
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

// The message centre rounds its senders' avatars into circles of a square view: the shop's avatars are square.
TEST_F(DemoPagesTest, TheShopMessagesAvatarsAreSquare) {
    const Json messages = dataOf("message/list", {{"page_size", "1000"}, {"last_id", "1"}});
    ASSERT_FALSE(messages.empty());
    const std::string prefix = server->rootUrl() + "/images/";
    for (const auto& message : messages) {
        const std::string avatar = message.value("from_user_avatar", "");
        ASSERT_TRUE(avatar.starts_with(prefix)) << avatar;
        const auto picture = demoPictureFile(kDemoFolder / "images" / avatar.substr(prefix.size()));
        EXPECT_EQ(picture.width(), picture.height()) << avatar;
    }
}

// The home carousel shows a banner W wide and W / 2 high from the top of the screen, and the home screen's search
// field floats over it at (50, 22), W - 100 wide and 40 high: on a 375-point screen no headline letter (white) is
// drawn where the field lies.
TEST_F(DemoPagesTest, TheHomeBannersHeadlinesStandBelowTheSearchField) {
    const Json banners = dataOf("version_three/home").value("banner", Json::array());
    ASSERT_FALSE(banners.empty());
    const std::string prefix = server->rootUrl() + "/images/";
    const double screenWidth = 375, carouselHeight = screenWidth / 2;
    for (const auto& banner : banners) {
        const std::string url = banner.value("image_url", "");
        ASSERT_TRUE(url.starts_with(prefix)) << url;
        const auto picture = demoPictureFile(kDemoFolder / "images" / url.substr(prefix.size()));
        const double across = picture.width() / screenWidth, down = picture.height() / carouselHeight;
        int white = 0;
        for (int y = static_cast<int>(22 * down); y < static_cast<int>(62 * down); ++y) {
            for (int x = static_cast<int>(50 * across); x < static_cast<int>((screenWidth - 50) * across); ++x) {
                const std::uint32_t rgba = picture.pixelAt(x, y);
                if ((rgba >> 24 & 0xff) > 235 && (rgba >> 16 & 0xff) > 235 && (rgba >> 8 & 0xff) > 235) ++white;
            }
        }
        EXPECT_EQ(white, 0) << url << ": headline under the search field";
    }
}

} // namespace
