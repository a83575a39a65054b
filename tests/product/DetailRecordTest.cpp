/*
 * Checks how a product detail reply becomes a KVRGlassDetailObj and how the record turns back into
 * a dictionary. initWithDict keeps the reply in dict and converts its values into text, integer
 * and list fields, while getDictFromDetailObj builds a new dictionary from the record. The tests
 * go from a full reply through partial and malformed ones to replies that are no object at all,
 * and end with a second fill through setDataWithDict.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "app/product/KVRGlassDetailObj.h"

namespace {

// Parsed anew at each call, so the tests compare the record with a separate copy. Several values
// that the record holds as text, such as product_id 1024, are numbers here, which covers the
// conversion too.
base::Json fullDetail() {
    return base::Json::parse(R"({
        "product_id": 1024, "productIdNum": 1024, "name": "圆框眼镜", "price": 199, "delivery_fee": 12.5,
        "detail_url": "https://shop.example/detail/1024.html", "share_url": "https://shop.example/s/1024",
        "guarantee": ["正品保证", "七天退换"], "images": [{"url": "https://img.example/1.png", "corlor_id": "3"}],
        "inventory": [], "inventoryList_new": [{"color_id": "3", "color_name": "黑色", "sizeVos": []}],
        "merchant_id": 9, "merchant_im_id": "kvr9", "merchantImIdNum": 9, "merchant_name": "Kelvora",
        "property": [{"name": "材质", "value": "钛"}, {"name": "是否可配其他镜片", "value": "可配光学镜片"}],
        "sales_month": 35
    })");
}

TEST(DetailRecordTest, FullDetailFillsEveryFieldInItsForm) {
    auto record = KVRGlassDetailObj::initWithDict(fullDetail());
    // ASSERT ends the test here if dict is empty, because the next line dereferences it.
    ASSERT_TRUE(record->dict);
    EXPECT_EQ(*record->dict, fullDetail());
    EXPECT_EQ(record->product_id, "1024");
    EXPECT_EQ(record->name, "圆框眼镜");
    // A whole price gains one decimal, 199 becoming "199.0". Ids and the sales count become text
    // without one.
    EXPECT_EQ(record->price, "199.0");
    EXPECT_EQ(record->delivery_fee, "12.5");
    EXPECT_EQ(record->merchant_id, "9");
    EXPECT_EQ(record->sales_month, "35");
    EXPECT_EQ(record->salesMonthInt, 35);
    EXPECT_EQ(record->productIdInt, 1024);
    EXPECT_EQ(record->merchantImIdInt, 9);
    ASSERT_TRUE(record->images);
    EXPECT_EQ((*record->images)[0].at("url"), "https://img.example/1.png");
    EXPECT_TRUE(record->optionalGlasses);
    EXPECT_FALSE(record->inventorys);

    base::Json out = record->getDictFromDetailObj();
    // The reply has 17 keys, so the result is not a copy of dict. The price shows the same: it
    // went in as the number 199 and comes out as text.
    EXPECT_EQ(out.size(), 15u);
    EXPECT_EQ(out.at("price"), "199.0");
    EXPECT_EQ(out.at("guarantee"), fullDetail().at("guarantee"));
}

// Partial and malformed detail objects: what each field reads as.
TEST(DetailRecordTest, PartialAndMalformedDetailsReadAsEmptyValues) {
    struct Case {
        const char* name;
        const char* json;
        std::optional<std::string> price;
        std::optional<std::string> merchantName;
        std::optional<std::string> salesMonth;
        // Read from the leading digits of a text, so "35件" gives 35. A number too large for the
        // type, such as 1e30, stops at the maximum instead of overflowing.
        std::int64_t salesMonthInt;
        // The first property entry with the fitting name decides, so an earlier 不可配 beats a later
        // match. Entries of the wrong shape are passed over without ending the search.
        bool optionalGlasses;
        // True for an empty list as well; null or plain text in its place gives false.
        bool hasGuarantee;
    };
    const Case cases[] = {
        {"empty object", "{}", "0.0", std::nullopt, std::nullopt, 0, false, false},
        {"price as decimal text", R"({"price":"12"})", "12.0", std::nullopt, std::nullopt, 0, false, false},
        {"nulls count as missing", R"({"merchant_name":null,"price":null,"guarantee":null,"sales_month":null})",
         "0.0", std::nullopt, std::nullopt, 0, false, false},
        {"wrong kinds", R"({"merchant_name":{"a":1},"guarantee":"正品","sales_month":[1],"price":[3]})", "0.0",
         std::nullopt, std::nullopt, 0, false, false},
        {"sales month as text", R"({"sales_month":"35件"})", "0.0", std::nullopt, "35件", 35, false, false},
        {"later fitting entry is ignored",
         R"({"property":[{"name":"是否可配其他镜片","value":"不可配"},{"name":"是否可配其他镜片","value":"可配光学镜片"}]})",
         "0.0", std::nullopt, std::nullopt, 0, false, false},
        {"malformed property entries are skipped",
         R"({"property":[null,"x",{"name":1},{"name":"是否可配其他镜片","value":"可配光学镜片"}],"guarantee":[]})",
         "0.0", std::nullopt, std::nullopt, 0, true, true},
        // A price beyond any amount of fen is no amount: shown as 0.0, never as "inf".
        {"huge numbers", R"({"price":1e300,"sales_month":1e30})", "0.0", std::nullopt, "1e+30",
         std::numeric_limits<std::int64_t>::max(), false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto record = KVRGlassDetailObj::initWithDict(base::Json::parse(c.json));
        EXPECT_EQ(record->price, c.price);
        EXPECT_EQ(record->merchant_name, c.merchantName);
        EXPECT_EQ(record->sales_month, c.salesMonth);
        EXPECT_EQ(record->salesMonthInt, c.salesMonthInt);
        EXPECT_EQ(record->optionalGlasses, c.optionalGlasses);
        EXPECT_EQ(static_cast<bool>(record->guarantee), c.hasGuarantee);
        // None of the inputs has a share_url, and the key is left out of the dictionary rather
        // than written as null.
        EXPECT_FALSE(record->getDictFromDetailObj().contains("share_url"));
    }
}

TEST(DetailRecordTest, NonDictionaryRepliesGiveAnEmptyRecord) {
    // Each text is valid JSON, so parsing succeeds and the record itself has to cope with the
    // wrong kind.
    for (const char* json : {"null", "[1,2]", "\"text\"", "7"}) {
        SCOPED_TRACE(json);
        auto record = KVRGlassDetailObj::initWithDict(base::Json::parse(json));
        EXPECT_FALSE(record->dict);
        EXPECT_FALSE(record->name);
        EXPECT_EQ(record->price, "0.0");
        EXPECT_FALSE(record->optionalGlasses);
        // The price is the one entry because it falls back to "0.0"; fields without a value add no
        // key.
        EXPECT_EQ(record->getDictFromDetailObj(), (base::Json{{"price", "0.0"}}));
    }
}

TEST(DetailRecordTest, SetDataLeavesTheKeptDictionaryAlone) {
    auto record = KVRGlassDetailObj::initWithDict(fullDetail());
    // The new dictionary has a name but no property list, so a fitting rule that read it would
    // turn false.
    record->setDataWithDict(base::Json{{"name", "方框"}});
    EXPECT_EQ(record->name, "方框");
    EXPECT_EQ(*record->dict, fullDetail());
    EXPECT_TRUE(record->optionalGlasses) << "the fitting rule reads the kept dictionary";
}

} // namespace
