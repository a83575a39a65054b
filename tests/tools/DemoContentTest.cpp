// What the demo shop shows agrees with its records: a theme's stories are its own and tell of the products they
// open, a function page lists the goods of its kind, the new-user page promises the vouchers a new member gets, the
// eye-test booking offers times the stores can keep, and the Home flash strip only sales a shopper can buy now.

#include "DemoShopFixture.h"

#include <algorithm>
#include <atomic>
#include <ctime>
#include <fstream>
#include <functional>
#include <regex>
#include <set>
#include <sstream>

#include "tools/image-gen/DemoPictures.h"
#include "tools/shop-server/DemoSignIn.h"

namespace {

using base::Json;
using demoshop::demoCatalogue;
using demoshop::kDemoFolder;

using demoshop::readFixture;

const Json* recordOf(long long id) {
    for (const auto& record : demoshop::catalogueRecords()) {
        if (record.value("product_id", 0LL) == id) return &record;
    }
    return nullptr;
}

bool holds(const Json& record, const char* key, const std::string& part) {
    return record.value(key, "").find(part) != std::string::npos;
}

class DemoContentTest : public demoshop::DemoShopFixture {
protected:
    std::vector<long long> stripIds() {
        std::vector<long long> ids;
        const Json home = dataOf("version_three/home");
        for (const auto& sale : home["spike"]) ids.push_back(sale.value("product_id", 0LL));
        return ids;
    }
};

// What a story's words claim of the product it opens, checked against the product's record and page.
struct Claim {
    const char* words;
    std::function<bool(const Json& record, const Json& detail)> holds;
};

bool hasColour(const Json& detail, const std::string& part) {
    for (const auto& colour : detail["inventoryList_new"]) {
        if (colour.value("color_name", "").find(part) != std::string::npos) return true;
    }
    return false;
}

// The lens width of every size of a product as its marking writes it ("44口15-125": 44), read here from the text.
std::vector<long long> lensWidthsOf(const Json& record) {
    std::vector<long long> widths;
    const auto* product = demoCatalogue().product(record.value("product_id", 0LL));
    if (!product) return widths;
    const std::regex lensWidth(R"(^(\d+)口)");
    for (const auto& colour : product->colours) {
        for (const auto& size : colour.sizes) {
            std::smatch found;
            if (std::regex_search(size.marking, found, lensWidth)) widths.push_back(std::stoll(found[1].str()));
        }
    }
    return widths;
}

// Frames by lens width, in mm: a child's up to 46; a small frame up to 50 and a large one from 55, the shop's sizes S
// and L.
constexpr long long kWidestChildsLens = 46;
constexpr long long kWidestSmallLens = 50;
constexpr long long kNarrowestLargeLens = 55;
// Light frames weigh at most this, in grams: the lightest third of the shop's.
constexpr long long kHeaviestLightFrame = 15;

bool everyWidth(const Json& record, const std::function<bool(long long)>& holds) {
    const auto widths = lensWidthsOf(record);
    return !widths.empty() && std::all_of(widths.begin(), widths.end(), holds);
}

const std::vector<Claim>& claims() {
    auto shape = [](const char* name) {
        return [name](const Json& r, const Json&) { return r.value("shape", "") == name; };
    };
    auto material = [](const char* name) {
        return [name](const Json& r, const Json&) { return holds(r, "product_material", name); };
    };
    auto lens = [](const char* name) {
        return [name](const Json& r, const Json&) { return holds(r, "glass_lenss", name); };
    };
    auto rim = [](int type) { return [type](const Json& r, const Json&) { return r.value("frame_type", 0) == type; }; };
    auto colour = [](const char* name) { return [name](const Json&, const Json& d) { return hasColour(d, name); }; };
    auto sunglasses = [](const Json& r, const Json&) { return r.value("goods_type", 0) == 1; };
    // Frames for grown-ups (of a gender, or 0 for any): no child's size.
    auto grownUps = [](int gender) {
        return [gender](const Json& r, const Json&) {
            return (gender == 0 || r.value("gender", 0) == gender) &&
                   everyWidth(r, [](long long w) { return w > kWidestChildsLens; });
        };
    };
    auto light = [](const Json& r, const Json&) { return r.value("weight", 0LL) <= kHeaviestLightFrame; };
    static const std::vector<Claim> table = {
        {"圆框", shape("round")},     {"圆墨镜", shape("round")},  {"圆形", shape("round")},
        {"方框", shape("square")},    {"猫眼", shape("cat-eye")},  {"飞行员", shape("aviator")},
        {"多边形", shape("polygon")}, {"半框", rim(2)},            {"眉线", rim(2)},
        {"无框", rim(3)},             {"板材", material("板材")},  {"纯钛", material("纯钛")},
        {"钛钢", material("钛钢")},   {"金属", material("金属")},  {"TR90", material("TR90")},
        {"硅胶", material("硅胶")},   {"墨镜", sunglasses},        {"太阳镜", sunglasses},
        {"近视", [](const Json& r, const Json&) { return r.value("takes_lenses", false); }},
        {"渐变", lens("渐变")},       {"偏光", lens("偏光")},      {"茶色镜片", lens("茶色")},
        {"灰色镜片", lens("灰色")},   {"玳瑁", colour("玳瑁")},    {"琥珀", colour("琥珀")},
        {"枪灰", colour("枪灰")},     {"亮黑", colour("亮黑")},    {"香槟金", colour("香槟金")},
        {"酒红", colour("酒红")},     {"黑色", colour("黑")},      {"蓝色", colour("蓝")},
        {"绿色", colour("绿")},       {"红色", colour("红")},      {"棕色", colour("棕")},
        {"银色", colour("银")},       {"银灰", colour("银灰")},    {"金色", colour("金")},
        {"粉色", colour("粉")},       {"太阳眼镜", sunglasses},    {"防紫外线", sunglasses},
        {"防蓝光", lens("防蓝光")},   {"轻软", material("硅胶")},  {"黑框", colour("黑")},
        {"枪色", colour("枪")},       {"玫瑰金", colour("玫瑰金")}, {"粉金", colour("粉金")},
        // A child's frame is named so and comes in children's sizes only; grown-ups' frames in none of them.
        {"儿童", [](const Json& r, const Json&) {
             return holds(r, "name", "儿童") && everyWidth(r, [](long long w) { return w <= kWidestChildsLens; });
         }},
        {"青少年", [](const Json& r, const Json&) {
             return everyWidth(r, [](long long w) { return w < kNarrowestLargeLens; });
         }},
        {"大框", [](const Json& r, const Json&) {
             return everyWidth(r, [](long long w) { return w >= kNarrowestLargeLens; });
         }},
        {"小框", [](const Json& r, const Json&) {
             return everyWidth(r, [](long long w) { return w <= kWidestSmallLens; });
         }},
        {"男士", grownUps(1)},        {"男款", grownUps(1)},       {"女士", grownUps(2)},
        {"女款", grownUps(2)},        {"商务", grownUps(0)},
        {"超轻", light},              {"轻盈", light},             {"轻薄", light},
    };
    return table;
}

// What a text claims of the look of the glasses it tells of (its rim, how heavy the rims are, its lenses' tint, its
// bridge), checked against the picture the generator draws of that product.
struct LookClaim {
    const char* words;
    std::function<bool(const imagegen::DemoPictures::ProductLook& look)> holds;
};

const std::vector<LookClaim>& lookClaims() {
    using glyph = imagegen::DemoPictures::ProductLook;
    auto rim = [](imagegen::glyph::Rim rim) { return [rim](const glyph& look) { return look.style.rim == rim; }; };
    auto weight = [](imagegen::glyph::RimWeight weight) {
        return [weight](const glyph& look) { return look.style.weight == weight; };
    };
    using imagegen::glyph::RimWeight;
    static const std::vector<LookClaim> table = {
        {"细框", weight(RimWeight::Thin)},
        {"细边", weight(RimWeight::Thin)},
        {"金属", weight(RimWeight::Thin)},
        {"纯钛", weight(RimWeight::Thin)},
        {"宽边", weight(RimWeight::Thick)},
        {"板材", weight(RimWeight::Thick)},
        {"硅胶", weight(RimWeight::Soft)},
        {"软框", weight(RimWeight::Soft)},
        {"半框", rim(imagegen::glyph::Rim::Half)},
        {"眉线", rim(imagegen::glyph::Rim::Half)},
        {"无框", rim(imagegen::glyph::Rim::None)},
        {"渐变", [](const glyph& look) { return look.style.tint == imagegen::glyph::LensTint::Gradient; }},
        {"双梁", [](const glyph& look) { return look.style.doubleBridge; }},
    };
    return table;
}

// The look the generator draws of a product in its first colour.
std::optional<imagegen::DemoPictures::ProductLook> lookOf(long long productId) {
    const auto* product = demoCatalogue().product(productId);
    if (!product) return std::nullopt;
    return imagegen::DemoPictures::lookOf(*product, product->colours.front());
}

// Each theme of the theme list tells stories of its own (no product is told of in two themes); every word of a
// story that claims something of its product (shape, rim, material, kind, lens, colour, weight) holds for the
// product the story opens, and its pictures are that product's.
TEST_F(DemoContentTest, EachThemeTellsItsOwnStoriesOfTheProductsTheyOpen) {
    const Json themes = dataOf("version_three/theme_more")["theme"];
    ASSERT_EQ(themes.size(), 3u);
    std::map<long long, std::string> toldIn;
    std::set<std::string> claimed;
    const std::regex weight(R"((\d+) 克)");
    for (const auto& theme : themes) {
        const std::string themeId = std::to_string(theme.value("theme_id", 0LL));
        SCOPED_TRACE(theme.value("theme_tittle", ""));
        const Json reply = dataOf("version_three/theme_products", {{"theme_id", themeId}});
        const Json stories = reply.value("theme_products", Json::array());
        ASSERT_FALSE(stories.empty());
        for (const auto& story : stories) {
            const long long productId = story.value("product_id", 0LL);
            const std::string text = story.value("product_tittle", "") + " " + story.value("product_desc", "");
            SCOPED_TRACE(text);
            EXPECT_TRUE(toldIn.emplace(productId, themeId).second)
                << productId << " is told in theme " << toldIn[productId];
            const Json* record = recordOf(productId);
            ASSERT_TRUE(record) << productId;
            const Json detail = dataOf("product/detail_new", {{"product_id", std::to_string(productId)}});
            int made = 0;
            for (const auto& claim : claims()) {
                if (text.find(claim.words) == std::string::npos) continue;
                ++made;
                claimed.insert(claim.words);
                EXPECT_TRUE(claim.holds(*record, detail)) << claim.words << " of " << productId;
            }
            EXPECT_GT(made, 0) << "a story that claims nothing of its product";
            std::smatch grams;
            if (std::regex_search(text, grams, weight)) {
                EXPECT_EQ(std::stoll(grams[1].str()), record->value("weight", 0LL)) << "its weight";
            }
            Json pictures = Json::array();
            for (const auto& image : detail["images"]) pictures.push_back(image["url"]);
            EXPECT_EQ(story["product_images"], pictures);
            EXPECT_EQ(story["product_banner_image"], pictures[0]);
        }
    }
    // The stories do claim: of shape, rim, material, colour, lens and size.
    for (const char* words : {"圆框", "半框", "无框", "板材", "钛钢", "玳瑁", "渐变", "大框"}) {
        EXPECT_TRUE(claimed.count(words)) << words;
    }
    EXPECT_NE(postSigned("version_three/theme_products", {{"theme_id", "999"}}).value("code", 1), 1);
}

// A product's name says only what its record holds: its shape, rim, material, kind, lenses, sizes (大框 large ones
// only, 儿童 children's only, grown-ups' frames none of those), weight, and colours. A name that names its frame's
// colour holds for every colour it comes in, whose pictures show that colour.
TEST_F(DemoContentTest, EveryProductsNameHoldsForItsRecord) {
    // The frame's colour a name names, and the word each colour's name then holds.
    const std::pair<const char*, const char*> colourWords[] = {
        {"黑色", "黑"}, {"黑框", "黑"}, {"蓝色", "蓝"},   {"绿色", "绿"},     {"红色", "红"},
        {"棕色", "棕"}, {"银色", "银"}, {"银灰", "银灰"}, {"金色", "金"},     {"粉色", "粉"},
        {"枪色", "枪"}, {"玳瑁", "玳瑁"}, {"琥珀", "琥珀"}, {"玫瑰金", "玫瑰金"}, {"粉金", "粉金"},
    };
    std::set<std::string> claimed;
    for (const auto& record : demoshop::catalogueRecords()) {
        const std::string name = record.value("name", "");
        SCOPED_TRACE(name);
        const Json detail = dataOf("product/detail_new", {{"product_id", std::to_string(record.value("product_id", 0LL))}});
        for (const auto& claim : claims()) {
            if (name.find(claim.words) == std::string::npos) continue;
            claimed.insert(claim.words);
            EXPECT_TRUE(claim.holds(record, detail)) << claim.words;
        }
        for (const auto& [words, part] : colourWords) {
            if (name.find(words) == std::string::npos) continue;
            claimed.insert(words);
            for (const auto& colour : detail["inventoryList_new"]) {
                EXPECT_NE(colour.value("color_name", "").find(part), std::string::npos)
                    << words << ": it comes in " << colour.value("color_name", "");
            }
        }
    }
    // The names do claim: of shape, rim, material, kind, size, wearer, weight and colour.
    for (const char* words : {"圆框", "方框", "半框", "无框", "纯钛", "硅胶", "TR90", "墨镜", "渐变", "黑色", "大框", "儿童",
                              "青少年", "男士", "女款", "超轻", "琥珀"}) {
        EXPECT_TRUE(claimed.count(words)) << words;
    }
}

// The pictures show what the words beside them say of the glasses: a product's name, a story of a theme, a tile of
// the Home's themes and functions, each about the product whose picture it shows. Fine rims for 细框 and metal,
// thick for acetate, soft for silicone; the rim 半框 or 无框 says; lenses fading for 渐变; two bridges for 双梁. A
// theme's tile shows the product of its first story, a function's one its page lists, and the tile's words hold for
// that product.
TEST_F(DemoContentTest, EveryPictureShowsWhatItsWordsSay) {
    struct Told {
        std::string where;
        std::string words;
        long long productId;
    };
    std::vector<Told> texts;
    for (const auto& record : demoshop::catalogueRecords()) {
        if (record.value("accessory", false)) continue;
        texts.push_back({"name", record.value("name", ""), record.value("product_id", 0LL)});
    }
    // The tiles' pictures by file: those of the theme and function lists, and those of the Home's rows.
    auto fileOf = [](const Json& entry) {
        const std::string image = entry.value("image_url", "");
        return image.substr(image.rfind('/') + 1);
    };
    std::map<std::string, long long> firstStory;
    const Json themes = dataOf("version_three/theme_more")["theme"];
    const Json functions = dataOf("version_three/function_more")["function"];
    const Json home = dataOf("version_three/home");
    ASSERT_FALSE(themes.empty());
    ASSERT_FALSE(functions.empty());
    ASSERT_EQ(home["theme"].size(), themes.size());
    ASSERT_EQ(home["function"].size(), functions.size());
    for (const auto& theme : themes) {
        const Json stories = dataOf("version_three/theme_products",
                                    {{"theme_id", std::to_string(theme.value("theme_id", 0LL))}})["theme_products"];
        ASSERT_FALSE(stories.empty());
        firstStory[fileOf(theme)] = stories[0].value("product_id", 0LL);
        for (const auto& homeTheme : home["theme"]) {
            if (homeTheme["theme_id"] == theme["theme_id"]) firstStory[fileOf(homeTheme)] = stories[0].value("product_id", 0LL);
        }
        for (const auto& story : stories) {
            texts.push_back({"story", story.value("product_tittle", "") + " " + story.value("product_desc", ""),
                             story.value("product_id", 0LL)});
        }
    }
    std::map<std::string, std::set<long long>> functionGoods;
    for (const auto& function : functions) {
        std::set<long long> goods;
        const Json page = dataOf("version_three/function_detail",
                                 {{"function_id", std::to_string(function.value("function_id", 0LL))}});
        for (const auto& product : page["function_product"]) goods.insert(product.value("product_id", 0LL));
        functionGoods[fileOf(function)] = goods;
        for (const auto& homeFunction : home["function"]) {
            if (homeFunction["function_id"] == function["function_id"]) functionGoods[fileOf(homeFunction)] = goods;
        }
    }
    ASSERT_EQ(firstStory.size() + functionGoods.size(), imagegen::DemoPictures::tiles().size());
    for (const auto& tile : imagegen::DemoPictures::tiles()) {
        SCOPED_TRACE(tile.file);
        const std::string words = std::string(tile.title) + " " + tile.subtitle;
        texts.push_back({"tile", words, tile.productId});
        if (firstStory.count(tile.file)) {
            EXPECT_EQ(tile.productId, firstStory[tile.file]) << "its theme's first story";
        } else {
            ASSERT_TRUE(functionGoods.count(tile.file));
            EXPECT_TRUE(functionGoods[tile.file].count(tile.productId)) << "one of its function's goods";
        }
        const Json* record = recordOf(tile.productId);
        ASSERT_TRUE(record);
        const Json detail = dataOf("product/detail_new", {{"product_id", std::to_string(tile.productId)}});
        for (const auto& claim : claims()) {
            if (words.find(claim.words) != std::string::npos) {
                EXPECT_TRUE(claim.holds(*record, detail)) << claim.words;
            }
        }
    }
    std::set<std::string> shown;
    for (const auto& told : texts) {
        SCOPED_TRACE(told.where + " " + told.words);
        const auto look = lookOf(told.productId);
        ASSERT_TRUE(look) << told.productId;
        for (const auto& claim : lookClaims()) {
            if (told.words.find(claim.words) == std::string::npos) continue;
            shown.insert(claim.words);
            EXPECT_TRUE(claim.holds(*look)) << claim.words << " of " << told.productId;
        }
    }
    // Every claim of the table was put to a picture.
    for (const auto& claim : lookClaims()) EXPECT_TRUE(shown.count(claim.words)) << claim.words;
}

// A function page lists the glasses of its kind and only them: 太阳眼镜 the sunglasses, 近视配镜 the frames that
// take lenses, 防蓝光镜 those with blue-light lenses, 儿童眼镜 the children's.
TEST_F(DemoContentTest, AFunctionPageListsTheGlassesOfItsKindOnly) {
    struct Case {
        const char* functionId;
        const char* title;
        std::function<bool(const Json& record)> ofItsKind;
    };
    const Case cases[] = {
        {"201", "近视配镜", [](const Json& r) { return r.value("takes_lenses", false); }},
        {"202", "太阳眼镜", [](const Json& r) { return r.value("goods_type", 0) == 1; }},
        {"203", "防蓝光镜", [](const Json& r) { return holds(r, "glass_lenss", "防蓝光"); }},
        {"204", "儿童眼镜", [](const Json& r) { return holds(r, "name", "儿童"); }},
    };
    const Json functions = dataOf("version_three/function_more")["function"];
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        bool titled = false;
        for (const auto& function : functions) {
            titled = titled || (std::to_string(function.value("function_id", 0LL)) == c.functionId &&
                                function.value("function_tittle", "") == c.title);
        }
        EXPECT_TRUE(titled);
        std::set<long long> listed;
        const Json page = dataOf("version_three/function_detail", {{"function_id", c.functionId}});
        for (const auto& product : page["function_product"]) {
            const long long id = product.value("product_id", 0LL);
            const Json* record = recordOf(id);
            ASSERT_TRUE(record) << id;
            EXPECT_TRUE(c.ofItsKind(*record)) << id << " " << record->value("name", "");
            listed.insert(id);
        }
        for (const auto& record : demoshop::catalogueRecords()) {
            if (!record.value("accessory", false) && c.ofItsKind(record)) {
                EXPECT_TRUE(listed.count(record.value("product_id", 0LL))) << record.value("name", "") << " missing";
            }
        }
    }
}

// The new-user page promises what a new member gets: the vouchers the shop gives a new member, which the member
// holds, by name and amount, and no other amount; and the traffic the first sign-in grants.
TEST_F(DemoContentTest, TheNewUserPagePromisesTheVouchersANewMemberGets) {
    std::vector<Json> gift;
    const Json seeded = readFixture("promotion_code/listPromotion.json");
    for (const auto& voucher : seeded["data"]) {
        if (voucher.value("new_member", false)) gift.push_back(voucher);
    }
    ASSERT_FALSE(gift.empty());
    const Json held = postSigned("promotion_code/listPromotion", {{"access_token", DemoSignIn::kMemberToken}})["data"];
    const std::string page = get("/pages/new-user.html");
    std::smatch found;
    ASSERT_TRUE(std::regex_search(page, found, std::regex("<h2>([^<]*)</h2>")));
    const std::string promise = found[1].str();
    std::set<std::string> amounts;
    for (const auto& voucher : gift) {
        const std::string amount = voucher.value("amount", "");
        const std::string name = voucher.value("promotion_name", "");
        EXPECT_NE(promise.find(amount + " 元" + name), std::string::npos) << promise;
        amounts.insert(amount);
        bool holdsIt = false;
        for (const auto& own : held) {
            holdsIt = holdsIt || (own.value("promotion_code", "") == voucher.value("promotion_code", "") &&
                                  own.value("amount", "") == amount && own.value("promotion_name", "") == name);
        }
        EXPECT_TRUE(holdsIt) << "the member holds " << name;
    }
    const Json signedIn =
        postSigned("user/verify_code", {{"mobile", DemoSignIn::kDemoMobile}, {"code", DemoSignIn::kDemoCode}});
    ASSERT_EQ(signedIn["data"].value("is_flow", 0), 1);
    EXPECT_NE(page.find(std::to_string(signedIn["data"].value("flow_count", 0)) + " 兆流量"), std::string::npos);
    const std::regex anyAmount(R"(([0-9.]+) ?元)");
    for (std::sregex_iterator it(page.begin(), page.end(), anyAmount), end; it != end; ++it) {
        EXPECT_TRUE(amounts.count((*it)[1].str())) << "the page promises " << (*it)[0].str();
    }
}

// The booking page offers, for each store, times after the shop's clock (today's) or tomorrow, each inside that day's
// opening hours with the test's 20 minutes, on weekdays and at weekends alike. A time is booked by the hotline the page
// names, so the times are plain lines of a list, none drawn as a tag that looks like a button.
TEST_F(DemoContentTest, TheBookingOffersTimesAfterTheClockWithinEachStoresHours) {
    struct Case {
        const char* why;
        int day; // of December 2025: the 12th is a Friday
        int hour;
        int minute;
    };
    const Case cases[] = {
        {"a Friday afternoon", 12, 17, 20},
        {"a Friday shortly before closing", 12, 21, 50},
        {"a Saturday before opening", 13, 7, 0},
        {"a Sunday noon, Monday's hours tomorrow", 14, 12, 0},
    };
    auto localMoment = [](int day, int minutes) {
        std::tm when{};
        when.tm_year = 2025 - 1900;
        when.tm_mon = 11;
        when.tm_mday = day;
        when.tm_hour = minutes / 60;
        when.tm_min = minutes % 60;
        when.tm_isdst = -1;
        return static_cast<std::int64_t>(std::mktime(&when)) * 1000;
    };
    auto minutesOf = [](const std::string& text) {
        return std::stoi(text.substr(0, 2)) * 60 + std::stoi(text.substr(3, 2));
    };
    const Json stores = readFixture("booking/stores.json");
    ASSERT_EQ(stores.size(), 2u);
    const std::regex tag(R"(<li>(今天|明天) (\d\d:\d\d)</li>)");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        const std::int64_t now = localMoment(c.day, c.hour * 60 + c.minute);
        store.setClock([now] { return now; });
        const std::string page = get("/pages/eye-test-booking.html");
        for (const auto& shop : stores) {
            SCOPED_TRACE(shop.value("name", ""));
            const std::string id = shop.value("id", "");
            const auto start = page.find("<div class=\"section\" id=\"" + id + "\">");
            ASSERT_NE(start, std::string::npos);
            const std::string section = page.substr(start, page.find("</div>", start) - start);
            for (const char* days : {"weekdays", "weekends"}) {
                EXPECT_NE(section.find(shop[days].value("opens", "") + "–" + shop[days].value("closes", "")),
                          std::string::npos)
                    << "its hours";
            }
            int offered = 0;
            for (std::sregex_iterator it(section.begin(), section.end(), tag), end; it != end; ++it, ++offered) {
                const int day = c.day + ((*it)[1].str() == "明天" ? 1 : 0);
                const int at = minutesOf((*it)[2].str());
                const std::int64_t moment = localMoment(day, at);
                EXPECT_GT(moment, now) << (*it)[0].str();
                const std::time_t seconds = static_cast<std::time_t>(moment / 1000);
                std::tm local{};
                localtime_r(&seconds, &local);
                const Json& hours = shop[local.tm_wday == 0 || local.tm_wday == 6 ? "weekends" : "weekdays"];
                EXPECT_GE(at, minutesOf(hours.value("opens", ""))) << (*it)[0].str();
                EXPECT_LE(at + 20, minutesOf(hours.value("closes", ""))) << (*it)[0].str();
            }
            EXPECT_GT(offered, 0) << "times to book";
            EXPECT_EQ(section.find("class=\"tag\""), std::string::npos) << "a time drawn as a button";
        }
    }
}

// The Home strip, whose rows show no state, carries the sales a shopper can buy now: started, with units left. The
// flash-sale list keeps every sale with its state. A sale that starts joins the strip; one sold out leaves it.
TEST_F(DemoContentTest, TheHomeStripCarriesOnlySalesAShopperCanBuyNow) {
    std::atomic<std::int64_t> clock{store.now()};
    store.setClock([&clock] { return clock.load(); });
    auto buyable = [this] {
        std::vector<long long> ids;
        const Json sales = dataOf("version_three/spike/list");
        EXPECT_EQ(sales["spike"].size(), 5u) << "the list keeps every sale";
        for (const auto& sale : sales["spike"]) {
            if (sale.value("is_start", 0) == 1 && sale.value("surplus_count", 0) > 0) {
                ids.push_back(sale.value("product_id", 0LL));
            }
        }
        return ids;
    };
    // Not started: 时尚猫眼板材镜架 (10003); sold out: 飞行员偏光太阳镜 (10004).
    EXPECT_EQ(stripIds(), (std::vector<long long>{10001, 10002, 10005}));
    EXPECT_EQ(stripIds(), buyable());

    std::int64_t startsAt = 0;
    const Json sales = dataOf("version_three/spike/list");
    for (const auto& sale : sales["spike"]) {
        if (sale.value("product_id", 0LL) == 10003) startsAt = sale.value("start_time", std::int64_t{0});
    }
    ASSERT_GT(startsAt, clock.load());
    clock = startsAt;
    EXPECT_EQ(stripIds(), (std::vector<long long>{10001, 10002, 10003, 10005}));
    EXPECT_EQ(stripIds(), buyable());

    // Its last 15 units sold, three to a shopper.
    ASSERT_EQ(sellToNewShoppers(10005, 100051, "S", 15).size(), 5u);
    EXPECT_EQ(stripIds(), (std::vector<long long>{10001, 10002, 10003}));
    EXPECT_EQ(stripIds(), buyable());
}

} // namespace

namespace {

// Every hot word the search screens offer finds goods the shop sells.
TEST_F(DemoContentTest, EveryHotSearchWordFindsGoods) {
    for (const char* list : {"keyword/search_words", "home/search_words"}) {
        const Json words = dataOf(list)["hot_words"];
        ASSERT_FALSE(words.empty()) << list;
        for (const auto& word : words) {
            const Json found = dataOf("keyword/search_words_result", {{"keyword", word.get<std::string>()},
                                                                      {"page_index", "0"}, {"page_size", "20"}});
            EXPECT_FALSE(found.empty()) << list << ": " << word.get<std::string>();
        }
    }
}

} // namespace
