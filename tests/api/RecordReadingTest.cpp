// Reading of the model records from server replies: the shared conversions, lists, computed fields and hostile
// input.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include <nlohmann/json.hpp>

#include "platform/base/TimeZone.h"
#include "tests/api/AllRecords.h"

using base::Json;

namespace {

// ---------- shared conversions ----------

struct TextCase {
    // Label of the row, put into the failure trace so that a failing value can be told from its
    // neighbours in the loop.
    const char* name;
    Json value;
    // No value means the field must stay unset. That is a different result from an empty text, and
    // the table has a row for each.
    std::optional<std::string> expected;
};

// A text is kept as it is, while other kinds are turned into text: 12.5 gives "12.5", true gives
// "1" and an array gives its compact JSON form. Null gives no text at all, whereas an empty text
// stays an empty text. The large integer is 2^32 + 1, so a conversion that passed through 32 bits
// would give "1" and fail.
TEST(RecordReading, TextFieldsKeepTextsAndUseTheTextFormOfNumbers) {
    const TextCase cases[] = {
        {"text", "张三", "张三"},
        {"empty text", "", ""},
        {"integer", 10, "10"},
        {"fraction", 12.5, "12.5"},
        {"negative", -2.75, "-2.75"},
        {"large integer", 4294967297LL, "4294967297"},
        {"boolean", true, "1"},
        {"null", nullptr, std::nullopt},
        {"array", Json::array({1, 2}), "[1,2]"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The same value goes under two keys, which shows that both fields share one conversion
        // rule.
        const auto user = KVRUser::userWithDict(Json{{"nick_name", c.value}, {"birthday", c.value}});
        EXPECT_EQ(user->nickName, c.expected);
        EXPECT_EQ(user->birthday, c.expected);
    }
    // A missing key reads the same as a null: the field has no value.
    EXPECT_EQ(KVRUser::userWithDict(Json::object())->nickName, std::nullopt);
}

// One input with its two expected readings, since integer fields and real fields treat the same
// value differently.
struct NumberCase {
    const char* name;
    Json value;
    std::int64_t integer;
    double real;
};

// Numeric texts are read from their start: in " 62mm" the leading space is skipped and the reading
// stops at the first letter, giving 62. A text without a leading number gives 0. Integer fields
// cut toward zero, so -2.75 becomes -2 and not -3, and 1e300 stops at the largest 64-bit value
// instead of overflowing.
TEST(RecordReading, NumbersAcceptNumbersAndNumericTexts) {
    const NumberCase cases[] = {
        {"integer", 62, 62, 62.0},
        {"text", "62", 62, 62.0},
        {"text with prefix", " 62mm", 62, 62.0},
        {"fraction cut toward zero", -2.75, -2, -2.75},
        {"fraction text", "-2.75", -2, -2.75},
        {"above 32 bits", 9007199254740993LL, 9007199254740993LL, 9007199254740992.0},
        {"not numeric", "abc", 0, 0.0},
        {"boolean", true, 1, 1.0},
        {"null", nullptr, 0, 0.0},
        {"object", Json{{"a", 1}}, 0, 0.0},
        {"huge", 1e300, std::numeric_limits<std::int64_t>::max(), 1e300},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // "pupil_distance" fills an integer field and "left_sphere" a real one, so a single record
        // exercises both conversions.
        const auto optometry =
            KVROptometry::optometryWithDictionary(Json{{"pupil_distance", c.value}, {"left_sphere", c.value}});
        // The row 9007199254740993 is 2^53 + 1, which a double cannot hold. It must arrive here
        // unchanged, so an integer must not take a detour through a double, while the real field
        // below rounds it to 9007199254740992.
        EXPECT_EQ(optometry->pd, c.integer);
        EXPECT_DOUBLE_EQ(optometry->leftDegree, c.real);
    }
}

// A number is true when it is not zero, with no cut to an integer first: 0.5 is true. For texts,
// leading spaces, a sign and zeros are passed over and the next character decides, so " +0009" is
// true through its 9 and "YES" through its Y, while "0", "no" and an empty text are false.
TEST(RecordReading, FlagsFollowThePlatformBooleanRule) {
    const std::pair<Json, bool> cases[] = {
        {true, true}, {false, false}, {1, true},   {0, false},  {2, true},     {0.5, true},      {"YES", true},
        {"true", true}, {" +0009", true}, {"0", false}, {"no", false}, {"", false}, {nullptr, false},
    };
    for (const auto& [value, expected] : cases) {
        SCOPED_TRACE(value.dump());
        EXPECT_EQ(KVRCheck::checkWithDictionary(Json{{"is_attendance", value}})->isAttendance, expected);
    }
    // A missing flag is false, the same result as a null one.
    EXPECT_FALSE(KVRCheck::checkWithDictionary(Json::object())->isAttendance);
}

// Each factory given something other than a dictionary returns a record with every field empty.
TEST(RecordReading, NonDictionaryInputGivesEmptyRecords) {
    // The first input wraps a valid dictionary in a list. Its user_id of 5 must not be found,
    // because the factories do not look inside a list for a record.
    const Json inputs[] = {Json::array({Json{{"user_id", 5}}}), "user_id", 42, nullptr, true};
    for (const auto& input : inputs) {
        SCOPED_TRACE(input.dump());
        const auto user = KVRUser::userWithDict(input);
        // Empty means 0 for numbers, no value for texts and false for flags.
        EXPECT_EQ(user->userID, 0);
        EXPECT_EQ(user->access_token, std::nullopt);
        EXPECT_FALSE(user->isLogin);

        const auto order = KVROrder::orderWithDict(input);
        EXPECT_EQ(order->orderId, 0);
        // The distinction matters to callers: an order built from a dictionary without "items" has
        // a list of size zero, while one built from something that is no dictionary has no list to
        // dereference.
        EXPECT_EQ(order->orderItems, std::nullopt) << "no list at all, not an empty one";

        EXPECT_EQ(KVRCart3Info::CartInfo3WithDictionary(input)->cart_items, std::nullopt);
        EXPECT_EQ(KVRShare::shareWithDict(input)->items, std::nullopt);
        // No date is computed here. A dictionary that merely lacks "create_time" is treated as
        // stamp 0 and gives a 1970 date instead, as the share date test shows.
        EXPECT_EQ(KVRShare::shareWithDict(input)->createTime, std::nullopt);
        EXPECT_EQ(KVRMyWallet::myWalletWithDictionary(input)->flowTable, std::nullopt);
        EXPECT_EQ(KVRArea::areaWithDict(input)->provinces, std::nullopt);
        EXPECT_EQ(KVRCartInfo::CartInfoWithDictionary(input)->cart_items, std::nullopt);
        // This field is a handle to a raw JSON value, so its empty state is a null handle and not
        // a missing optional.
        EXPECT_EQ(KVRAdPage::adPageWithDict(input)->hasAd, nullptr);
        EXPECT_EQ(KVRMineOrderBadgeInfo::mineOrderBadgeInfoWithDictionary(input)->payment, std::nullopt);
        EXPECT_EQ(KVRAddress::addressWithDict(input)->provinceName, std::nullopt);
        EXPECT_EQ(KVRThemeMoreInfo::themeMoreInfoWithDictionary(input)->theme_id, std::nullopt);
        // The new-user offer keeps an empty product list even then.
        const auto enjoy = KVRNewUserEnjoy::enjoyWithDict(input);
        // The fatal form stops the test before the next line would dereference a missing list.
        ASSERT_TRUE(enjoy->products);
        EXPECT_TRUE(enjoy->products->empty());
    }
}

// Replies where every key holds a value of the wrong kind, or where containers are nested in odd places, read as
// empty values and never fail.
TEST(RecordReading, HostileRepliesNeverFail) {
    // The checks after the loop pick these inputs by index: 1 has lists of the wrong kind, 2 has
    // mixed elements, 3 has out-of-range numbers and 5 is a list at the top. Add new inputs at the
    // end, or those checks will read the wrong reply.
    const Json inputs[] = {
        Json::object(),
        Json{{"items", "not a list"}, {"cart_items", Json{{"a", 1}}}, {"areas", 7}, {"products", nullptr}},
        Json{{"items", Json::array({nullptr, 1, "x", Json::array(), Json{{"product_id", "9"}}})},
             {"flow_function", Json::array({Json::array({1})})},
             {"cities", Json::array({Json{{"districts", "x"}}})}},
        Json{{"create_time", 1e300}, {"total_count", -1e300}, {"user_id", "99999999999999999999999"}},
        Json{{"create_time", "-9999999999999999"}, {"price", "nan"}, {"inventory", "-inf"}},
        Json::array({Json{{"items", Json::array({Json::object()})}}}),
    };
    for (const auto& input : inputs) {
        SCOPED_TRACE(input.dump());
        // Every record class, and every archived one through an archive and back.
        records_testing::buildEveryRecord(input);
    }

    // Lists of the wrong kind read as empty lists.
    const auto order = KVROrder::orderWithDict(inputs[1]);
    // "items" is a text in this reply. The list still exists, because the reply itself is a
    // dictionary.
    ASSERT_TRUE(order->orderItems);
    EXPECT_TRUE(order->orderItems->empty());
    const auto cart = KVRCart3Info::CartInfo3WithDictionary(inputs[1]);
    // Here the list key holds a dictionary, which is not taken as a single line of the cart.
    ASSERT_TRUE(cart->cart_items);
    EXPECT_TRUE(cart->cart_items->empty());
    const auto area = KVRArea::areaWithDict(inputs[1]);
    ASSERT_TRUE(area->provinces);
    EXPECT_TRUE(area->provinces->empty());
    const auto offer = KVRNewUserEnjoy::enjoyWithDict(inputs[1]);
    // A null under "products" counts as a wrong kind too and gives the same empty list.
    ASSERT_TRUE(offer->products);
    EXPECT_TRUE(offer->products->empty());

    // Elements of the wrong kind give empty children in their places.
    const auto mixed = KVROrder::orderWithDict(inputs[2]);
    ASSERT_TRUE(mixed->orderItems);
    // The elements are null, 1, "x", an empty list and a dictionary. None is dropped, so positions
    // in the record match positions in the reply. The size check is fatal because the lines below
    // index up to 4.
    ASSERT_EQ(mixed->orderItems->size(), 5u);
    for (std::size_t i = 0; i < 4; ++i) EXPECT_EQ((*mixed->orderItems)[i]->productId, 0);
    // The one proper element keeps index 4, and its text "9" is converted to the number 9.
    EXPECT_EQ((*mixed->orderItems)[4]->productId, 9);
    // The wallet's tasks and calendar days skip such elements instead: an odd entry is no empty row.
    const auto wallet = KVRMyWallet::myWalletWithDictionary(inputs[2]);
    ASSERT_TRUE(wallet->flowFunction);
    // The reply holds one task entry, the list [1]. Being no dictionary it is skipped, which
    // leaves size 0 where an order would have had one empty line.
    EXPECT_TRUE(wallet->flowFunction->empty());
    const auto province = KVRProvince::provinceWithDict(inputs[2]);
    ASSERT_TRUE(province->cities);
    // The city is a dictionary and is kept, although its "districts" is a text. The fault in the
    // inner list empties that list alone and not the city around it.
    ASSERT_EQ(province->cities->size(), 1u);
    ASSERT_TRUE(province->cities->front()->districts);
    EXPECT_TRUE(province->cities->front()->districts->empty());

    // Out-of-range numbers stop at the ends of the 64-bit range.
    EXPECT_EQ(KVRUser::userWithDict(inputs[3])->userID, std::numeric_limits<std::int64_t>::max());

    // A list at the top is no dictionary: empty records, without lists.
    const auto fromList = KVROrder::orderWithDict(inputs[5]);
    // The order inside the list is not unwrapped, even though it has an "items" list of its own.
    EXPECT_EQ(fromList->orderId, 0);
    EXPECT_EQ(fromList->orderItems, std::nullopt);
}

// ---------- current user and prescriptions ----------

TEST(UserRecord, ReadsMemberReplyWithoutSettingSignIn) {
    // The id is 2^33 + 1, so a cut to 32 bits would show as 1. The birthday comes as a number and
    // the gender as a text, each the opposite of the field's type, so both must pass through the
    // conversions.
    const auto user = KVRUser::userWithDict(Json{{"user_id", 8589934593LL},
                                                 {"access_token", "tok"},
                                                 {"birthday", 19900101},
                                                 {"gender", "1"},
                                                 {"user_im_id", "kv_8589934593"},
                                                 {"is_login", true}});
    EXPECT_EQ(user->userID, 8589934593LL);
    EXPECT_EQ(user->access_token, "tok");
    EXPECT_EQ(user->birthday, "19900101");
    EXPECT_EQ(user->gender, 1);
    EXPECT_EQ(user->userIMID, "kv_8589934593");
    EXPECT_EQ(user->device_id, std::nullopt);
    // The reply says "is_login" is true, yet the record stays signed out: this factory does not
    // take the sign-in state from the reply.
    EXPECT_FALSE(user->isLogin);
}

// These fields hold raw JSON, so the number 1 stays a number instead of becoming the text "1", and
// a list stays a list. Callers must check the handle before they dereference it.
TEST(AdPageRecord, KeepsValuesOfAnyKindUnchanged) {
    const auto page = KVRAdPage::adPageWithDict(Json{{"has_ad", 1}, {"image_url", Json::array({"a"})}});
    ASSERT_TRUE(page->hasAd);
    EXPECT_EQ(*page->hasAd, Json(1));
    ASSERT_TRUE(page->imageUrl);
    EXPECT_EQ(*page->imageUrl, Json::array({"a"}));
    // A null in the reply gives an empty handle, not a handle to a JSON null, so one check covers
    // both a null and a missing key.
    EXPECT_EQ(KVRAdPage::adPageWithDict(Json{{"has_ad", nullptr}})->hasAd, nullptr);
}

// Field types decide the reading: "62" becomes the number 62 for the pupil distance, while the
// number 1 under "image_has" becomes the text "1".
TEST(OptometryRecord, ReadsRefractionAndNeverDefault) {
    const auto optometry = KVROptometry::optometryWithDictionary(Json{{"left_sphere", -2.75},
                                                                      {"left_axis", 180},
                                                                      {"pupil_distance", "62"},
                                                                      {"optometry_image_url", "http://x/p.jpg"},
                                                                      {"image_has", 1},
                                                                      {"isDefault", true}});
    EXPECT_DOUBLE_EQ(optometry->leftDegree, -2.75);
    EXPECT_EQ(optometry->leftAxial, 180);
    EXPECT_EQ(optometry->pd, 62);
    EXPECT_EQ(optometry->optometryImage, "http://x/p.jpg");
    EXPECT_EQ(optometry->imageHas, "1");
    // The reply sends "isDefault" as true and the record still says false, so code that needs this
    // flag must set it after reading.
    EXPECT_FALSE(optometry->isDefault);
}

// ---------- products and wallet ----------

TEST(ProductRecords, PriceIsSinglePrecisionAndOfferListsKeepOrder) {
    // The comparison is exact on purpose. 19.9 has no exact binary form, and its float and double
    // values differ, so a price kept in double precision would not equal 19.9f.
    EXPECT_EQ(KVRProduct::productWithDictionary(Json{{"price", "19.9"}})->price, 19.9f);
    const auto enjoy = KVRNewUserEnjoy::enjoyWithDict(
        Json{{"share_url", "u"}, {"products", Json::array({Json{{"product_id", 1}}, "junk", Json{{"product_id", 2}}})}});
    ASSERT_TRUE(enjoy->products);
    // The junk text in the middle still takes a place, so the second real product stays at index
    // 2.
    ASSERT_EQ(enjoy->products->size(), 3u);
    EXPECT_EQ((*enjoy->products)[0]->productID, 1);
    EXPECT_EQ((*enjoy->products)[1]->productID, 0) << "a non-dictionary element gives an empty product";
    EXPECT_EQ((*enjoy->products)[2]->productID, 2);
    const auto withoutList = KVRNewUserEnjoy::enjoyWithDict(Json{{"share_url", "u"}});
    // With the key missing the list is present and empty, so callers can loop over it without a
    // check.
    ASSERT_TRUE(withoutList->products);
    EXPECT_TRUE(withoutList->products->empty());
}

TEST(WalletRecords, BuildListsInReplyOrder) {
    Json functions = Json::array();
    for (int i = 1; i <= 3; ++i) functions.push_back(Json{{"id", i}});
    Json days = Json::array();
    // The index is a real number in steps of 1000, which lets the check on the last day tell both
    // its place and its value: day 7 must give 7000.
    for (int i = 1; i <= 7; ++i) days.push_back(Json{{"index", 1000.0 * i}, {"is_checked", i % 2}});
    const auto wallet = KVRMyWallet::myWalletWithDictionary(
        Json{{"flow", "30"}, {"flow_function", functions}, {"flow_table", days}, {"time_stamp", 5}});
    EXPECT_EQ(wallet->flow, 30);
    // The reply carries a "time_stamp" of 5, but the field stays at 0 after reading.
    EXPECT_EQ(wallet->timeStamp, 0.0);
    // Both lists must exist before their sizes are read, and the sizes must match before the
    // elements are indexed.
    ASSERT_TRUE(wallet->flowFunction && wallet->flowTable);
    ASSERT_EQ(wallet->flowFunction->size(), 3u);
    ASSERT_EQ(wallet->flowTable->size(), 7u);
    EXPECT_EQ((*wallet->flowFunction)[2]->ID, 3);
    EXPECT_DOUBLE_EQ((*wallet->flowTable)[6]->index, 7000.0);

    const auto noTable = KVRCheck::checkWithDictionary(Json{{"flow", 1}});
    // A check-in record from a dictionary without "flow_table" has an empty list, not a missing
    // one.
    ASSERT_TRUE(noTable->flowTable);
    EXPECT_TRUE(noTable->flowTable->empty());
}

// The value is read as a real number and compared with zero, so 0.25 counts as checked. This is
// not the flag rule of the attendance field: "yes" has no leading number, reads as 0 and leaves
// the day unchecked.
TEST(WalletRecords, CalendarDayIsCheckedWhenItsValueIsNotZero) {
    const std::pair<Json, bool> cases[] = {{0.0, false}, {0, false}, {"0", false}, {1, true},
                                           {2, true},    {0.25, true}, {"yes", false}};
    for (const auto& [value, expected] : cases) {
        SCOPED_TRACE(value.dump());
        EXPECT_EQ(KVRFlowTable::flowTableWithDictionary(Json{{"is_checked", value}})->isChecked, expected);
    }
    // A missing value reads as 0, so the day is unchecked.
    EXPECT_FALSE(KVRFlowTable::flowTableWithDictionary(Json::object())->isChecked);
}

// The list is not turned into records. A dictionary and a plain text may stand side by side, and
// both come back unchanged, so whoever reads the list must check the kind of each element.
TEST(WalletRecords, CarrierListsAreKeptAsReceived) {
    const Json mobile = Json::array({Json{{"flow", 30}}, "10M"});
    const auto carriers = KVRPhoneOperator::phoneOperatorWithDictionary(Json{{"china_mobile", mobile}});
    ASSERT_TRUE(carriers->chinaMobile);
    EXPECT_EQ(*carriers->chinaMobile, mobile);
    // A carrier missing from the reply has an empty handle, not an empty list.
    EXPECT_EQ(carriers->chinaUnicom, nullptr);
}

TEST(InvitationRecords, ReadFlowTextAndMissingLink) {
    EXPECT_EQ(KVRInvitationCodeFlow::invitationCodeFlowWithDictionary(Json{{"flow", "30"}})->flow, 30);
    const auto result = KVRInvitationCodeGetFlow::invitationCodeGetFlowWithDictionary(Json{{"invitation_code", "AB12"}});
    EXPECT_EQ(result->invitationCode, "AB12");
    // A missing link is no value rather than an empty text, so it can be told apart from a link
    // that was sent empty.
    EXPECT_EQ(result->shareUrl, std::nullopt);
}

// ---------- orders ----------

TEST(OrderRecords, ReadLinesAndWidenTheCount) {
    // The id 3000000000 is above the signed 32-bit limit of 2147483647. The count is sent as an
    // integer but held as a real number, and the stamp is kept as the digits received, unlike the
    // share record, which formats its stamp as a date.
    const auto order = KVROrder::orderWithDict(Json{{"order_id", 3000000000LL},
                                                    {"total_count", 3},
                                                    {"total_delivery_fee", "8.5"},
                                                    {"create_time", 1451649600000LL},
                                                    {"items", Json::array({Json{{"product_name", "圆框"}}, 5})}});
    EXPECT_EQ(order->orderId, 3000000000LL);
    EXPECT_DOUBLE_EQ(order->totalCount, 3.0);
    EXPECT_DOUBLE_EQ(order->deliveryFee, 8.5);
    EXPECT_EQ(order->createTime, "1451649600000");
    ASSERT_TRUE(order->orderItems);
    ASSERT_EQ(order->orderItems->size(), 2u);
    EXPECT_EQ((*order->orderItems)[0]->name, "圆框");
    // The second entry is the number 5. It becomes a line with no name and id 0, so the number
    // itself is not taken as an id.
    EXPECT_EQ((*order->orderItems)[1]->name, std::nullopt);
    EXPECT_EQ((*order->orderItems)[1]->orderItemId, 0);

    const auto noItems = KVROrder::orderWithDict(Json{{"order_id", 1}});
    // The order is a dictionary, so its list exists even though "items" was not sent.
    ASSERT_TRUE(noItems->orderItems);
    EXPECT_TRUE(noItems->orderItems->empty());
}

// The cap starts at 100: 99 is shown as it is and 100 becomes "99+". The count is judged as a
// number even when sent as text, so "150" is capped too. Negative counts pass through unchanged,
// and null gives no badge text rather than "0".
TEST(OrderRecords, BadgeCountsOfAHundredOrMoreShowAsCapped) {
    const std::pair<Json, std::optional<std::string>> cases[] = {
        {0, "0"}, {99, "99"}, {100, "99+"}, {250, "99+"}, {-1, "-1"}, {"150", "99+"}, {nullptr, std::nullopt},
    };
    for (const auto& [value, expected] : cases) {
        SCOPED_TRACE(value.dump());
        // The same count goes under all four keys, so a badge that followed a rule of its own
        // would fail here.
        const auto badges = KVRMineOrderBadgeInfo::mineOrderBadgeInfoWithDictionary(
            Json{{"payment", value}, {"receiving", value}, {"comment", value}, {"aftermarket", value}});
        EXPECT_EQ(badges->payment, expected);
        EXPECT_EQ(badges->receiving, expected);
        EXPECT_EQ(badges->comment, expected);
        EXPECT_EQ(badges->aftermarket, expected);
    }
    EXPECT_EQ(KVRMineOrderBadgeInfo::mineOrderBadgeInfoWithDictionary(Json::object())->payment, std::nullopt);
}

// Single values become texts, but "products" stays raw JSON, unlike the order record, which builds
// a line for each item. The key "order_statu" must be spelled exactly so to be found.
TEST(OrderRecords, DetailKeepsTextFormsAndProductListAsReceived) {
    const Json products = Json::array({Json{{"product_name", "a"}}});
    const auto detail = KVROrderDetailInfo::orderDetailInfoWithDictionary(
        Json{{"order_statu", 2}, {"total_price", 59.9}, {"products", products}});
    EXPECT_EQ(detail->order_statu, "2");
    EXPECT_EQ(detail->total_price, "59.9");
    ASSERT_TRUE(detail->products);
    EXPECT_EQ(*detail->products, products);
    const auto express = KVRExpressInfo::expressInfoWithDictionary(Json{{"infos", Json::array()}});
    ASSERT_TRUE(express->infos);
    // An empty list from the server stays a list and does not collapse into an empty handle.
    EXPECT_TRUE(express->infos->is_array());
}

// ---------- cart and order request ----------

TEST(CartRecords, CartWithoutLinesHasAnEmptyList) {
    const auto cart = KVRCart3Info::CartInfo3WithDictionary(Json{{"total_price", 12.5}});
    EXPECT_EQ(cart->total_price, "12.5");
    ASSERT_TRUE(cart->cart_items);
    EXPECT_TRUE(cart->cart_items->empty());
    // The empty list is a real one that lines can be appended to, so a caller can fill a cart that
    // arrived without lines. The handle is const here, but the record behind it is not.
    cart->cart_items->push_back(KVRCart3ItemInfo::init());
    EXPECT_EQ(cart->cart_items->size(), 1u);
}

TEST(CartRecords, LineReadsTextFormsAndBuyNowTexts) {
    // Counts, prices and ids of a cart line are all held as text. The flag "checked" is as well,
    // so true must be compared as "1" and not as a boolean.
    const auto line = KVRCart3ItemInfo::cart3ItemInfoWithDictionary(
        Json{{"count", 2}, {"product_price", 59.9}, {"color_id", 7}, {"checked", true}});
    EXPECT_EQ(line->count, "2");
    EXPECT_EQ(line->product_price, "59.9");
    EXPECT_EQ(line->color_id, "7");
    EXPECT_EQ(line->checked, "1");

    const auto buyNow = KVRCart3ItemInfo::cart3ItemInfoWithStringDictionary(
        Json{{"product_id", "12"}, {"lens_product_name", "1.56 非球面"}});
    EXPECT_EQ(buyNow->lens_product_name, "1.56 非球面");
    EXPECT_EQ(buyNow->product_id, "12");
    // This factory leaves a missing lens name without a value. It does not fall back to the empty
    // text that a line made by init() holds.
    EXPECT_EQ(KVRCart3ItemInfo::cart3ItemInfoWithStringDictionary(Json{{"product_id", "12"}})->lens_product_name,
              std::nullopt);
}

TEST(CartRecords, PlaceholdersAreEmptyTextsAndZeros) {
    const auto line = KVRCart3ItemInfo::init();
    // Going through pointers to the fields lets one loop check them all. A new text field with a
    // placeholder has to be added to this list by hand to be covered.
    for (const auto* field : {&line->cart_item_id, &line->product_id, &line->is_ambitus, &line->product_name,
                              &line->product_price, &line->special_price, &line->product_thumb_url, &line->color_id,
                              &line->color_name, &line->size, &line->count, &line->lens_product_id,
                              &line->lens_product_name, &line->p_lens_price, &line->lens_thumb_url,
                              &line->optometry_id, &line->checked, &line->frame_width, &line->eye_examine_name,
                              &line->activity_name, &line->activity_id, &line->use_special_price,
                              &line->activity_tag}) {
        // The expected value is a present but empty text. A field without a value would not equal
        // it.
        EXPECT_EQ(*field, std::optional<std::string>(""));
    }
    // The order request uses the text "0" as its placeholder, where the cart line uses an empty
    // text.
    const auto request = KVRCreateOrderNew::init();
    for (const auto* field : {&request->productId, &request->size, &request->colorId, &request->colorName,
                              &request->count, &request->glassLensId, &request->optometryId, &request->promotionCode,
                              &request->addressId, &request->comment, &request->deliveryTypeId}) {
        EXPECT_EQ(*field, std::optional<std::string>("0"));
    }
    // Reading from a dictionary does not start from the placeholders: a key that was not sent
    // leaves no value instead of "0".
    EXPECT_EQ(KVRCreateOrderNew::createOrderNewWithDictionary(Json{{"count", 2}})->size, std::nullopt);
}

TEST(CartRecords, OlderCartGroupsLinesFromDictionaryOrBareArray) {
    Json groups = Json::array();
    for (int g = 0; g < 2; ++g) {
        Json lines = Json::array();
        // Each title carries its group and line number, so "1-2" can only be the third line of the
        // second group. A swapped or flattened order would show at once.
        for (int l = 0; l < 3; ++l) lines.push_back(Json{{"title", std::to_string(g) + "-" + std::to_string(l)}});
        groups.push_back(Json{{"merchant_id", g}, {"items", lines}});
    }
    // Both factories get the same groups, one wrapped in a dictionary and one bare, and must build
    // the same lines. The total is sent beside the list, so only the dictionary form can carry it.
    const auto fromDict = KVRCartInfo::CartInfoWithDictionary(Json{{"cart_items", groups}, {"total_count", 6}});
    const auto fromArray = KVRCartInfo::CartInfoWithArray(groups);
    for (const auto& cart : {fromDict, fromArray}) {
        ASSERT_TRUE(cart->cart_items);
        ASSERT_EQ(cart->cart_items->size(), 2u);
        const auto& second = (*cart->cart_items)[1];
        EXPECT_EQ(second->merchant_id, "1");
        ASSERT_TRUE(second->items);
        ASSERT_EQ(second->items->size(), 3u);
        EXPECT_EQ((*second->items)[2]->title, "1-2");
    }
    EXPECT_EQ(fromDict->total_count, "6");
    EXPECT_EQ(fromArray->total_count, std::nullopt);
    // The array factory does not search a dictionary for "cart_items". The wrong kind of argument
    // gives no list at all.
    EXPECT_EQ(KVRCartInfo::CartInfoWithArray(Json{{"cart_items", groups}})->cart_items, std::nullopt);
}

// The older cart's plain lookups treat a null or a value of the wrong kind as a missing list.
TEST(CartRecords, OlderCartTreatsNullOrWrongKindListsAsAbsent) {
    for (const Json& bad : {Json(nullptr), Json("x"), Json(3), Json{{"a", 1}}}) {
        SCOPED_TRACE(bad.dump());
        const auto cart = KVRCartInfo::CartInfoWithDictionary(Json{{"cart_items", bad}});
        ASSERT_TRUE(cart->cart_items);
        EXPECT_TRUE(cart->cart_items->empty());
        // A bad list must not spoil its neighbours: the merchant name beside it is still read.
        const auto group = KVRCartItemsInfo::CartItemsInfoWithDictionary(Json{{"items", bad}, {"merchant_name", "店"}});
        ASSERT_TRUE(group->items);
        EXPECT_TRUE(group->items->empty());
        EXPECT_EQ(group->merchant_name, "店");
    }
    EXPECT_EQ(KVRCartItemInfo::CartItemInfoWithDictionary(Json{{"optometry_id", 4}})->optometryId, "4");
}

// Both spellings of the id are sent and neither fills the field, so an offer's product id must
// come from somewhere other than this reply. The other values show that the reply was otherwise
// read: 1.67 becomes "1.67" and 9 becomes "9".
TEST(CartRecords, LensOfferNeverReadsAProductId) {
    const auto lens = KVRGlassSelectedInfo::glassSelectedInfoWithDictionary(
        Json{{"product_id", 5}, {"productId", 5}, {"refracting_index", 1.67}, {"optometry_id", 9}});
    EXPECT_EQ(lens->productId, std::nullopt);
    EXPECT_EQ(lens->fefracting, "1.67");
    EXPECT_EQ(lens->optometryId, "9");
}

// ---------- share, payment, voucher ----------

class ShareDateTest : public ::testing::Test {
protected:
    // The expected dates hold for one time zone, so it is fixed first. If it cannot be set, the
    // fatal check keeps the test body from running and reporting misleading date differences.
    void SetUp() override { ASSERT_TRUE(base::TimeZone::setDefault("Asia/Shanghai")); }
    // The default zone is shared state, so it is put back for the tests that run later in the same
    // process.
    void TearDown() override { base::TimeZone::resetDefault(); }
};

// The stamp 1451649600000 is 12:00:00 UTC on 1 January 2016, and Shanghai is eight hours ahead,
// hence 20:00:00. The extra 999 milliseconds are cut off, not rounded up to the next second. A
// null stamp counts as 0, which is 08:00:00 local time on 1 January 1970.
TEST_F(ShareDateTest, CreateTimeShowsLocalSecondsOfTheMillisecondStamp) {
    const std::pair<Json, std::string> cases[] = {
        {1451649600000LL, "2016-01-01 20:00:00"},
        {1451649600999LL, "2016-01-01 20:00:00"},
        {"1451649600000", "2016-01-01 20:00:00"},
        {nullptr, "1970-01-01 08:00:00"},
    };
    for (const auto& [stamp, expected] : cases) {
        SCOPED_TRACE(stamp.dump());
        EXPECT_EQ(KVRShare::shareWithDict(Json{{"create_time", stamp}})->createTime, expected);
    }
    // A missing stamp is also read as 0, so callers see a 1970 date and not an empty field.
    EXPECT_EQ(KVRShare::shareWithDict(Json::object())->createTime, "1970-01-01 08:00:00");
}

// Codes 1 to 4 and 7 to 9 have texts of their own. The others tried here, including the gap at 5
// and 6, zero and a negative code, share the text for unpaid. The code may also arrive as text:
// "2" reads as 2.
TEST(PaymentRecords, ResultTextFollowsTheCode) {
    const std::pair<Json, const char*> cases[] = {
        {1, "支付中"}, {2, "支付完成"}, {3, "支付失败"}, {4, "取消支付"}, {7, "审核拒绝"}, {8, "审核同意"},
        {9, "审核中"}, {5, "未支付"},   {6, "未支付"},   {0, "未支付"},   {10, "未支付"},  {-3, "未支付"},
        {"2", "支付完成"},
    };
    for (const auto& [code, text] : cases) {
        SCOPED_TRACE(code.dump());
        EXPECT_EQ(KVRWeChatPayResult::weChatPayResultWithDict(Json{{"pay_status", code}})->resultMessage, text);
    }
}

// The payment result and the voucher check their argument like every other record.
TEST(PaymentRecords, ResultAndVoucherFromNonDictionariesAreEmpty) {
    // The bare values "2" and 2 would be valid codes under "pay_status", but by themselves they
    // are not taken as the code, nor is the dictionary inside the list.
    for (const Json& input : {Json::array({Json{{"pay_status", 2}}}), Json("2"), Json(2), Json(nullptr)}) {
        SCOPED_TRACE(input.dump());
        const auto result = KVRWeChatPayResult::weChatPayResultWithDict(input);
        EXPECT_EQ(result->resultCode, 0);
        // The text is computed from the code even here: code 0 has no text of its own, so the
        // message is the unpaid one and not missing.
        EXPECT_EQ(result->resultMessage, "未支付");
        const auto voucher = KVRPromotionCode::codeWithDict(input);
        // The voucher's id is the exception to the empty fields: it is 1 even when nothing could
        // be read.
        EXPECT_EQ(voucher->promotionCodeID, 1);
        EXPECT_EQ(voucher->promotionCodeString, std::nullopt);
        EXPECT_EQ(voucher->amountString, nullptr);
        EXPECT_EQ(voucher->amount, 0.0);
    }
}

// The amount is held once as a real number for arithmetic and once as the raw JSON value, which
// keeps the kind the server sent. The id is 1 although the reply holds none.
TEST(PaymentRecords, VoucherKeepsTheAmountTwice) {
    const auto voucher = KVRPromotionCode::codeWithDict(Json{{"amount", 10}, {"promotion_code", "SAVE10"}});
    EXPECT_EQ(voucher->promotionCodeID, 1);
    EXPECT_DOUBLE_EQ(voucher->amount, 10.0);
    ASSERT_TRUE(voucher->amountString);
    EXPECT_EQ(*voucher->amountString, Json(10));
    EXPECT_EQ(voucher->promotionCodeString, "SAVE10");
}

// ---------- catalogue ----------

TEST(CatalogueRecords, IdsInTextFormAndPricesAsReceived) {
    // A numeric id becomes text in the theme and function records, while the brand below converts
    // the other way, from the text "3" to the number 3.
    EXPECT_EQ(KVRThemeMoreInfo::themeMoreInfoWithDictionary(Json{{"theme_id", 12}})->theme_id, "12");
    EXPECT_EQ(KVRPDHMoreInfo::pdhMoreInfoWithDictionary(Json{{"function_id", 12}})->function_id, "12");
    EXPECT_EQ(KVRHomeInfo::homeInfoWithDictionary(Json{{"product_price", 99}})->price, "99");
    const auto brand = KVRBrand::brandWithDict(Json{{"brand_id", "3"}, {"brand_name", "Ray"}});
    EXPECT_EQ(brand->brandID, 3);
    EXPECT_EQ(brand->brandName, std::nullopt) << "the name is read only under \"brandName\"";
    // Selection and index path are not in the reply; a freshly read brand starts unselected and
    // without a path.
    EXPECT_FALSE(brand->selected);
    EXPECT_FALSE(brand->indexPath);
    EXPECT_EQ(KVRBrand::brandWithDict(Json{{"brandName", "Ray"}})->brandName, "Ray");
}

} // namespace
