// The demo shop's catalogue behind the app's lists and product pages: every product of the catalogue opens a page of
// its own and can be bought, the keyword search finds in the catalogue, and every list that sorts follows the
// codes its sort bar sends.

#include "DemoShopFixture.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <limits>
#include <set>
#include <sstream>
#include <thread>

#include "platform/base/Bitmap.h"

extern char** environ;

namespace {

using base::Json;
using demoshop::kDemoFolder;

using demoshop::readFixture;

// The glasses: the products of the Mall grid and of the searches, in catalogue order.
const Json& catalogue() {
    static const Json glasses = [] {
        Json list = Json::array();
        for (const auto& record : demoshop::catalogueRecords()) {
            if (!record.value("accessory", false)) list.push_back(record);
        }
        return list;
    }();
    return glasses;
}

const Json& lensList() {
    static const Json lenses = readFixture("glass_lenses/list_new/default.json");
    return lenses;
}

const Json* catalogueEntry(long long id) {
    for (const auto& product : demoshop::catalogueRecords()) {
        if (product["product_id"] == id) return &product;
    }
    return nullptr;
}

// A record's kind, as similar products share it: accessories, sunglasses or frames.
int kindOf(const Json& record) { return record.value("accessory", false) ? 0 : record.value("goods_type", 0); }

// "12.5" or 12.5 → 1250.
long long fen(const Json& value) {
    const double yuan = value.is_string() ? std::stod(value.get<std::string>()) : value.get<double>();
    return std::llround(yuan * 100);
}

std::string twoDecimals(long long fen) {
    char text[32];
    std::snprintf(text, sizeof text, "%lld.%02lld", fen / 100, fen % 100);
    return text;
}

class DemoCatalogueTest : public demoshop::DemoShopFixture {
protected:
    std::vector<long long> idsOf(const Json& list) const {
        std::vector<long long> ids;
        for (const auto& row : list) ids.push_back(row.value("product_id", 0LL));
        return ids;
    }
};

TEST_F(DemoCatalogueTest, EveryCatalogueProductHasItsOwnPageAndCanBeAddedToTheCartAndBoughtAtOnce) {
    ASSERT_EQ(demoshop::catalogueRecords().size(), 47u);
    ASSERT_EQ(catalogue().size(), 45u);
    for (const auto& entry : demoshop::catalogueRecords()) {
        const long long id = entry["product_id"];
        const std::string productId = std::to_string(id);
        SCOPED_TRACE(productId + " " + entry["name"].get<std::string>());
        const Json reply = postSigned("product/detail_new", {{"product_id", productId}});
        ASSERT_EQ(reply.value("code", 0), 1) << reply.dump();
        const Json& detail = reply["data"];
        EXPECT_EQ(reply.dump().find("{{base}}"), std::string::npos);
        EXPECT_EQ(detail["product_id"], id);
        EXPECT_EQ(detail["name"], entry["name"]);
        EXPECT_EQ(fen(detail["price"]), fen(entry["price"]));
        EXPECT_EQ(fen(detail["delivery_fee"]), fen(entry["delivery_fee"]));
        ASSERT_TRUE(detail["images"].is_array() && !detail["images"].empty());

        // Its colours and sizes hold the record's stock (given per size, or shared out of "stock"), and the page
        // opens on one in stock.
        long long opening = entry.value("stock", 0LL);
        for (const auto& colour : entry.value("colours", Json::array())) {
            for (const auto& size : colour["sizes"]) opening += size["stock"].get<long long>();
        }
        long long stock = 0;
        std::set<std::string> inStock;
        for (const auto& colour : detail["inventoryList_new"]) {
            ASSERT_FALSE(colour["sizeVos"].empty());
            for (const auto& size : colour["sizeVos"]) {
                stock += size["stock"].get<long long>();
                if (size["stock"] > 0) inStock.insert(colour["color_id"].get<std::string>() + " " + size["size"].get<std::string>());
                EXPECT_TRUE(size["frame_width"].is_number());
            }
            EXPECT_FALSE(colour["color_name"].get<std::string>().empty());
        }
        EXPECT_EQ(stock, opening);
        if (stock > 0) {
            EXPECT_TRUE(inStock.count(detail["default_color_id"].get<std::string>() + " " +
                                      detail["default_size"].get<std::string>()));
        }
        // What takes lenses says so and opens with one of the lens list; sunglasses and accessories name none, so none
        // is bought with them.
        const bool takesLenses = entry.value("takes_lenses", false);
        std::string fitting;
        for (const auto& property : detail["property"]) {
            if (property["name"] == "是否可配其他镜片" && fitting.empty()) fitting = property["value"];
        }
        EXPECT_EQ(fitting, takesLenses ? "可配光学镜片" : "不可配镜片");
        EXPECT_EQ(detail.contains("default_lens_id"), takesLenses);
        const Json lenses = dataOf("glass_lenses/list_new", {{"product_id", productId}, {"sort", "1"}});
        EXPECT_EQ(lenses.size(), takesLenses ? lensList().size() : 0u);
        // Its 详情 page is served.
        const std::string url = detail["detail_url"];
        ASSERT_TRUE(url.starts_with(server->rootUrl())) << url;
        auto page = client->Get(url.substr(server->rootUrl().size()));
        ASSERT_TRUE(page);
        EXPECT_EQ(page->status, 200);
        const auto* lens = [&]() -> const Json* {
            for (const auto& candidate : lensList()) {
                if (detail.contains("default_lens_id") && candidate["glass_lens_id"] == detail["default_lens_id"]) {
                    return &candidate;
                }
            }
            return nullptr;
        }();
        EXPECT_EQ(lens != nullptr, takesLenses);
        if (lens) {
            EXPECT_EQ(detail["default_lens_name"], (*lens)["name"]);
            EXPECT_EQ(fen(detail["default_lens_price"]), fen((*lens)["price"]));
        }

        // The other calls of its page answer for it too.
        const Json similar = dataOf("product/similar_list", {{"product_id", productId}});
        ASSERT_TRUE(similar.is_array());
        EXPECT_FALSE(similar.empty());
        for (const auto& other : similar) {
            const Json* alike = catalogueEntry(other["product_id"].get<long long>());
            ASSERT_TRUE(alike) << other.dump();
            EXPECT_NE((*alike)["product_id"], id);
            EXPECT_EQ(kindOf(*alike), kindOf(entry)) << "similar goods are of the same kind";
            EXPECT_EQ(fen(other["product_price"]), fen((*alike)["price"]));
        }
        const Json share = dataOf("share/create/product", {{"product_id", productId}});
        EXPECT_TRUE(share["url"].get<std::string>().ends_with("/" + productId));
        EXPECT_NE(share["title"].get<std::string>().find(entry["name"].get<std::string>()), std::string::npos);
        EXPECT_TRUE(dataOf("comment/list", {{"product_id", productId}})["comment_list"].is_array());
        if (stock == 0) continue;

        // Into the cart with the last colour and size in stock, as the page sends it: the line shows that colour's
        // name and picture and that size's frame width.
        const Json* colour = nullptr;
        const Json* size = nullptr;
        for (const auto& c : detail["inventoryList_new"]) {
            for (const auto& s : c["sizeVos"]) {
                if (s["stock"] == 0) continue;
                colour = &c;
                size = &s;
            }
        }
        ASSERT_TRUE(colour && size);
        std::map<std::string, std::string> add = {{"product_id", productId}, {"count", "1"}, {"is_ambitus", "1"},
                                                  {"size", (*size)["size"]}, {"color_id", (*colour)["color_id"]},
                                                  {"optometry_id", "0"}};
        const std::string lensId = lens ? std::to_string((*lens)["glass_lens_id"].get<long long>()) : "0";
        if (lens) add["lens_product_id"] = lensId;
        const Json cart = dataOf("version_three/cart_add", add);
        const auto line = std::find_if(cart["cart_items"].begin(), cart["cart_items"].end(), [&](const Json& l) {
            return l["product_id"] == productId && l["color_id"] == (*colour)["color_id"] && l["lens_product_id"] == lensId;
        });
        ASSERT_NE(line, cart["cart_items"].end()) << cart.dump();
        EXPECT_EQ((*line)["color_name"], (*colour)["color_name"]);
        EXPECT_EQ(fen((*line)["product_price"]), fen(entry["price"]));
        EXPECT_EQ((*line)["product_thumb_url"], (*colour)["thumbnail"]);
        EXPECT_EQ((*line)["is_ambitus"], entry.value("accessory", false) ? "0" : "1");
        const long long width = (*size)["frame_width"];
        EXPECT_EQ((*line)["frame_width"], width > 0 ? std::to_string(width) : std::string());

        // Bought at once: what the price call offers (else the list price), the lens and the delivery.
        const Json offer = dataOf("version_three/discount_price", {{"product_id", productId}});
        const long long unit = offer["can_enjoy"] == 1 ? fen(offer["discount_price"]) : fen(entry["price"]);
        const long long total = unit + (lens ? fen((*lens)["price"]) : 0) + fen(entry["delivery_fee"]);
        std::map<std::string, std::string> buy = {{"product_id", productId},
                                                  {"size", detail["default_size"]},
                                                  {"color_id", detail["default_color_id"]},
                                                  {"color_name", detail["default_color_name"]},
                                                  {"count", "1"},
                                                  {"optometry_id", "0"},
                                                  {"address_id", shopperAddressId()}};
        if (lens) buy["glass_lens_id"] = lensId;
        const Json order = dataOf("order/create_new", buy);
        ASSERT_TRUE(order.contains("order_no")) << order.dump();
        const Json paid = postSigned("api/payment/pay", {{"order_id", std::to_string(order["order_id"].get<long long>())},
                                                          {"order_no", order["order_no"]},
                                                          {"pay_type", "30"},
                                                          {"total_price", twoDecimals(total)}});
        EXPECT_EQ(paid.value("code", 0), 1) << twoDecimals(total) << " " << paid.dump();
        // Left unpaid, it is cancelled: a shopper holds a few unpaid orders at most.
        dataOf("order/order_cancel", {{"order_no", order["order_no"]}});
    }
}

// A frame's size is known by the code of its lens width (S up to 50 mm, M from 51 to 54, L from 55), which the
// cart's line carries for the word it shows (小尺寸, 中尺寸, 大尺寸); its 详情 page writes each size as the frame is
// marked. Made choices come in the record's lens width and the nearest of the next size up, a large frame's down.
TEST_F(DemoCatalogueTest, AFramesSizeIsTheCodeOfItsLensWidthFromThePageToTheCart) {
    struct Size {
        const char* code;
        long long frameWidth;
        const char* marking;
    };
    struct Case {
        const char* productId;
        const char* colourId;
        std::vector<Size> sizes;
    };
    const Case cases[] = {
        {"10001", "11", {{"S", 138, "50口18-145"}, {"M", 140, "52口18-145"}}},  // sizes of its own
        {"10002", "21", {{"M", 136, "52口17-140"}}},
        {"10004", "42", {{"L", 145, "58口14-140"}}},
        {"10007", "100071", {{"S", 123, "44口15-125"}}},  // a child's frame, in a child's size only
        {"10006", "100061", {{"M", 146, "54口18-145"}, {"L", 148, "55口18-145"}}},
        {"10008", "100081", {{"L", 156, "60口16-140"}}},  // large sunglasses (大框), in the large size only
        {"10124", "101241", {{"L", 152, "57口18-145"}, {"M", 146, "54口18-145"}}},  // made, of its one colour
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.productId);
        const Json detail = dataOf("product/detail_new", {{"product_id", c.productId}});
        const Json* colour = nullptr;
        for (const auto& each : detail["inventoryList_new"]) {
            if (each["color_id"] == c.colourId) colour = &each;
        }
        ASSERT_TRUE(colour) << detail.dump();
        const Json& sizes = (*colour)["sizeVos"];
        ASSERT_EQ(sizes.size(), c.sizes.size()) << sizes.dump();
        for (std::size_t i = 0; i < c.sizes.size(); ++i) {
            EXPECT_EQ(sizes[i]["size"], c.sizes[i].code);
            EXPECT_EQ(sizes[i]["frame_width"], c.sizes[i].frameWidth);
            if (sizes[i]["stock"] == 0) continue;
            const Json cart = dataOf("version_three/cart_add", {{"product_id", c.productId}, {"color_id", c.colourId},
                                                                {"size", c.sizes[i].code}, {"count", "1"}});
            const Json* line = nullptr;
            for (const auto& each : cart["cart_items"]) {
                if (each["product_id"] == c.productId && each["color_id"] == c.colourId && each["size"] == c.sizes[i].code) {
                    line = &each;
                }
            }
            ASSERT_TRUE(line) << cart.dump();
            EXPECT_EQ((*line)["frame_width"], std::to_string(c.sizes[i].frameWidth));
        }
        const auto page = client->Get(detail["detail_url"].get<std::string>().substr(server->rootUrl().size()));
        ASSERT_TRUE(page);
        for (const auto& size : c.sizes) EXPECT_NE(page->body.find(size.marking), std::string::npos) << size.marking;
    }
    // Every frame's choices are of sizes the app knows, one of each code to a colour; goods without sizes have none.
    for (const auto& record : demoshop::catalogueRecords()) {
        const std::string productId = std::to_string(record["product_id"].get<long long>());
        SCOPED_TRACE(productId);
        const bool accessory = record.value("accessory", false);
        const Json detail = dataOf("product/detail_new", {{"product_id", productId}});
        ASSERT_FALSE(detail["inventoryList_new"].empty());
        for (const auto& colour : detail["inventoryList_new"]) {
            std::set<std::string> codes;
            for (const auto& size : colour["sizeVos"]) {
                const std::string code = size["size"];
                EXPECT_TRUE(accessory ? code.empty() : code == "S" || code == "M" || code == "L") << code;
                EXPECT_TRUE(codes.insert(code).second) << code << " twice";
            }
        }
    }
}

TEST_F(DemoCatalogueTest, AProductOutsideTheCatalogueHasNoPage) {
    for (const char* id : {"99999", "0", "-10005", "10005abc", "99999999999999999999", ""}) {
        SCOPED_TRACE(id);
        EXPECT_EQ(postSigned("product/detail_new", {{"product_id", id}}).value("code", -1), 0);
        EXPECT_EQ(postSigned("version_three/discount_price", {{"product_id", id}}).value("code", -1), 0);
    }
    auto page = client->Get("/pages/product/99999.html");
    ASSERT_TRUE(page);
    EXPECT_EQ(page->status, 404);
}

TEST_F(DemoCatalogueTest, TheKeywordSearchFindsInTheCatalogue) {
    std::vector<long long> sunglasses;
    for (const auto& product : catalogue()) {
        if (product["goods_type"] == 1) sunglasses.push_back(product["product_id"]);
    }
    struct Case {
        std::string keyword;
        std::vector<long long> ids;
    };
    const Case cases[] = {
        {"飞行员", {10004, 10114, 10130}},
        {"儿童", {10007, 10118}},
        {"TR90", {10005, 10110}},
        {"ｔｒ９０", {10005, 10110}},            // full width and lower case, as a Chinese keyboard types it
        {"钛 半框", {10006, 10101, 10113, 10117}}, // every word of the keyword, in any order
        {"半框，钛", {10006, 10101, 10113, 10117}},
        {"偏光镜", {10004, 10105, 10114, 10125, 10130}},
        {"墨镜", sunglasses},                      // sunglasses whatever their name says
        {"盒", {20002}},                           // accessories too
        {"眼镜盒", {20002}},
        {"眼镜布", {20001}},
        {"配件", {20001, 20002}},                  // accessories whatever their name says
        {"隐形眼镜", {}},                          // not sold here: an empty list
        {"<script>", {}},
        {std::string(5000, 'x'), {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.keyword.substr(0, 20));
        const Json reply = postSigned("keyword/search_words_result", {{"keyword", c.keyword}, {"type", "1"},
                                                                      {"sort_type", "0"}, {"page_size", "20"},
                                                                      {"page_index", "0"}});
        ASSERT_EQ(reply.value("code", 0), 1);
        ASSERT_TRUE(reply["data"].is_array());
        EXPECT_EQ(idsOf(reply["data"]), c.ids);
        EXPECT_FALSE(reply.value("has_more", true));
        for (const auto& row : reply["data"]) {
            const Json* entry = catalogueEntry(row["product_id"]);
            ASSERT_TRUE(entry);
            EXPECT_EQ(row["product_name"], (*entry)["name"]);
            EXPECT_EQ(fen(row["product_price"]), fen((*entry)["price"]));
            // The picture of its page's first colour.
            const Json detail =
                dataOf("product/detail_new", {{"product_id", std::to_string(row["product_id"].get<long long>())}});
            EXPECT_EQ(row["image_url"], detail["images"][0]["url"]);
        }
    }
    // Without a keyword, the whole catalogue, a page at a time.
    const Json all = postSigned("keyword/search_words_result", {{"keyword", ""}, {"type", "1"}, {"sort_type", "0"},
                                                                {"page_size", "20"}, {"page_index", "0"}});
    EXPECT_EQ(all["data"].size(), 20u);
    EXPECT_TRUE(all.value("has_more", false));
    EXPECT_EQ(all["data"][0]["product_id"], catalogue()[0]["product_id"]);
}

// Which catalogue field a sort code orders by, and whether the most come first.
struct SortCase {
    int code;
    const char* field;
    bool descending;
};

// The mall's and the function pages' bar: 销量, 大小, 重量; the first tap (arrow down, even code) lists the most first.
constexpr SortCase kBarSorts[] = {{1, "sales_month", false}, {2, "sales_month", true}, {3, "size", false},
                                  {4, "size", true},         {5, "weight", false},     {6, "weight", true}};
// The search results: 重量 2/1, 大小 4/3, 销量 5/6, the first code of each the most first.
constexpr SortCase kSearchSorts[] = {{1, "weight", false}, {2, "weight", true}, {3, "size", false},
                                     {4, "size", true},    {5, "sales_month", true}, {6, "sales_month", false}};

void expectSorted(const std::vector<long long>& ids, const SortCase& sort) {
    ASSERT_GE(ids.size(), 2u);
    std::vector<long long> values;
    for (long long id : ids) {
        const Json* entry = catalogueEntry(id);
        ASSERT_TRUE(entry) << id;
        // An accessory has no size or weight: it sorts as 0.
        values.push_back(entry->value(sort.field, 0LL));
    }
    const bool sorted = sort.descending ? std::is_sorted(values.rbegin(), values.rend())
                                        : std::is_sorted(values.begin(), values.end());
    EXPECT_TRUE(sorted) << "code " << sort.code << " by " << sort.field << ": " << testing::PrintToString(values);
    EXPECT_NE(values.front(), values.back()) << "the order shows";
}

TEST_F(DemoCatalogueTest, EveryListThatSortsFollowsTheCodesOfItsSortBar) {
    for (const auto& sort : kBarSorts) {
        SCOPED_TRACE("mall and functions, code " + std::to_string(sort.code));
        const Json mall = postSigned("version_three/product_mall_filter/list",
                                     {{"sort_type", std::to_string(sort.code)}, {"page_index", "1"},
                                      {"page_size", "100"}});
        EXPECT_EQ(mall["data"].size(), 45u);
        expectSorted(idsOf(mall["data"]), sort);
        // A function page's products, by their own sales and the catalogue's size and weight.
        for (const char* function : {"201", "202", "203", "204"}) {
            const Json page = dataOf("version_three/function_detail", {{"function_id", function},
                                                                       {"sort_type", std::to_string(sort.code)},
                                                                       {"page_index", "1"}, {"page_size", "20"}});
            std::vector<long long> values;
            for (const auto& product : page["function_product"]) {
                values.push_back(std::string(sort.field) == "sales_month"
                                     ? product["product_sales"].get<long long>()
                                     : (*catalogueEntry(product["product_id"]))[sort.field].get<long long>());
            }
            const bool sorted = sort.descending ? std::is_sorted(values.rbegin(), values.rend())
                                                : std::is_sorted(values.begin(), values.end());
            EXPECT_TRUE(sorted) << function << ": " << testing::PrintToString(values);
        }
    }
    for (const auto& sort : kSearchSorts) {
        SCOPED_TRACE("search, code " + std::to_string(sort.code));
        const Json found = postSigned("keyword/search_words_result", {{"keyword", "镜"}, {"type", "1"},
                                                                      {"sort_type", std::to_string(sort.code)},
                                                                      {"page_size", "100"}, {"page_index", "0"}});
        expectSorted(idsOf(found["data"]), sort);
    }
    // No sort chosen (0) or a code no bar sends: the catalogue's own order.
    for (const char* code : {"0", "7", "-1", "x"}) {
        const Json mall = dataOf("version_three/product_mall_filter/list",
                                 {{"sort_type", code}, {"page_index", "1"}, {"page_size", "100"}});
        EXPECT_EQ(idsOf(mall), idsOf(catalogue())) << code;
    }
    // 近视配镜 lists the frames that take lenses.
    std::vector<long long> frames;
    for (const auto& record : catalogue()) {
        if (record.value("takes_lenses", false)) frames.push_back(record["product_id"]);
    }
    const Json unsorted = dataOf("version_three/function_detail", {{"function_id", "201"}, {"sort_type", "0"}});
    EXPECT_EQ(idsOf(unsorted["function_product"]), frames);
}

// A folder of its own for a catalogue under test, removed afterwards.
class CatalogueFolder {
public:
    explicit CatalogueFolder(const std::string& name)
        : folder_(std::filesystem::temp_directory_path() /
                  ("kelvora-demo-" + name + "-" + std::to_string(::getpid()))) {
        std::filesystem::create_directories(folder_ / "catalogue");
        std::filesystem::create_directories(folder_ / "glass_lenses" / "list_new");
    }
    ~CatalogueFolder() { std::filesystem::remove_all(folder_); }
    CatalogueFolder(const CatalogueFolder&) = delete;
    CatalogueFolder& operator=(const CatalogueFolder&) = delete;

    void write(const char* file, const std::string& text) const {
        std::ofstream(folder_ / file, std::ios::binary | std::ios::trunc) << text;
    }
    const std::filesystem::path& path() const { return folder_; }

private:
    std::filesystem::path folder_;
};

constexpr const char* kGoodRecord = R"({"product_id": 1, "name": "好的", "price": "10", "stock": 8, "takes_lenses": true})";

// The catalogue and the lens list are the shop's own files: one that is cut short, empty or not a list, or a record
// with a field of the wrong kind or out of range, an id listed twice or a colour id two choices share, stops the
// loading with the file, the record and the field named, instead of opening a shop that quietly lacks it.
TEST(DemoCatalogueRecordsTest, ABrokenCatalogueStopsTheLoadNamingTheFileTheRecordAndTheField) {
    struct Case {
        const char* file;
        std::string text;
        std::vector<std::string> named; // in the error, after the file's path
    };
    const std::string good = kGoodRecord;
    auto second = [&good](const std::string& record) { return "[" + good + ", " + record + "]"; };
    const Case cases[] = {
        {DemoCatalogue::kProductsFile, "", {"is empty"}},
        {DemoCatalogue::kProductsFile, "[" + good + ", {\"product_id\": 2, \"na", {"is not JSON"}},
        {DemoCatalogue::kProductsFile, R"({"products": [)" + good + "]}", {"must be a list of products"}},
        {DemoCatalogue::kProductsFile, "[]", {"lists no products"}},
        {DemoCatalogue::kProductsFile, second("\"not a record\""), {"record 2", "is not an object"}},
        // 922337203685477581 × 10 + 1, its first colour id, is past the largest integer
        {DemoCatalogue::kProductsFile, second(R"({"product_id": 922337203685477581, "name": "大", "price": "1", "stock": 1})"),
         {"record 2", "\"product_id\" must be a whole number from 1 to 922337203685477580"}},
        {DemoCatalogue::kProductsFile, second(R"({"product_id": -4, "name": "负号", "price": "10", "stock": 1})"),
         {"record 2", "\"product_id\" must be a whole number"}},
        {DemoCatalogue::kProductsFile, second(R"({"product_id": 1, "name": "重复", "price": "99", "stock": 1})"),
         {"record 2 (product 1)", "\"product_id\" is listed twice"}},
        {DemoCatalogue::kProductsFile, second(R"({"product_id": 2, "name": "", "price": "10", "stock": 1})"),
         {"record 2 (product 2)", "\"name\" must be a text that is not empty"}},
        {DemoCatalogue::kProductsFile, second(R"({"product_id": 3, "name": "无价", "stock": 1})"),
         {"(product 3)", "\"price\" is missing"}},
        {DemoCatalogue::kProductsFile, second(R"({"product_id": 5, "name": "天价", "price": "1e300", "stock": 1})"),
         {"(product 5)", "\"price\" must be an amount"}},
        {DemoCatalogue::kProductsFile, second(R"({"product_id": 5, "name": "负库存", "price": "1", "stock": -7})"),
         {"(product 5)", "\"stock\" must be a whole number from 0 to 1000000"}},
        {DemoCatalogue::kProductsFile,
         second(R"({"product_id": 6, "name": "巨量", "price": 12.5, "stock": 99999999999999999})"),
         {"(product 6)", "\"stock\" must be a whole number from 0 to 1000000"}},
        {DemoCatalogue::kProductsFile, second(R"({"product_id": 6, "name": "没库存", "price": "1"})"),
         {"(product 6)", "\"stock\""}},
        {DemoCatalogue::kProductsFile, second(R"({"product_id": 6, "name": "轻", "price": "1", "stock": 1, "weight": 1.5})"),
         {"(product 6)", "\"weight\" must be a whole number"}},
        {DemoCatalogue::kProductsFile,
         second(R"({"product_id": 6, "name": "配镜", "price": "1", "stock": 1, "takes_lenses": "yes"})"),
         {"(product 6)", "\"takes_lenses\" must be true or false"}},
        {DemoCatalogue::kProductsFile,
         second(R"({"product_id": 6, "name": "秒杀", "price": "9", "stock": 1,
                    "flash_sale": {"price": "5", "units": 3, "left": 50}})"),
         {"(product 6), flash_sale", "\"left\" must be a whole number from 0 to 3"}},
        {DemoCatalogue::kProductsFile,
         second(R"({"product_id": 6, "name": "秒杀", "price": "9", "stock": 1,
                    "flash_sale": {"price": "5", "units": 3, "left": 1, "starts_in_minutes": "soon"}})"),
         {"flash_sale", "\"starts_in_minutes\" must be a whole number"}},
        {DemoCatalogue::kProductsFile,
         second(R"({"product_id": 6, "name": "特价", "price": "9", "stock": 1,
                    "offer": {"activity_id": 0, "name": "无效", "price": "1"}})"),
         {"(product 6), offer", "\"activity_id\" must be a whole number"}},
        {DemoCatalogue::kProductsFile,
         second(R"({"product_id": 7, "name": "怪颜色", "price": "10", "colours": [{"color_id": 71, "sizes": []}]})"),
         {"(product 7), colour 1", "\"sizes\" must list at least one size"}},
        {DemoCatalogue::kProductsFile, second(R"({"product_id": 8, "name": "颜色不是表", "price": "10", "colours": "红"})"),
         {"(product 8)", "\"colours\" must be a list"}},
        {DemoCatalogue::kProductsFile,
         second(R"({"product_id": 8, "name": "两份库存", "price": "10", "stock": 4,
                    "colours": [{"color_id": 81, "sizes": [{"size": "", "stock": 4}]}]})"),
         {"(product 8)", "\"stock\" cannot be given with \"colours\""}},
        {DemoCatalogue::kProductsFile,
         second(R"({"product_id": 8, "name": "同尺寸", "price": "10",
                    "colours": [{"color_id": 81, "sizes": [{"size": "", "stock": 1}, {"size": "", "stock": 2}]}]})"),
         {"(product 8), colour 1, size 2", "\"size\" names a size already listed"}},
        // 52 and 53 mm lenses are both of a medium frame, which the app knows one size of.
        {DemoCatalogue::kProductsFile,
         second(R"({"product_id": 8, "name": "同尺码", "price": "10",
                    "colours": [{"color_id": 81, "sizes": [{"size": "52口18-145", "stock": 1},
                                                           {"size": "53口17-140", "stock": 2}]}]})"),
         {"(product 8), colour 1, size 2", "\"size\" is of size M, as a size already listed"}},
        {DemoCatalogue::kProductsFile,
         second(R"({"product_id": 8, "name": "无镜片宽", "price": "10",
                    "colours": [{"color_id": 81, "sizes": [{"size": "M", "stock": 1}]}]})"),
         {"(product 8), colour 1, size 1", "\"size\" must begin with its lens width"}},
        {DemoCatalogue::kProductsFile,
         second(R"({"product_id": 8, "name": "太宽", "price": "10",
                    "colours": [{"color_id": 81, "sizes": [{"size": "85口18-145", "stock": 1}]}]})"),
         {"(product 8), colour 1, size 1", "\"size\" must begin with its lens width, from 30 to 80 mm"}},
        // Its size chart is drawn from all three measures.
        {DemoCatalogue::kProductsFile,
         second(R"({"product_id": 8, "name": "无镜腿", "price": "10",
                    "colours": [{"color_id": 81, "sizes": [{"size": "52口18", "stock": 1}]}]})"),
         {"(product 8), colour 1, size 1", "\"size\" must give its bridge, from 10 to 30 mm, and its temple"}},
        {DemoCatalogue::kProductsFile,
         second(R"({"product_id": 8, "name": "鼻梁太宽", "price": "10",
                    "colours": [{"color_id": 81, "sizes": [{"size": "52口40-145", "stock": 1}]}]})"),
         {"(product 8), colour 1, size 1", "\"size\" must give its bridge"}},
        {DemoCatalogue::kProductsFile,
         second(R"({"product_id": 8, "name": "多余", "price": "10",
                    "colours": [{"color_id": 81, "sizes": [{"size": "52口18-145mm", "stock": 1}]}]})"),
         {"(product 8), colour 1, size 1", "\"size\" must give its bridge"}},
        // Product 1's own colours are made as 11 and 12.
        {DemoCatalogue::kProductsFile,
         second(R"({"product_id": 9, "name": "撞色", "price": "10",
                    "colours": [{"color_id": 12, "sizes": [{"size": "", "stock": 1}]}]})"),
         {"(product 9)", "colour id 12, which is already a colour of product 1"}},
        {DemoCatalogue::kProductsFile,
         second(R"({"product_id": 9, "name": "同色", "price": "10",
                    "colours": [{"color_id": 91, "sizes": [{"size": "", "stock": 1}]},
                                {"color_id": 91, "sizes": [{"size": "", "stock": 1}]}]})"),
         {"(product 9)", "colour id 91, which is already a colour of product 9"}},
        {DemoCatalogue::kLensesFile, "{ not json", {"is not JSON"}},
        {DemoCatalogue::kLensesFile, R"([{"glass_lens_id": 601, "name": "1.56", "price": "60"},
                                         {"glass_lens_id": 601, "name": "1.60", "price": "168"}])",
         {"lens 2", "\"glass_lens_id\" is listed twice"}},
        {DemoCatalogue::kLensesFile, R"([{"glass_lens_id": 601, "name": "1.56", "price": "-60"}])",
         {"lens 1", "\"price\" must be an amount of 0 or more"}},
    };
    const CatalogueFolder folder("catalogue");
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.file) + ": " + c.text);
        folder.write(DemoCatalogue::kProductsFile, "[" + good + "]");
        std::filesystem::remove(folder.path() / DemoCatalogue::kLensesFile);
        folder.write(c.file, c.text);
        std::string error;
        EXPECT_FALSE(DemoCatalogue::load(folder.path(), error));
        const std::string file = (folder.path() / c.file).string();
        ASSERT_TRUE(error.starts_with("catalogue " + file + ": ")) << error;
        std::size_t at = file.size();
        for (const auto& part : c.named) {
            at = error.find(part, at);
            EXPECT_NE(at, std::string::npos) << "\"" << part << "\" in order in: " << error;
            if (at == std::string::npos) break;
        }
        // The shop does not open on it either.
        DemoStore store;
        std::string storeError;
        EXPECT_FALSE(store.open(folder.path(), demoshop::kRegionTree, storeError));
        EXPECT_EQ(storeError, error);
    }
}

// What a good record gives: made choices share its stock out, given ones keep theirs, its sale and offer hold, and
// files left out are an empty shop and no lenses.
TEST(DemoCatalogueRecordsTest, AGoodCatalogueIsReadWholeAndMissingFilesAreAnEmptyShop) {
    const CatalogueFolder folder("good-catalogue");
    std::string error;
    auto empty = DemoCatalogue::load(folder.path(), error);
    ASSERT_TRUE(empty) << error;
    EXPECT_TRUE(empty->products().empty());
    EXPECT_TRUE(empty->lenses().empty());

    folder.write(DemoCatalogue::kProductsFile, "[" + std::string(kGoodRecord) + R"(,
        {"product_id": "922337203685477580", "name": "最大", "price": 12.5, "stock": 1000000,
         "flash_sale": {"price": "5", "units": 3, "left": 3, "starts_in_minutes": -60},
         "offer": {"activity_id": 12, "name": "限时特价", "price": "9.9"}},
        {"product_id": 8, "name": "镜布", "price": "10", "accessory": true,
         "colours": [{"color_id": 81, "color_name": "灰色", "sizes": [{"size": "", "stock": 4}]}]}])");
    folder.write(DemoCatalogue::kLensesFile, R"([{"glass_lens_id": 601, "name": "1.56非球面镜片", "price": "60"}])");
    const auto catalogue = DemoCatalogue::load(folder.path(), error);
    ASSERT_TRUE(catalogue) << error;
    ASSERT_EQ(catalogue->products().size(), 3u);
    EXPECT_EQ(catalogue->product(1)->openingStock(), 8);
    const auto* largest = catalogue->product(922337203685477580);
    ASSERT_TRUE(largest);
    EXPECT_EQ(largest->colours.back().id, std::numeric_limits<std::int64_t>::max() - 5) << "its made colour ids fit";
    EXPECT_EQ(largest->openingStock(), 1000000);
    ASSERT_TRUE(largest->flashSale && largest->offer);
    EXPECT_EQ(largest->flashSale->left, 3);
    EXPECT_EQ(largest->flashSale->startsInMinutes, -60);
    EXPECT_EQ(largest->offer->priceFen, 990);
    EXPECT_EQ(catalogue->product(8)->openingStock(), 4);
    EXPECT_EQ(catalogue->defaultLens(*catalogue->product(1))->value("glass_lens_id", 0), 601);
}

// The demo shop's program run on `fixtures` until it ends by itself (killed after 30 s): its exit code (-1 when it
// did not end) and what it wrote to stderr.
std::pair<int, std::string> runShopServer(const std::filesystem::path& fixtures, const std::filesystem::path& logs) {
    std::vector<std::string> args = {KELVORA_SHOP_SERVER_PROGRAM, "--fixtures", fixtures.string(), "--port", "0"};
    std::vector<char*> argv;
    for (auto& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    const auto errFile = logs / "stderr.txt";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, (logs / "stdout.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0600);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) return {-1, "could not start " + args[0]};
    int status = 0;
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (waitpid(pid, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > giveUp) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            return {-1, "still running after 30 s"};
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    std::ifstream err(errFile, std::ios::binary);
    std::stringstream text;
    text << err.rdbuf();
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, text.str()};
}

// The demo shop's program does not open on a broken catalogue: it ends with a failure code and says which file and
// which field of which record are wrong.
TEST(DemoShopProgramTest, ABrokenCatalogueStopsTheStartNamingTheFileAndTheFault) {
    const CatalogueFolder folder("program");
    folder.write(DemoCatalogue::kProductsFile,
                 "[" + std::string(kGoodRecord) + R"(, {"product_id": 5, "name": "负库存", "price": "1", "stock": -7}])");
    const auto [exitCode, err] = runShopServer(folder.path(), folder.path());
    EXPECT_EQ(exitCode, 1) << err;
    EXPECT_NE(err.find((folder.path() / DemoCatalogue::kProductsFile).string() + ": record 2 (product 5): \"stock\""),
              std::string::npos)
        << err;
}

} // namespace
