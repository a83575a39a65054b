// One table per model record class: a reply carrying every wire key the record reads, each with a value that
// only that key sends, and the field each key fills with its converted value. The same record read from an empty
// reply has every field empty. Keys that are not on the wire (flags the app sets, fields it computes) are sent
// too, to show that the reader leaves them alone.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <type_traits>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/base/TimeZone.h"
#include "tests/api/AllRecords.h"

using base::Json;

namespace {

// A conversion that passed through 32 bits on its way to a 64-bit field would leave 1 here, so the
// row would fail.
constexpr std::int64_t kBigId = 8589934593LL; // 2^33 + 1

// One row of a table. It holds both what to send and how to judge the result, so the reply is
// built from the same rows that check it. The checks are stored as functions because the fields
// have different types and must still fit in one vector. A row can also be written out in braces
// when its check fits none of the helpers below.
template <class Record>
struct FieldCase {
    // Kept as a pointer and not copied, so the text must outlive the row. String literals do.
    const char* key; // the wire key the case sends
    Json sent;
    std::function<void(const Record&)> expectRead;  // on the record read from the whole reply
    std::function<void(const Record&)> expectEmpty; // on the record read from an empty reply
};

// Both arguments must have exactly the same type, which is why the helpers below convert the
// expected value to the field's type first.
template <class T>
void expectSame(const T& actual, const T& expected) {
    // Chosen at compile time from the field's type, so a table does not have to say how its
    // numbers are compared. The comparison allows the last few binary digits to differ, as they
    // may after a text such as "88.8" is parsed.
    if constexpr (std::is_same_v<T, double>) {
        EXPECT_DOUBLE_EQ(actual, expected);
    } else if constexpr (std::is_same_v<T, float>) {
        // Compared in single precision. Against a double 19.9, a correctly read float would look
        // wrong.
        EXPECT_FLOAT_EQ(actual, expected);
    } else {
        // Everything else must match exactly. For optional texts this keeps an absent value apart
        // from an empty one.
        EXPECT_EQ(actual, expected);
    }
}

// A field read into `member`: `expected` from the whole reply, the type's empty value from an empty one.
template <class Record, class T, class E>
FieldCase<Record> field(const char* key, Json sent, T Record::*member, E expected) {
    // Lets a table write a plain 2 or 19.9f for whatever type the field has. The cast narrows
    // silently, so the expected value has to fit the field's type. It is stored by value because
    // the check runs long after this call has returned.
    const T want = static_cast<T>(expected);
    // For an empty reply the expected value is T{}: 0 for numbers, false for flags and no value
    // for optional texts. A field whose initial value is something else needs another kind of row.
    return {key, std::move(sent), [member, want](const Record& r) { expectSame(r.*member, want); },
            [member](const Record& r) { expectSame(r.*member, T{}); }};
}

// A field that keeps the JSON value as received.
template <class Record>
FieldCase<Record> kept(const char* key, const Json& sent, std::shared_ptr<const Json> Record::*member) {
    // The value is copied rather than moved, because it is needed twice, once for the reply and
    // once inside the check.
    return {key, sent,
            [member, sent](const Record& r) {
                // The ASSERT returns from this function only, so the pointer is not dereferenced
                // when null and the remaining rows are still checked.
                ASSERT_TRUE(r.*member);
                // Compares the contents, including the kind of value: a number 1 that had been
                // turned into the text "1" would fail.
                EXPECT_EQ(*(r.*member), sent);
            },
            [member](const Record& r) { EXPECT_EQ(r.*member, nullptr); }};
}

// A field the reader never fills from the wire: whatever `key` sends, it keeps `expected`.
template <class Record, class T, class E>
FieldCase<Record> notRead(const char* key, Json sent, T Record::*member, E expected) {
    // The same value is expected with and without the key. A row proves something only if it sends
    // a value other than the expected one, such as true for a flag that must stay false.
    const T want = static_cast<T>(expected);
    return {key, std::move(sent), [member, want](const Record& r) { expectSame(r.*member, want); },
            [member, want](const Record& r) { expectSame(r.*member, want); }};
}

// A list of child records: the size and a check of the children; an empty reply gives `emptyList` (an empty
// list, or none at all).
template <class Record, class Child>
FieldCase<Record> list(const char* key, Json sent,
                       std::optional<std::vector<std::shared_ptr<Child>>> Record::*member,
                       std::function<void(const std::vector<std::shared_ptr<Child>>&)> check, bool emptyList) {
    // Callers name both record types, as in list<KVROrder, KVROrderItem>, because the compiler
    // cannot work out the child type from a lambda passed as a std::function.
    return {key, std::move(sent),
            [member, check](const Record& r) {
                // Stops before the list is dereferenced, since using an optional that holds
                // nothing is undefined.
                ASSERT_TRUE(r.*member);
                // The table decides what to look at in the children. This row only guarantees that
                // the check receives a list that is there.
                check(*(r.*member));
            },
            [member, emptyList](const Record& r) {
                // Settles first whether a list should be there at all. With `emptyList` false the
                // check is complete after this line.
                ASSERT_EQ((r.*member).has_value(), emptyList);
                // Past the ASSERT above, `emptyList` also says that the optional holds a list, so
                // it can be dereferenced here.
                if (emptyList) {
                    EXPECT_TRUE((r.*member)->empty());
                }
            }};
}

// Runs all rows against the same two records. Because the full record was read from all keys
// together, a key that spilled into another row's field would be noticed by that row.
template <class Record>
void readsEveryField(const std::shared_ptr<Record>& full, const std::shared_ptr<Record>& empty,
                     const std::vector<FieldCase<Record>>& cases) {
    // A factory that gave no record ends the test here. The rows below dereference both records.
    ASSERT_TRUE(full);
    ASSERT_TRUE(empty);
    for (const auto& c : cases) {
        // Adds the key to any failure in this turn of the loop. Without it, a failure would point
        // into a shared helper and not say which row it came from.
        SCOPED_TRACE(c.key);
        // A fatal failure inside a row leaves just that row's function, so one bad field does not
        // hide the results of the others.
        c.expectRead(*full);
        c.expectEmpty(*empty);
    }
}

// Turns a table into the reply it describes. Tables of nested records use it too, to get a
// complete child without listing its keys a second time.
template <class Record>
Json replyOf(const std::vector<FieldCase<Record>>& cases) {
    // Started as an object so that a table with no rows still gives {} and not null.
    Json reply = Json::object();
    // Two rows with the same key write the same place and the later one wins, so they must send
    // the same value. The voucher table does this with its amount.
    for (const auto& c : cases) reply[c.key] = c.sent;
    return reply;
}

// The form the tests call. They name the record type, because the compiler cannot deduce it from a
// table written in braces, and then pass the factory and the rows.
template <class Record>
void readsEveryField(std::shared_ptr<Record> (*factory)(const Json&), const std::vector<FieldCase<Record>>& cases) {
    // Both records come from the same factory. The empty one is read from an object without keys,
    // so it shows what missing keys give, not what a missing reply gives.
    readsEveryField(factory(replyOf(cases)), factory(Json::object()), cases);
}

using Text = std::optional<std::string>;

// ---------- current user, launch advertisement, prescription ----------

TEST(RecordFields, User) {
    // Conversions go both ways here: the birthday arrives as a number and becomes text, the gender
    // arrives as text and becomes a number. The login flag is sent as true and must stay false, so
    // a reply cannot log a user in.
    readsEveryField<KVRUser>(&KVRUser::userWithDict,
                             {
                                 field("user_id", kBigId, &KVRUser::userID, kBigId),
                                 field("access_token", "tök", &KVRUser::access_token, Text("tök")),
                                 field("nick_name", "小明 👓", &KVRUser::nickName, Text("小明 👓")),
                                 field("headimgurl", "http://h/1.png", &KVRUser::headImageUrl, Text("http://h/1.png")),
                                 field("birthday", 19900101, &KVRUser::birthday, Text("19900101")),
                                 field("gender", "2", &KVRUser::gender, 2),
                                 field("device_id", "dev-9", &KVRUser::device_id, Text("dev-9")),
                                 field("mobile", "13800138000", &KVRUser::mobile, Text("13800138000")),
                                 field("status", 4, &KVRUser::status, 4),
                                 field("type", 3, &KVRUser::type, 3),
                                 field("user_im_id", "kv_7", &KVRUser::userIMID, Text("kv_7")),
                                 field("user_im_password", "im-pw", &KVRUser::userIMPassword, Text("im-pw")),
                                 field("weixin_unionid", "union", &KVRUser::weixin_unionid, Text("union")),
                                 field("weixin_openid", "open", &KVRUser::weixin_openid, Text("open")),
                                 notRead("is_login", true, &KVRUser::isLogin, false),
                             });
}

// Both fields keep the raw JSON, so whoever uses them has to handle its kind. The 1 of has_ad
// stays a number here and is not made into a flag.
TEST(RecordFields, AdPage) {
    readsEveryField<KVRAdPage>(&KVRAdPage::adPageWithDict,
                               {
                                   kept("has_ad", 1, &KVRAdPage::hasAd),
                                   kept("image_url", "http://ad/1.png", &KVRAdPage::imageUrl),
                               });
}

TEST(RecordFields, Optometry) {
    // Several numbers are sent as text, such as "-3.25" and "62", and must give the same kind of
    // field as plain numbers. The two eyes have different values, so exchanged sides would show.
    // The default flag is not taken from a reply, although an archive does restore it under the
    // same key.
    readsEveryField<KVROptometry>(
        &KVROptometry::optometryWithDictionary,
        {
            field("left_sphere", -2.75, &KVROptometry::leftDegree, -2.75),
            field("right_sphere", "-3.25", &KVROptometry::rightDegree, -3.25),
            field("left_cylinder", -0.5, &KVROptometry::leftAstigmatism, -0.5),
            field("right_cylinder", -0.75, &KVROptometry::rightAstigmatism, -0.75),
            field("left_axis", 180, &KVROptometry::leftAxial, 180),
            field("right_axis", "90", &KVROptometry::rightAxial, 90),
            field("pupil_distance", "62", &KVROptometry::pd, 62),
            field("optometry_image_url", "http://x/单.jpg", &KVROptometry::optometryImage, Text("http://x/单.jpg")),
            field("image_has", "1", &KVROptometry::imageHas, Text("1")),
            field("access_token", "tok", &KVROptometry::access_token, Text("tok")),
            field("optometry_id", kBigId, &KVROptometry::optometryId, kBigId),
            notRead("isDefault", true, &KVROptometry::isDefault, false),
            field("name", "妈妈的验光单", &KVROptometry::name, Text("妈妈的验光单")),
        });
}

// ---------- products ----------

TEST(RecordFields, Product) {
    // The price arrives as text and ends in single precision, which is why 19.9f is expected. The
    // material and lens texts are read here but are not archived, so they are present only in a
    // product that came from a reply. The inventory is larger than 32 bits can hold.
    readsEveryField<KVRProduct>(&KVRProduct::productWithDictionary,
                                {
                                    field("product_id", kBigId, &KVRProduct::productID, kBigId),
                                    field("image_url", "http://p/1.png", &KVRProduct::imageUrlString,
                                          Text("http://p/1.png")),
                                    field("name", "钛架", &KVRProduct::name, Text("钛架")),
                                    field("price", "19.9", &KVRProduct::price, 19.9f),
                                    field("sales_month", 12, &KVRProduct::salesMonth, 12),
                                    field("delivery_fee", 6.5, &KVRProduct::deliveryFee, 6.5f),
                                    field("tryon_num", "4", &KVRProduct::tryonNumber, 4),
                                    field("product_material", "钛", &KVRProduct::productMaterial, Text("钛")),
                                    field("glass_lenss", "1.56 非球面", &KVRProduct::glassLenss, Text("1.56 非球面")),
                                    field("inventory", 5000000000LL, &KVRProduct::inventory, 5000000000LL),
                                });
}

TEST(RecordFields, NewUserOfferProduct) {
    // The id and the price are sent as text and become numbers. The four texts beside them stay as
    // they are.
    readsEveryField<KVRNewUserEnjoyProduct>(
        &KVRNewUserEnjoyProduct::productWithDict,
        {
            field("product_id", "31", &KVRNewUserEnjoyProduct::productID, 31),
            field("product_name", "新人款", &KVRNewUserEnjoyProduct::productName, Text("新人款")),
            field("product_price", "59.9", &KVRNewUserEnjoyProduct::productPrice, 59.9),
            field("product_tag", "新人专享", &KVRNewUserEnjoyProduct::productTag, Text("新人专享")),
            field("product_desc", "轻", &KVRNewUserEnjoyProduct::productDesc, Text("轻")),
            field("image_url", "http://n/1.png", &KVRNewUserEnjoyProduct::ImageUrl, Text("http://n/1.png")),
        });
}

// The outer record reads its products through the list row, so this table covers the step from a
// JSON array to child records. The children's own fields are covered by the table before it.
TEST(RecordFields, NewUserOffer) {
    using Products = std::vector<std::shared_ptr<KVRNewUserEnjoyProduct>>;
    // Each product carries an id and nothing else, which is enough to tell the two apart and to
    // see their order.
    readsEveryField<KVRNewUserEnjoy>(
        &KVRNewUserEnjoy::enjoyWithDict,
        {
            field("share_url", "http://s/new", &KVRNewUserEnjoy::shareUrl, Text("http://s/new")),
            list<KVRNewUserEnjoy, KVRNewUserEnjoyProduct>(
                "products", Json::array({Json{{"product_id", 1}}, Json{{"product_id", 2}}}),
                &KVRNewUserEnjoy::products,
                [](const Products& products) {
                    // Checked with ASSERT because indexing a vector past its end is undefined. The
                    // same guard comes before the indexing in the other list checks.
                    ASSERT_EQ(products.size(), 2u);
                    EXPECT_EQ(products[0]->productID, 1);
                    // The second product must stay second, so the reader may not reorder the list.
                    EXPECT_EQ(products[1]->productID, 2);
                },
                true),
        });
}

// ---------- traffic wallet and invitations ----------

const Json kFunctions = Json::array({Json{{"id", 1}}, Json{{"id", 2}}});
// The half second is there to show whether the value passes through an integer or a float on its
// way. The 1 has to become true.
const Json kDays = Json::array({Json{{"index", 1451606400.5}, {"is_checked", 1}}});

// Shared by the wallet and the sign-in result, which carry the same two lists. A change to the
// sample data above therefore touches both tables.
void expectFunctions(const std::vector<std::shared_ptr<KVRflowFunction>>& functions) {
    ASSERT_EQ(functions.size(), 2u);
    EXPECT_EQ(functions[0]->ID, 1);
    EXPECT_EQ(functions[1]->ID, 2);
}

// Takes part in the same two tables as the function check and belongs to the one-day sample above.
void expectDays(const std::vector<std::shared_ptr<KVRFlowTable>>& days) {
    ASSERT_EQ(days.size(), 1u);
    // An integer would give 1451606400, and so would a float, whose neighbouring values lie 128
    // apart at this size. Only a double keeps the .5.
    EXPECT_DOUBLE_EQ(days[0]->index, 1451606400.5);
    EXPECT_TRUE(days[0]->isChecked);
}

TEST(RecordFields, Wallet) {
    // The time stamp is sent but stays at 0, so it has to be filled by something other than this
    // reader. The total arrives as the text "30" and today's share as a number, and both end as
    // numbers.
    readsEveryField<KVRMyWallet>(
        &KVRMyWallet::myWalletWithDictionary,
        {
            field("flow", "30", &KVRMyWallet::flow, 30),
            field("today_flow", 5, &KVRMyWallet::todayFlow, 5),
            field("flow_method", "http://w/how", &KVRMyWallet::flowMethod, Text("http://w/how")),
            notRead("time_stamp", 1451606400, &KVRMyWallet::timeStamp, 0.0),
            list<KVRMyWallet, KVRflowFunction>("flow_function", kFunctions, &KVRMyWallet::flowFunction,
                                               expectFunctions, true),
            list<KVRMyWallet, KVRFlowTable>("flow_table", kDays, &KVRMyWallet::flowTable, expectDays, true),
        });
}

// The lists and the flow fields have the same keys as the wallet's but belong to a separate record
// with a reader of its own, so they are checked again here.
TEST(RecordFields, SignInResult) {
    // The attendance flag is sent as the text "YES", so the reader has to accept a word as true
    // and not just a number or a JSON boolean.
    readsEveryField<KVRCheck>(
        &KVRCheck::checkWithDictionary,
        {
            field("flow", 40, &KVRCheck::flow, 40),
            field("today_flow", "10", &KVRCheck::todayFlow, 10),
            field("flow_method", "http://w/how", &KVRCheck::flowMethod, Text("http://w/how")),
            field("is_attendance", "YES", &KVRCheck::isAttendance, true),
            list<KVRCheck, KVRflowFunction>("flow_function", kFunctions, &KVRCheck::flowFunction, expectFunctions,
                                            true),
            list<KVRCheck, KVRFlowTable>("flow_table", kDays, &KVRCheck::flowTable, expectDays, true),
        });
}

TEST(RecordFields, WayToEarnTraffic) {
    // The click flag is sent as 1 and becomes true. The three web addresses differ, so the
    // picture, share and detail links cannot be exchanged unnoticed.
    readsEveryField<KVRflowFunction>(
        &KVRflowFunction::flowFunctionWithDictionary,
        {
            field("id", "7", &KVRflowFunction::ID, 7),
            field("img_url", "http://f/7.png", &KVRflowFunction::imageUrl, Text("http://f/7.png")),
            field("title", "分享得流量", &KVRflowFunction::title, Text("分享得流量")),
            field("name", "share", &KVRflowFunction::name, Text("share")),
            field("action_text", "去分享", &KVRflowFunction::actionText, Text("去分享")),
            field("is_click", 1, &KVRflowFunction::isClick, true),
            field("type", 2, &KVRflowFunction::type, 2),
            field("share_url", "http://f/share", &KVRflowFunction::shareUrl, Text("http://f/share")),
            field("detail_url", "http://f/detail", &KVRflowFunction::detailUrl, Text("http://f/detail")),
        });
}

// The same record appears as a child in the wallet, where it is sent numbers. Here its index comes
// as text and its flag as a fraction.
TEST(RecordFields, CalendarDay) {
    // A flag of 0.25 must read as true. Converted to an integer first it would be 0 and so false.
    // The index must keep its half second even when it is parsed from text.
    readsEveryField<KVRFlowTable>(&KVRFlowTable::flowTableWithDictionary,
                                  {
                                      field("index", "1451606400.5", &KVRFlowTable::index, 1451606400.5),
                                      field("is_checked", 0.25, &KVRFlowTable::isChecked, true),
                                  });
}

TEST(RecordFields, TrafficHistoryLine) {
    // The count of the single entry and the running total have different values, 10 and 40,
    // because their keys are easily confused.
    readsEveryField<KVRFlowDetailModel>(
        &KVRFlowDetailModel::flowDetailWithDictionary,
        {
            field("time", 1451606400.25, &KVRFlowDetailModel::flowTime, 1451606400.25),
            field("type", "2", &KVRFlowDetailModel::flowType, 2),
            field("action", "签到", &KVRFlowDetailModel::flowAction, Text("签到")),
            field("count", 10, &KVRFlowDetailModel::flowCount, 10),
            field("total_count", "40", &KVRFlowDetailModel::flowTotalCount, 40),
        });
}

TEST(RecordFields, CarrierOptions) {
    // The three carriers' offers stay raw JSON. The first list mixes an object with a plain text,
    // which shows that entries are neither filtered nor converted. The type is still turned into a
    // number.
    readsEveryField<KVRPhoneOperator>(
        &KVRPhoneOperator::phoneOperatorWithDictionary,
        {
            field("phone_operator_type", "2", &KVRPhoneOperator::type, 2),
            kept("china_mobile", Json::array({Json{{"flow", 30}}, "10M"}), &KVRPhoneOperator::chinaMobile),
            kept("china_unicom", Json::array({Json{{"flow", 20}}}), &KVRPhoneOperator::chinaUnicom),
            kept("china_telecom", Json::array({"50M"}), &KVRPhoneOperator::chinaTelecom),
        });
}

TEST(RecordFields, TrafficExtraction) {
    // Here flow is a text with its unit, "30M". Other records read a key of the same name as a
    // number, so the two must not be treated alike.
    readsEveryField<KVRFlowExtract>(&KVRFlowExtract::flowExtractWithDictionary,
                                    {field("flow", "30M", &KVRFlowExtract::flow, Text("30M"))});
}

// Two small records that belong to the same feature, checked one after the other. They have no key
// in common.
TEST(RecordFields, InvitationCodes) {
    // In this record flow is a number, so the text "30" becomes 30.
    readsEveryField<KVRInvitationCodeFlow>(&KVRInvitationCodeFlow::invitationCodeFlowWithDictionary,
                                           {field("flow", "30", &KVRInvitationCodeFlow::flow, 30)});
    // Both values stay text, and the code must keep its letters.
    readsEveryField<KVRInvitationCodeGetFlow>(
        &KVRInvitationCodeGetFlow::invitationCodeGetFlowWithDictionary,
        {
            field("invitation_code", "AB12", &KVRInvitationCodeGetFlow::invitationCode, Text("AB12")),
            field("share_url", "http://i/AB12", &KVRInvitationCodeGetFlow::shareUrl, Text("http://i/AB12")),
        });
}

// ---------- orders and parcels ----------

std::vector<FieldCase<KVROrderItem>> orderItemFields() {
    // Built anew on each call. The rows serve as the table of a single line and, through replyOf,
    // as the first line inside an order.
    return {
        field("order_item_id", kBigId, &KVROrderItem::orderItemId, kBigId),
        field("product_id", "12", &KVROrderItem::productId, 12),
        field("thumbnail", "http://o/t.png", &KVROrderItem::thumbnail, Text("http://o/t.png")),
        field("product_name", "圆框眼镜", &KVROrderItem::name, Text("圆框眼镜")),
        field("color_id", 3, &KVROrderItem::colorId, 3),
        field("color_name", "玳瑁", &KVROrderItem::colorName, Text("玳瑁")),
        field("size", "M", &KVROrderItem::size, Text("M")),
        field("price", 199.5, &KVROrderItem::price, 199.5),
        field("count", "2", &KVROrderItem::count, 2),
        field("eye_examine_id", 11, &KVROrderItem::eyeExamineId, 11),
        field("glass_lens_id", 13, &KVROrderItem::glassLensId, 13),
        field("glass_lens_name", "1.60 非球面", &KVROrderItem::glassLensName, Text("1.60 非球面")),
        field("glass_lens_price", "88.8", &KVROrderItem::glassLensPrice, 88.8),
        field("comment_status", 1, &KVROrderItem::comment_status, 1),
    };
}

// Checks the line by itself first, so that if the order's table fails as well, it is clear whether
// the line or the nesting is at fault.
TEST(RecordFields, OrderLine) { readsEveryField<KVROrderItem>(&KVROrderItem::orderItemWithDict, orderItemFields()); }

TEST(RecordFields, Order) {
    // A complete line made from the line's own rows, so a key added there also reaches the order
    // test.
    const Json line = replyOf(orderItemFields());
    // Amounts are not treated alike: the total price stays the text "487.3", while the delivery
    // fee "8.5" becomes a number. The address and delivery type ids are texts, unlike the merchant
    // and parent ids.
    readsEveryField<KVROrder>(
        &KVROrder::orderWithDict,
        {
            field("order_id", kBigId, &KVROrder::orderId, kBigId),
            field("order_no", "NO-1", &KVROrder::orderNo, Text("NO-1")),
            field("access_token", "tok", &KVROrder::access_token, Text("tok")),
            field("total_price", "487.3", &KVROrder::totalPrice, Text("487.3")),
            // An integer first, then widened: 2.7 counts 2.
            field("total_count", 2.7, &KVROrder::totalCount, 2.0),
            field("total_delivery_fee", "8.5", &KVROrder::deliveryFee, 8.5),
            field("status", 20, &KVROrder::status, 20),
            field("create_time", "1451649600000", &KVROrder::createTime, Text("1451649600000")),
            field("pay_time", "1451649700000", &KVROrder::payTime, Text("1451649700000")),
            field("merchant_id", "4", &KVROrder::merchantId, 4),
            field("merchant_name", "店铺", &KVROrder::merchantName, Text("店铺")),
            field("parent_id", 5, &KVROrder::parentId, 5),
            field("transaction_id", "tx-1", &KVROrder::transactionId, Text("tx-1")),
            field("pay_type", "wx", &KVROrder::payType, Text("wx")),
            field("address_id", "6", &KVROrder::addressId, Text("6")),
            field("comment", "尽快发货", &KVROrder::comment, Text("尽快发货")),
            field("delivery_type_id", "1", &KVROrder::deliveryTypeId, Text("1")),
            list<KVROrder, KVROrderItem>(
                "items", Json::array({line, Json{{"product_name", "镜布"}}}), &KVROrder::orderItems,
                [](const std::vector<std::shared_ptr<KVROrderItem>>& lines) {
                    // The second line is sent with a name only, so the two lines show a full and a
                    // sparse child side by side.
                    ASSERT_EQ(lines.size(), 2u);
                    // The large id has to survive inside a nested record as well, not just when a
                    // line is read alone.
                    EXPECT_EQ(lines[0]->orderItemId, kBigId);
                    EXPECT_EQ(lines[0]->glassLensName, "1.60 非球面");
                    EXPECT_EQ(lines[1]->name, "镜布");
                    // A missing number gives 0. It also shows that nothing is carried over from
                    // the full line read before it.
                    EXPECT_EQ(lines[1]->orderItemId, 0);
                },
                true),
            field("nu", "SF1000", &KVROrder::nu, Text("SF1000")),
            field("com", "shunfeng", &KVROrder::com, Text("shunfeng")),
            field("merchant_im_id", "merchant_4", &KVROrder::merchantIMId, Text("merchant_4")),
        });
}

TEST(RecordFields, OrderDetail) {
    // Two keys of one product are enough here, as the record stores the array without looking
    // inside.
    const Json products = Json::array({Json{{"product_name", "圆框眼镜"}, {"glass_lenss", "1.56"}}});
    // All fields but the products are texts, whatever kind the reply sends. A fee of 0 must become
    // "0" and not count as missing, 59.9 must not turn into a longer decimal, and the millisecond
    // stamps must be written out in full digits. The products stay raw JSON.
    readsEveryField<KVROrderDetailInfo>(
        &KVROrderDetailInfo::orderDetailInfoWithDictionary,
        {
            field("address_detail", "建国路 1 号", &KVROrderDetailInfo::address_detail, Text("建国路 1 号")),
            field("coupon_price", 5, &KVROrderDetailInfo::coupon_price, Text("5")),
            field("create_order_time", 1451649600000LL, &KVROrderDetailInfo::create_order_time,
                  Text("1451649600000")),
            field("delivery_fee", 0, &KVROrderDetailInfo::delivery_fee, Text("0")),
            field("delivery_type", "快递", &KVROrderDetailInfo::delivery_type, Text("快递")),
            field("order_no", "NO-2", &KVROrderDetailInfo::order_no, Text("NO-2")),
            field("order_statu", 2, &KVROrderDetailInfo::order_statu, Text("2")),
            field("pay_type", 20, &KVROrderDetailInfo::pay_type, Text("20")),
            field("pcd", "北京市北京市朝阳区", &KVROrderDetailInfo::pcd, Text("北京市北京市朝阳区")),
            field("total_price", 59.9, &KVROrderDetailInfo::total_price, Text("59.9")),
            field("user_name", "王五", &KVROrderDetailInfo::user_name, Text("王五")),
            field("user_phone", "13900000000", &KVROrderDetailInfo::user_phone, Text("13900000000")),
            field("scanner_address", "已签收", &KVROrderDetailInfo::scanner_address, Text("已签收")),
            field("scanner_time", 1451736000000LL, &KVROrderDetailInfo::scanner_time, Text("1451736000000")),
            kept("products", products, &KVROrderDetailInfo::products),
        });
}

TEST(RecordFields, OrderDetailProduct) {
    // Prices sent as text are kept letter for letter. A detour through a number would turn "88.0"
    // into "88", so the zero after the point is part of the check.
    readsEveryField<KVROrderDetailProductInfo>(
        &KVROrderDetailProductInfo::orderDetailProductInfoWithDictionary,
        {
            field("glass_lenss", "1.56 非球面", &KVROrderDetailProductInfo::glass_lenss, Text("1.56 非球面")),
            field("glass_price", "88.0", &KVROrderDetailProductInfo::glass_price, Text("88.0")),
            field("lens_thumb_url", "http://l/1.png", &KVROrderDetailProductInfo::lens_thumb_url,
                  Text("http://l/1.png")),
            field("product_image_url", "http://p/1.png", &KVROrderDetailProductInfo::product_image_url,
                  Text("http://p/1.png")),
            field("product_name", "圆框眼镜", &KVROrderDetailProductInfo::product_name, Text("圆框眼镜")),
            field("product_price", "199.0", &KVROrderDetailProductInfo::product_price, Text("199.0")),
        });
}

TEST(RecordFields, PendingPaymentOrder) {
    // Stored as received, so the expected value is this very array.
    const Json products = Json::array({Json{{"product_name", "圆框眼镜"}}});
    // Numbers become text here, among them an order id too large for 32 bits. A state of 0 must
    // give "0", because a missing state gives no value and the two mean different things.
    readsEveryField<KVRPendingPaymentListInfo>(
        &KVRPendingPaymentListInfo::pendingPaymentListInfoWithDictionary,
        {
            field("create_time", 1451649600000LL, &KVRPendingPaymentListInfo::create_time, Text("1451649600000")),
            field("is_shared", 1, &KVRPendingPaymentListInfo::is_shared, Text("1")),
            field("merchant_name", "店铺", &KVRPendingPaymentListInfo::merchant_name, Text("店铺")),
            field("order_id", 880000000001LL, &KVRPendingPaymentListInfo::order_id, Text("880000000001")),
            field("order_no", "NO-3", &KVRPendingPaymentListInfo::order_no, Text("NO-3")),
            field("order_price", 287.5, &KVRPendingPaymentListInfo::order_price, Text("287.5")),
            field("order_state", 0, &KVRPendingPaymentListInfo::order_state, Text("0")),
            kept("products", products, &KVRPendingPaymentListInfo::products),
        });
}

TEST(RecordFields, OrderBadges) {
    // Counts become badge texts. 12 stays "12", while 100 is shown as "99+". A count of 0 still
    // gives the text "0", so hiding an empty badge is left to whoever shows it.
    readsEveryField<KVRMineOrderBadgeInfo>(&KVRMineOrderBadgeInfo::mineOrderBadgeInfoWithDictionary,
                                           {
                                               field("payment", 3, &KVRMineOrderBadgeInfo::payment, Text("3")),
                                               field("receiving", "12", &KVRMineOrderBadgeInfo::receiving, Text("12")),
                                               field("comment", 100, &KVRMineOrderBadgeInfo::comment, Text("99+")),
                                               field("aftermarket", 0, &KVRMineOrderBadgeInfo::aftermarket, Text("0")),
                                           });
}

// The parcel keeps its entries as raw JSON, and a separate record reads one entry. The sample
// entry uses the keys that the second table covers.
TEST(RecordFields, ParcelTracking) {
    // One entry with its text and time, compared as a whole below.
    const Json entries = Json::array({Json{{"info", "已揽收"}, {"time", "2016-01-02 09:00"}}});
    readsEveryField<KVRExpressInfo>(&KVRExpressInfo::expressInfoWithDictionary,
                                    {
                                        field("company", "顺丰", &KVRExpressInfo::company, Text("顺丰")),
                                        field("logistic_no", "SF1000", &KVRExpressInfo::logistic_no, Text("SF1000")),
                                        kept("infos", entries, &KVRExpressInfo::infos),
                                    });
    // The time is already written for display in the reply and is kept as text, without any
    // conversion between zones.
    readsEveryField<KVRExpressContentInfo>(
        &KVRExpressContentInfo::expressContentInfoWithDictionary,
        {
            field("info", "已揽收", &KVRExpressContentInfo::info, Text("已揽收")),
            field("time", "2016-01-02 09:00", &KVRExpressContentInfo::time, Text("2016-01-02 09:00")),
        });
}

// ---------- cart, lens offers, order request ----------

// The 23 keys of a cart line, sent the way the cart reply sends them, with the texts they give.
struct CartLineKey {
    // A literal, because the rows built from this table keep the pointer.
    const char* key;
    // Varies in kind from key to key, with numbers, texts and a boolean, since the line has to
    // turn all of them into text.
    Json sent;
    // The text that the sent value must turn into. It is written out separately because the two
    // differ in kind, as with the boolean true, which reads as "1".
    const char* read;
    Text KVRCart3ItemInfo::*member;
};

// One list of keys and fields for two readers. The cart test uses the sent values, and the buy-now
// test replaces them with its own texts.
const std::vector<CartLineKey>& cartLineKeys() {
    // Built on first use and kept until the program ends, so the reference handed out stays valid,
    // as do the texts that the rows point to.
    static const std::vector<CartLineKey> keys = {
        {"cart_item_id", 11, "11", &KVRCart3ItemInfo::cart_item_id},
        {"product_id", 12, "12", &KVRCart3ItemInfo::product_id},
        {"is_ambitus", 1, "1", &KVRCart3ItemInfo::is_ambitus},
        {"product_name", "圆框眼镜", "圆框眼镜", &KVRCart3ItemInfo::product_name},
        {"product_price", 59.9, "59.9", &KVRCart3ItemInfo::product_price},
        {"special_price", 49.9, "49.9", &KVRCart3ItemInfo::special_price},
        {"product_thumb_url", "http://c/p.png", "http://c/p.png", &KVRCart3ItemInfo::product_thumb_url},
        {"color_id", "7", "7", &KVRCart3ItemInfo::color_id},
        {"color_name", "黑色", "黑色", &KVRCart3ItemInfo::color_name},
        {"size", "M", "M", &KVRCart3ItemInfo::size},
        {"count", 2, "2", &KVRCart3ItemInfo::count},
        {"lens_product_id", "21", "21", &KVRCart3ItemInfo::lens_product_id},
        {"lens_product_name", "1.56 非球面", "1.56 非球面", &KVRCart3ItemInfo::lens_product_name},
        {"p_lens_price", 88, "88", &KVRCart3ItemInfo::p_lens_price},
        {"lens_thumb_url", "http://c/l.png", "http://c/l.png", &KVRCart3ItemInfo::lens_thumb_url},
        {"optometry_id", 9, "9", &KVRCart3ItemInfo::optometry_id},
        {"checked", true, "1", &KVRCart3ItemInfo::checked},
        {"frame_width", "140", "140", &KVRCart3ItemInfo::frame_width},
        {"eye_examine_name", "我的验光单", "我的验光单", &KVRCart3ItemInfo::eye_examine_name},
        {"activity_name", "限时特惠", "限时特惠", &KVRCart3ItemInfo::activity_name},
        {"activity_id", 3, "3", &KVRCart3ItemInfo::activity_id},
        {"use_special_price", 0, "0", &KVRCart3ItemInfo::use_special_price},
        {"activity_tag", "特惠", "特惠", &KVRCart3ItemInfo::activity_tag},
    };
    return keys;
}

std::vector<FieldCase<KVRCart3ItemInfo>> cartLineFields() {
    std::vector<FieldCase<KVRCart3ItemInfo>> fields;
    // The sent value is copied, so the shared list is left unchanged for the next caller.
    for (const auto& k : cartLineKeys()) fields.push_back(field(k.key, k.sent, k.member, Text(k.read)));
    return fields;
}

TEST(RecordFields, CartLine) {
    // Catches a row lost from the shared list, which would otherwise just shrink both cart line
    // tests without a failure.
    ASSERT_EQ(cartLineKeys().size(), 23u);
    // Numbers become plain text, 88 as "88" and 59.9 as "59.9". A 0 gives "0", so a special price
    // that is switched off differs from one that was not mentioned.
    readsEveryField<KVRCart3ItemInfo>(&KVRCart3ItemInfo::cart3ItemInfoWithDictionary, cartLineFields());
}

// The second factory of the same record, which is given texts. The keys and fields are the same as
// for a cart reply, so the list is reused with other values.
TEST(RecordFields, BuyNowLineFromTexts) {
    std::vector<FieldCase<KVRCart3ItemInfo>> fields;
    for (const auto& k : cartLineKeys()) {
        // Each key sends a text made from its own name, such as "t-count" for count. No two fields
        // can then match by chance, and a reader that tried to parse a number would give itself
        // away.
        const std::string text = std::string("t-") + k.key;
        fields.push_back(field(k.key, text, k.member, Text(text)));
    }
    // Run against the string factory. The rows built from the shared list are otherwise the same
    // as for a cart line.
    readsEveryField<KVRCart3ItemInfo>(&KVRCart3ItemInfo::cart3ItemInfoWithStringDictionary, fields);
}

TEST(RecordFields, Cart) {
    // A cart line with all its keys, taken from the table above so that both stay in step.
    const Json line = replyOf(cartLineFields());
    // The totals are texts made from numbers, and the ordinary and special totals differ so that
    // they cannot be exchanged unnoticed. The second line of the list carries a count and nothing
    // else.
    readsEveryField<KVRCart3Info>(
        &KVRCart3Info::CartInfo3WithDictionary,
        {
            field("delivery_fee", 8, &KVRCart3Info::delivery_fee, Text("8")),
            field("total_count", 3, &KVRCart3Info::total_count, Text("3")),
            field("total_price", 59.9, &KVRCart3Info::total_price, Text("59.9")),
            field("total_special_price", 49.9, &KVRCart3Info::total_special_price, Text("49.9")),
            list<KVRCart3Info, KVRCart3ItemInfo>(
                "cart_items", Json::array({line, Json{{"count", 1}}}), &KVRCart3Info::cart_items,
                [](const std::vector<std::shared_ptr<KVRCart3ItemInfo>>& lines) {
                    ASSERT_EQ(lines.size(), 2u);
                    EXPECT_EQ(lines[0]->lens_product_name, "1.56 非球面");
                    // The boolean becomes "1" inside a cart just as it does for a line read alone.
                    EXPECT_EQ(lines[0]->checked, "1");
                    EXPECT_EQ(lines[1]->count, "1");
                    // These fields are texts, so a missing id gives no value. In an order line,
                    // where ids are numbers, it would give 0.
                    EXPECT_EQ(lines[1]->product_id, std::nullopt);
                },
                true),
        });
}

TEST(RecordFields, OrderRequest) {
    // All values are sent as text and have to arrive unchanged, even those that look like numbers.
    // No two are alike, so a key that filled the wrong field would be found.
    readsEveryField<KVRCreateOrderNew>(
        &KVRCreateOrderNew::createOrderNewWithDictionary,
        {
            field("product_id", "12", &KVRCreateOrderNew::productId, Text("12")),
            field("size", "M", &KVRCreateOrderNew::size, Text("M")),
            field("color_id", "7", &KVRCreateOrderNew::colorId, Text("7")),
            field("color_name", "黑色", &KVRCreateOrderNew::colorName, Text("黑色")),
            field("count", "2", &KVRCreateOrderNew::count, Text("2")),
            field("glass_lens_id", "21", &KVRCreateOrderNew::glassLensId, Text("21")),
            field("optometry_id", "9", &KVRCreateOrderNew::optometryId, Text("9")),
            field("promotion_code", "SAVE10", &KVRCreateOrderNew::promotionCode, Text("SAVE10")),
            field("address_id", "6", &KVRCreateOrderNew::addressId, Text("6")),
            field("comment", "尽快", &KVRCreateOrderNew::comment, Text("尽快")),
            field("delivery_type_id", "1", &KVRCreateOrderNew::deliveryTypeId, Text("1")),
        });
}

// The offer takes its prescription id from the reply but not its product id, although the keys
// look alike.
TEST(RecordFields, LensOffer) {
    // The index, the degree limits and the price arrive as numbers and become texts, 1.67 as
    // "1.67". The product id is sent and must stay absent, so it has to be set by the code that
    // uses the offer.
    readsEveryField<KVRGlassSelectedInfo>(
        &KVRGlassSelectedInfo::glassSelectedInfoWithDictionary,
        {
            field("glass_lens_id", 5, &KVRGlassSelectedInfo::glassId, Text("5")),
            field("name", "1.67 超薄", &KVRGlassSelectedInfo::name, Text("1.67 超薄")),
            field("refracting_index", 1.67, &KVRGlassSelectedInfo::fefracting, Text("1.67")),
            field("degree_max", 600, &KVRGlassSelectedInfo::degreeMax, Text("600")),
            field("degree_min", 100, &KVRGlassSelectedInfo::degreeMin, Text("100")),
            field("price", 88.5, &KVRGlassSelectedInfo::price, Text("88.5")),
            field("optometry_id", "9", &KVRGlassSelectedInfo::optometryId, Text("9")),
            field("cylinder_max", "200", &KVRGlassSelectedInfo::cylinderMax, Text("200")),
            field("cylinder_min", "25", &KVRGlassSelectedInfo::cylinderMin, Text("25")),
            field("degree_desc", "100-600度", &KVRGlassSelectedInfo::degreeDesc, Text("100-600度")),
            notRead("product_id", "12", &KVRGlassSelectedInfo::productId, Text()),
        });
}

std::vector<FieldCase<KVRCartItemInfo>> olderCartLineFields() {
    // Used for the line alone and, through replyOf, inside groups and carts. The keys
    // eye_examine_id and optometry_id fill two separate fields and therefore send different
    // values, "4" and "5".
    return {
        field("cart_item_id", "1", &KVRCartItemInfo::cart_item_id, Text("1")),
        field("color_id", "2", &KVRCartItemInfo::color_id, Text("2")),
        field("color_name", "黑色", &KVRCartItemInfo::color_name, Text("黑色")),
        field("count", "3", &KVRCartItemInfo::count, Text("3")),
        field("eye_examine_id", "4", &KVRCartItemInfo::eye_examine_id, Text("4")),
        field("optometry_id", "5", &KVRCartItemInfo::optometryId, Text("5")),
        field("glass_lens_id", "6", &KVRCartItemInfo::glass_lens_id, Text("6")),
        field("glass_lens_name", "1.56", &KVRCartItemInfo::glass_lens_name, Text("1.56")),
        field("glass_lens_price", "88", &KVRCartItemInfo::glass_lens_price, Text("88")),
        field("lens_islens", "1", &KVRCartItemInfo::lens_islens, Text("1")),
        field("price", "199", &KVRCartItemInfo::price, Text("199")),
        field("product_id", "7", &KVRCartItemInfo::product_id, Text("7")),
        field("selected", "0", &KVRCartItemInfo::selected, Text("0")),
        field("size", "L", &KVRCartItemInfo::size, Text("L")),
        field("thumb_url", "http://c/t.png", &KVRCartItemInfo::thumb_url, Text("http://c/t.png")),
        field("title", "方框", &KVRCartItemInfo::title, Text("方框")),
    };
}

TEST(RecordFields, OlderCartLine) {
    // Values are sent as text throughout and kept that way, so this table is about which key goes
    // to which field and not about conversion.
    readsEveryField<KVRCartItemInfo>(&KVRCartItemInfo::CartItemInfoWithDictionary, olderCartLineFields());
}

// Makes a merchant's group with one complete line. The merchant id is a parameter because it is
// all that tells two such groups apart in the cart test.
Json olderCartGroup(const char* merchant) {
    return Json{{"merchant_id", merchant}, {"items", Json::array({replyOf(olderCartLineFields())})}};
}

TEST(RecordFields, OlderCartMerchantGroup) {
    // The group's own comment and delivery fee are read beside its lines. The second line holds
    // only a title, so a sparse line is covered here too.
    readsEveryField<KVRCartItemsInfo>(
        &KVRCartItemsInfo::CartItemsInfoWithDictionary,
        {
            field("merchant_id", "1", &KVRCartItemsInfo::merchant_id, Text("1")),
            field("merchant_name", "店铺", &KVRCartItemsInfo::merchant_name, Text("店铺")),
            field("selected", "1", &KVRCartItemsInfo::selected, Text("1")),
            field("delivery_fee", "8", &KVRCartItemsInfo::delivery_fee, Text("8")),
            field("comment", "包邮", &KVRCartItemsInfo::comment, Text("包邮")),
            list<KVRCartItemsInfo, KVRCartItemInfo>(
                "items", Json::array({replyOf(olderCartLineFields()), Json{{"title", "镜布"}}}),
                &KVRCartItemsInfo::items,
                [](const std::vector<std::shared_ptr<KVRCartItemInfo>>& lines) {
                    ASSERT_EQ(lines.size(), 2u);
                    // Filled by optometry_id. Had eye_examine_id been used instead, this would be
                    // "4".
                    EXPECT_EQ(lines[0]->optometryId, "5");
                    EXPECT_EQ(lines[1]->title, "镜布");
                },
                true),
        });
}

// The deepest nesting among the carts: a cart holds merchant groups, and each group holds lines.
TEST(RecordFields, OlderCart) {
    // Numbers and texts are mixed in the totals, and both end as text: 8 becomes "8" and "398"
    // stays as it is.
    readsEveryField<KVRCartInfo>(
        &KVRCartInfo::CartInfoWithDictionary,
        {
            field("delivery_fee", 8, &KVRCartInfo::delivery_fee, Text("8")),
            field("total_count", 6, &KVRCartInfo::total_count, Text("6")),
            field("total_price", "398", &KVRCartInfo::total_price, Text("398")),
            list<KVRCartInfo, KVRCartItemsInfo>(
                "cart_items", Json::array({olderCartGroup("1"), olderCartGroup("2")}), &KVRCartInfo::cart_items,
                [](const std::vector<std::shared_ptr<KVRCartItemsInfo>>& groups) {
                    ASSERT_EQ(groups.size(), 2u);
                    // Both groups have equal lines, so the merchant id is what shows that the
                    // second group is really the second one sent.
                    EXPECT_EQ(groups[1]->merchant_id, "2");
                    // The lines are an optional list, so their presence has to be settled before
                    // their number is asked for.
                    ASSERT_TRUE(groups[1]->items);
                    ASSERT_EQ(groups[1]->items->size(), 1u);
                    EXPECT_EQ(groups[1]->items->front()->title, "方框");
                },
                true),
        });
}

TEST(RecordFields, ProductSuggestion) {
    // The monthly sales stay the text "300" here, while the product record reads a key of the same
    // name as a number.
    readsEveryField<KVRTipInfo>(&KVRTipInfo::TipInfoWithDictionary,
                                {
                                    field("ad_word", "爆款", &KVRTipInfo::ad_word, Text("爆款")),
                                    field("delivery_fee", "0", &KVRTipInfo::delivery_fee, Text("0")),
                                    field("image_url", "http://t/1.png", &KVRTipInfo::image_url, Text("http://t/1.png")),
                                    field("name", "方框", &KVRTipInfo::name, Text("方框")),
                                    field("price", "99.9", &KVRTipInfo::price, Text("99.9")),
                                    field("product_id", "12", &KVRTipInfo::product_id, Text("12")),
                                    field("sales_month", "300", &KVRTipInfo::sales_month, Text("300")),
                                });
}

// ---------- addresses and the region tree ----------

TEST(RecordFields, Address) {
    // Ids the region tree does not hold, so the names stay as the reply sends them.
    readsEveryField<KVRAddress>(
        &KVRAddress::addressWithDict,
        {
            field("address_id", kBigId, &KVRAddress::addressID, kBigId),
            field("real_name", "王五", &KVRAddress::realName, Text("王五")),
            field("mobile", "13900000000", &KVRAddress::mobile, Text("13900000000")),
            field("zip_code", "100000", &KVRAddress::zipCode, Text("100000")),
            field("province", "990000", &KVRAddress::proviceID, 990000),
            field("province_name", "海外省", &KVRAddress::provinceName, Text("海外省")),
            field("city", 990100, &KVRAddress::cityID, 990100),
            field("city_name", "海外市", &KVRAddress::cityName, Text("海外市")),
            field("district", 990105, &KVRAddress::districtID, 990105),
            field("district_name", "海外区", &KVRAddress::districtName, Text("海外区")),
            field("address_detail", "建国路 1 号", &KVRAddress::detailAddress, Text("建国路 1 号")),
        });
}

// Works from the leaves up. Each level's JSON is put into the next, so every step adds one new
// reader on top of those already checked.
TEST(RecordFields, RegionTreeNodes) {
    readsEveryField<KVRDistrict>(&KVRDistrict::districtWithDict,
                                 {
                                     field("district_id", 110105, &KVRDistrict::districtID, 110105),
                                     field("district_name", "朝阳区", &KVRDistrict::districtName, Text("朝阳区")),
                                 });
    // Holds the same values as the table just run, now in the form of a child.
    const Json district = Json{{"district_id", 110105}, {"district_name", "朝阳区"}};
    // The city id is sent as text and the district id as a number. Both have to give a number,
    // since ids are what the levels are matched by.
    readsEveryField<KVRCity>(
        &KVRCity::cityWithDict,
        {
            field("city_id", "110100", &KVRCity::cityID, 110100),
            field("city_name", "北京市", &KVRCity::cityName, Text("北京市")),
            list<KVRCity, KVRDistrict>("districts", Json::array({district}), &KVRCity::districts,
                                       [](const std::vector<std::shared_ptr<KVRDistrict>>& districts) {
                                           ASSERT_EQ(districts.size(), 1u);
                                           EXPECT_EQ(districts[0]->districtName, "朝阳区");
                                       },
                                       true),
        });
    // Contains the district from above, so the province test reads two levels below itself.
    const Json city = Json{{"city_id", 110100}, {"city_name", "北京市"}, {"districts", Json::array({district})}};
    readsEveryField<KVRProvince>(
        &KVRProvince::provinceWithDict,
        {
            field("province_id", 110000, &KVRProvince::provinceID, 110000),
            field("province_name", "北京市", &KVRProvince::provinceName, Text("北京市")),
            list<KVRProvince, KVRCity>("cities", Json::array({city}), &KVRProvince::cities,
                                       [](const std::vector<std::shared_ptr<KVRCity>>& cities) {
                                           ASSERT_EQ(cities.size(), 1u);
                                           // One value of the child is enough to see that the
                                           // right object was read. The city's other fields have
                                           // been checked above.
                                           EXPECT_EQ(cities[0]->cityID, 110100);
                                       },
                                       true),
        });
    // The complete branch from province to district, as the last table needs it.
    const Json province = Json{{"province_id", 110000}, {"province_name", "北京市"}, {"cities", Json::array({city})}};
    // The outermost key is "areas", but the field it fills is called provinces. Searching for one
    // name alone will not find the other.
    readsEveryField<KVRArea>(&KVRArea::areaWithDict,
                             {list<KVRArea, KVRProvince>("areas", Json::array({province}), &KVRArea::provinces,
                                                         [](const std::vector<std::shared_ptr<KVRProvince>>& provinces) {
                                                             ASSERT_EQ(provinces.size(), 1u);
                                                             EXPECT_EQ(provinces[0]->provinceName, "北京市");
                                                         },
                                                         true)});
}

// ---------- shares, payment, vouchers, messages ----------

class ShareFieldsTest : public ::testing::Test {
protected:
    // Fixes the zone so that the expected date texts hold on a machine in any zone. If the zone
    // cannot be set, the test body is skipped, since its texts would be meaningless.
    void SetUp() override { ASSERT_TRUE(base::TimeZone::setDefault("Asia/Shanghai")); }
    // The default zone is shared by the whole process, so it is put back for the tests that
    // follow. GoogleTest runs this even when SetUp has failed.
    void TearDown() override { base::TimeZone::resetDefault(); }
};

std::vector<FieldCase<KVRShareItem>> shareItemFields() {
    // Serves as the table for one shared product and, through replyOf, as the child inside a
    // share.
    return {
        field("share_item_id", kBigId, &KVRShareItem::shareItemID, kBigId),
        field("share_id", "41", &KVRShareItem::shareID, 41),
        field("product_id", 9, &KVRShareItem::productID, 9),
        field("size", "L", &KVRShareItem::size, Text("L")),
        field("color_id", "4", &KVRShareItem::colorID, 4),
        field("vote", 12, &KVRShareItem::vote, 12),
    };
}

// Needs no fixed time zone, because none of these fields is a date.
TEST(RecordFields, ShareProduct) { readsEveryField<KVRShareItem>(&KVRShareItem::shareItemWithDict, shareItemFields()); }

// Uses the fixture because the creation time is turned into local text. 1451649600000 ms is 12:00
// on 1 January 2016 in UTC, and eight hours more give the expected 20:00.
TEST_F(ShareFieldsTest, Share) {
    // The height is sent as 120 but must stay 0: it belongs to the app, which archives it with the
    // share. The scene area id becomes text although it is sent as a number.
    readsEveryField<KVRShare>(
        &KVRShare::shareWithDict,
        {
            field("share_id", kBigId, &KVRShare::sharedID, kBigId),
            field("scene_area_id", 3, &KVRShare::sceneAreaId, Text("3")),
            field("type", "2", &KVRShare::type, 2),
            field("thumbnail", "http://s/t.png", &KVRShare::thumbNail, Text("http://s/t.png")),
            field("image", "http://s/i.png", &KVRShare::image, Text("http://s/i.png")),
            field("title", "我的新眼镜", &KVRShare::title, Text("我的新眼镜")),
            field("description", "好看 😎", &KVRShare::contentDescription, Text("好看 😎")),
            field("url", "http://s/1", &KVRShare::url, Text("http://s/1")),
            field("access_token", "tok", &KVRShare::access_token, Text("tok")),
            // Milliseconds since 1970, shown in the phone's zone (UTC+8 here); without a stamp the epoch.
            {"create_time", 1451649600000LL,
             [](const KVRShare& share) { EXPECT_EQ(share.createTime, "2016-01-01 20:00:00"); },
             [](const KVRShare& share) { EXPECT_EQ(share.createTime, "1970-01-01 08:00:00"); }},
            list<KVRShare, KVRShareItem>(
                "items", Json::array({replyOf(shareItemFields())}), &KVRShare::items,
                [](const std::vector<std::shared_ptr<KVRShareItem>>& items) {
                    // The single item has all its keys, so the size and two of its values are
                    // enough to show that the nested reader ran.
                    ASSERT_EQ(items.size(), 1u);
                    EXPECT_EQ(items[0]->shareItemID, kBigId);
                    EXPECT_EQ(items[0]->vote, 12);
                },
                true),
            notRead("height", 120, &KVRShare::height, 0.0),
        });
}

TEST(RecordFields, UploadedImage) {
    // The small and the full picture have different addresses, so the two links cannot change
    // places without a failure.
    readsEveryField<KVRImage>(&KVRImage::imageWithDict,
                              {
                                  field("name", "验光单.jpg", &KVRImage::name, Text("验光单.jpg")),
                                  field("thumb", "http://u/t.jpg", &KVRImage::thumb, Text("http://u/t.jpg")),
                                  field("url", "http://u/f.jpg", &KVRImage::url, Text("http://u/f.jpg")),
                              });
}

TEST(RecordFields, WeChatPayRequest) {
    // All parts are texts and must be passed on exactly as sent. That includes the time stamp,
    // which stays a string of digits here and is not turned into a date or a number.
    readsEveryField<KVRWeChatPayInfo>(&KVRWeChatPayInfo::weChatPayInfoWithDict,
                                      {
                                          field("appid", "wx5fb2d83c19e0a6b4", &KVRWeChatPayInfo::appid,
                                                Text("wx5fb2d83c19e0a6b4")),
                                          field("noncestr", "n0nce", &KVRWeChatPayInfo::noncestr, Text("n0nce")),
                                          field("package", "Sign=WXPay", &KVRWeChatPayInfo::package,
                                                Text("Sign=WXPay")),
                                          field("partnerid", "1900000109", &KVRWeChatPayInfo::partnerid,
                                                Text("1900000109")),
                                          field("prepayid", "wx2016", &KVRWeChatPayInfo::prepayid, Text("wx2016")),
                                          field("sign", "C380BEC2", &KVRWeChatPayInfo::sign, Text("C380BEC2")),
                                          field("timestamp", "1451649600", &KVRWeChatPayInfo::timestamp,
                                                Text("1451649600")),
                                      });
}

TEST(RecordFields, PaymentState) {
    // The two rows depend on each other. The message is chosen from the pay_status sent in the
    // same reply, so code 2 gives 支付完成 and the text sent as result_message is ignored. Changing
    // the status row also changes what the message row must expect.
    readsEveryField<KVRWeChatPayResult>(
        &KVRWeChatPayResult::weChatPayResultWithDict,
        {
            field("pay_status", "2", &KVRWeChatPayResult::resultCode, 2),
            // Chosen from the code, never read: an empty reply has code 0, which is "not paid".
            {"result_message", "假的",
             [](const KVRWeChatPayResult& result) { EXPECT_EQ(result.resultMessage, "支付完成"); },
             [](const KVRWeChatPayResult& result) { EXPECT_EQ(result.resultMessage, "未支付"); }},
        });
}

// The id row shows a field whose starting value is 1 and not 0. That is why notRead takes its
// expected value from the table.
TEST(RecordFields, Voucher) {
    // The amount has two rows with one key, so both must send 10.5: the reply can hold just one
    // value for it. The id is sent as 7 and has to stay 1.
    readsEveryField<KVRPromotionCode>(
        &KVRPromotionCode::codeWithDict,
        {
            notRead("promotion_code_id", 7, &KVRPromotionCode::promotionCodeID, 1),
            field("promotion_code", "SAVE10", &KVRPromotionCode::promotionCodeString, Text("SAVE10")),
            // One key, two fields: the double and the value as received.
            field("amount", 10.5, &KVRPromotionCode::amount, 10.5),
            kept("amount", 10.5, &KVRPromotionCode::amountString),
            field("status", "1", &KVRPromotionCode::status, 1),
            field("promotion_name", "新人券", &KVRPromotionCode::name, Text("新人券")),
            field("end_time", "2016-12-31", &KVRPromotionCode::expiryDate, Text("2016-12-31")),
        });
}

TEST(RecordFields, MessageCentreMessage) {
    // The message id and the object id are both too large for 32 bits. The two times are kept as
    // the texts that were sent, unlike the creation time of a share, which is formatted from
    // milliseconds.
    readsEveryField<KVRLogisticMessage>(
        &KVRLogisticMessage::logisticMessageWithDict,
        {
            field("message_id", kBigId, &KVRLogisticMessage::messageID, kBigId),
            field("type", "1", &KVRLogisticMessage::type, 1),
            field("from_user_id", 2, &KVRLogisticMessage::fromUserID, 2),
            field("from_user_name", "客服", &KVRLogisticMessage::fromUserName, Text("客服")),
            field("from_user_avatar", "http://m/a.png", &KVRLogisticMessage::fromUserAvatar, Text("http://m/a.png")),
            field("to_user_id", "3", &KVRLogisticMessage::toUserID, 3),
            field("title", "已发货", &KVRLogisticMessage::title, Text("已发货")),
            field("content", "您的订单已发货", &KVRLogisticMessage::content, Text("您的订单已发货")),
            field("object_id", 880000000001LL, &KVRLogisticMessage::objectID, 880000000001LL),
            field("detail_url", "http://m/d", &KVRLogisticMessage::detailUrl, Text("http://m/d")),
            field("create_time", "2016-01-02 09:00", &KVRLogisticMessage::createTime, Text("2016-01-02 09:00")),
            field("read_time", "2016-01-02 10:00", &KVRLogisticMessage::readTime, Text("2016-01-02 10:00")),
            field("status", 1, &KVRLogisticMessage::status, 1),
        });
}

// ---------- catalogue ----------

TEST(RecordFields, ProductTile) {
    // Field names often differ from the keys here, for example product_name fills title and
    // image_url fills image. The price shows that a number becomes text, 99 giving "99".
    readsEveryField<KVRHomeInfo>(&KVRHomeInfo::homeInfoWithDictionary,
                                 {
                                     field("product_id", "12", &KVRHomeInfo::productId, Text("12")),
                                     field("image_url", "http://h/1.png", &KVRHomeInfo::image, Text("http://h/1.png")),
                                     field("product_name", "方框", &KVRHomeInfo::title, Text("方框")),
                                     field("product_material", "钛", &KVRHomeInfo::material, Text("钛")),
                                     field("glass_lenss", "1.56", &KVRHomeInfo::glasslenss, Text("1.56")),
                                     field("product_price", 99, &KVRHomeInfo::price, Text("99")),
                                     field("product_sales", "300", &KVRHomeInfo::sales, Text("300")),
                                     field("inventory", "50", &KVRHomeInfo::inventory, Text("50")),
                                 });
}

// Two result records that carry the same kind of data under different keys, so one reader cannot
// stand in for the other.
TEST(RecordFields, SearchAndFilterResults) {
    // A search result names its product with product_name and product_price.
    readsEveryField<KVRSearchResultInfo>(
        &KVRSearchResultInfo::searchResultInfoWithDictionary,
        {
            field("image_url", "http://s/1.png", &KVRSearchResultInfo::image_url, Text("http://s/1.png")),
            field("product_id", "12", &KVRSearchResultInfo::product_id, Text("12")),
            field("product_name", "方框", &KVRSearchResultInfo::product_name, Text("方框")),
            field("product_price", "99.9", &KVRSearchResultInfo::product_price, Text("99.9")),
        });
    // A filter result uses plain name and price for the same things. Its sample values differ from
    // those of the search result.
    readsEveryField<KVRFilterResultInfo>(
        &KVRFilterResultInfo::filterResultInfoWithDictionary,
        {
            field("image_url", "http://f/1.png", &KVRFilterResultInfo::image_url, Text("http://f/1.png")),
            field("product_id", "13", &KVRFilterResultInfo::product_id, Text("13")),
            field("name", "圆框", &KVRFilterResultInfo::name, Text("圆框")),
            field("price", "69.9", &KVRFilterResultInfo::price, Text("69.9")),
        });
}

// Both keys and fields spell the title with a double t. The reply's spelling decides, so
// correcting it on one side alone would leave the title absent.
TEST(RecordFields, ThemeAndFunctionTiles) {
    // The theme's id is sent as the number 12 and kept as text.
    readsEveryField<KVRThemeMoreInfo>(
        &KVRThemeMoreInfo::themeMoreInfoWithDictionary,
        {
            field("image_url", "http://t/1.png", &KVRThemeMoreInfo::image_url, Text("http://t/1.png")),
            field("theme_id", 12, &KVRThemeMoreInfo::theme_id, Text("12")),
            field("theme_tittle", "复古", &KVRThemeMoreInfo::theme_tittle, Text("复古")),
        });
    // The same shape as a theme tile, with function_ in place of theme_ in its keys.
    readsEveryField<KVRPDHMoreInfo>(
        &KVRPDHMoreInfo::pdhMoreInfoWithDictionary,
        {
            field("image_url", "http://p/1.png", &KVRPDHMoreInfo::image_url, Text("http://p/1.png")),
            field("function_id", 14, &KVRPDHMoreInfo::function_id, Text("14")),
            field("function_tittle", "防蓝光", &KVRPDHMoreInfo::function_tittle, Text("防蓝光")),
        });
}

TEST(RecordFields, Brand) {
    // One key, brandName, is written without an underscore, unlike its neighbours, and must be
    // matched exactly. The selection flag and the index path are sent but not read. The index path
    // row is written out by hand because it checks only that nothing is set, with a reply and
    // without one.
    readsEveryField<KVRBrand>(
        &KVRBrand::brandWithDict,
        {
            field("brand_id", "3", &KVRBrand::brandID, 3),
            field("brandName", "Ray", &KVRBrand::brandName, Text("Ray")),
            field("brand_url", "http://b/3.png", &KVRBrand::brandUrlString, Text("http://b/3.png")),
            notRead("selected", true, &KVRBrand::selected, false),
            {"indexPath", Json::array({0, 1}), [](const KVRBrand& brand) { EXPECT_FALSE(brand.indexPath); },
             [](const KVRBrand& brand) { EXPECT_FALSE(brand.indexPath); }},
        });
}

} // namespace
