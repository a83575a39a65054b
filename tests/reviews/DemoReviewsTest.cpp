// The demo shop's reviews, after-sales service and photo uploads, as the app and the scripts meet them.

#include "tests/reviews/ReviewDemoFixture.h"

#include <set>

#include "platform/base/Bitmap.h"

namespace {

using reviewtest::ReviewDemoFixture;

// The seeded orders, reviews and applications are the member's.
const std::string kMember = "demo-member-token";

// Tests that run the demo server and talk to it as the seeded member. Each post passes the signing
// and the server's own checks, so the tests read back what one call changed through another call,
// such as a review posted and then looked for in four lists.
class DemoReviewsTest : public ReviewDemoFixture {
protected:
    // A signed multipart post with one file part, as the app uploads the member's photo.
    base::Json upload(const std::string& bytes) {
        // These text fields are the whole input of the signature. The file part is added later and
        // is not covered by it.
        std::map<std::string, std::string> fields = {
            {"access_token", kMember}, {"device_id", "demo"}, {"platform_name", "ios"}};
        // The right side is evaluated before the new key is inserted, so the signature is made
        // over the three fields without "secret_kvr" itself. Adding the key first would sign a
        // different set of fields.
        fields["secret_kvr"] = *testing::RequestSignature::sign(fields, KELVORA_SIGNING_KEY_VALUE);
        httplib::MultipartFormDataItems items;
        // The signature travels as a plain field beside the others; the empty file name marks
        // these parts as text and not as files.
        for (const auto& [name, value] : fields) items.push_back({name, value, "", ""});
        items.push_back({"optometry_image", bytes, "验光单.jpeg", "image/jpeg"});
        auto reply = client->Post("/api/optometry/image/upload", items);
        // An EXPECT and not an ASSERT, because a function that returns a value cannot hold an
        // ASSERT. The test goes on after a failure here, so the return below also handles a
        // missing reply.
        EXPECT_TRUE(reply && reply->status == 200);
        return reply ? base::Json::parse(reply->body, nullptr, false) : base::Json();
    }
    // Looks an item up by its id, so the tests do not depend on the order of the list. An item
    // without an id counts as id 0 and so matches none of the ids asked for here.
    static base::Json itemById(const base::Json& items, std::int64_t id) {
        for (const auto& item : items) {
            if (item.value("order_item_id", std::int64_t{0}) == id) return item;
        }
        // Null stands for "not in the list", which lets a test compare the result with nullptr to
        // prove an item is absent.
        return nullptr;
    }
};

TEST_F(DemoReviewsTest, UploadedPicturesAreServedBack) {
    // The encoded bytes are kept, since the picture fetched at the end must equal them byte for
    // byte.
    const auto jpeg = base::Bitmap::filled(4, 4, 0xff0000ff).encodeJpeg(90);
    ASSERT_TRUE(jpeg);
    const base::Json reply = upload(*jpeg);
    ASSERT_EQ(reply.value("code", 0), 1) << reply.dump();
    // Served back below "/uploads/", at a name of its own that tells nothing of any other upload.
    const std::string url = reply["data"].value("image_url", "");
    const std::string prefix = server->rootUrl() + "/uploads/";
    ASSERT_TRUE(url.starts_with(prefix)) << url;
    // Only the length of the name is checked: 32 characters and 4 for the ending. A counted name
    // such as "1.jpg" has 5 and would fail.
    EXPECT_EQ(url.size(), prefix.size() + 32 + 4) << url;
    // The client takes a path, so the root address is cut off the front and "/uploads/" with the
    // name remains.
    auto picture = client->Get(url.substr(server->rootUrl().size()));
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->status, 200);
    EXPECT_EQ(picture->body, *jpeg);
    // One picture has been uploaded by now, so a server that numbered its files would answer here.
    // The same is tried with 2 after the second upload.
    EXPECT_EQ(client->Get("/uploads/1.jpg")->status, 404);
    // The default is 1, the code of success, so a reply without any code fails this check instead
    // of passing it.
    EXPECT_NE(upload("not a picture").value("code", 1), 1);
    EXPECT_EQ(client->Get("/uploads/2.jpg")->status, 404);
}

// Follows item 9021 of order 3002 from "to review" to "reviewed" and checks each list that shows
// the change, then does a shorter round with item 9011 of order 3001.
TEST_F(DemoReviewsTest, AReviewMovesItsItemAndShowsOnTheProductAndTheItem) {
    base::Json items = dataOf("order/uncommented_list", {{"access_token", kMember}})["order_item_list"];
    // The store's two received orders are to review; the seeded items are reviewed.
    EXPECT_EQ(itemById(items, 9021).value("is_commented", -1), 0);
    // The default of -1 keeps a missing "is_commented" apart from a real 0, which would otherwise
    // look the same.
    EXPECT_EQ(itemById(items, 9011).value("is_commented", -1), 0);
    EXPECT_EQ(itemById(items, 8801).value("is_commented", -1), 1);
    EXPECT_EQ(itemById(items, 9041), nullptr) << "an order not yet received has nothing to review";

    // Two photos the member uploaded, their addresses as the app writes the list.
    std::vector<std::string> photos;
    // Two colours give two different files. The order of the uploads matters, as the review must
    // hand the addresses back in the same order.
    for (const std::uint32_t colour : {0xff0000ffU, 0x00ff00ffU}) {
        photos.push_back(upload(*base::Bitmap::filled(4, 4, colour).encodeJpeg(90))["data"].value("image_url", ""));
    }
    // The good review, kept constant so that each refused post below can start from a copy of it.
    // The photo addresses travel as one field holding a JSON array written with line breaks and
    // indents.
    const std::map<std::string, std::string> review = {
        {"access_token", kMember}, {"product_id", "10003"}, {"order_item_id", "9021"}, {"comment_content", "很好看"}, {"comment_star", "4"},
        {"image_urls", base::Json(photos).dump(2)}};
    // Each pass spoils one field of the good review, so a refusal can be put down to that field.
    // This has to run before the review is accepted: afterwards the item is refused as already
    // reviewed, and the bad field would prove nothing.
    for (const auto& [key, value] : std::map<std::string, std::string>{
             {"comment_star", "0"}, {"comment_content", ""}, {"image_urls", "not json"}, {"order_item_id", "1"}}) {
        auto refused = review;
        refused[key] = value;
        EXPECT_EQ(postSigned("comment/add", refused).value("code", 0), 1001) << key;
    }
    dataOf("comment/add", review);
    // The very same post is now refused, so the code 1001 comes from the item's new state and not
    // from its fields.
    EXPECT_EQ(postSigned("comment/add", review).value("code", 0), 1001) << "an item is reviewed once";
    items = dataOf("order/uncommented_list", {{"access_token", kMember}})["order_item_list"];
    EXPECT_EQ(itemById(items, 9021).value("is_commented", -1), 1);
    // Seeded orders are named by their row, here 3002, and the order number the server gives them
    // is looked up.
    const std::string reviewed = memberOrderNo(3002);
    for (const auto& order : dataOf("order/list", {{"access_token", kMember}})) {
        if (order.value("order_no", "") == reviewed) {
            EXPECT_EQ(order["items"][0].value("comment_status", 0), 1);
        }
    }

    // The product and the order together narrow the list to the one review just posted. Its stars
    // come back as the number "rate", though they were sent as the text "comment_star".
    const base::Json mine = dataOf("comment/order_comment_list", {{"access_token", kMember}, {"product_id", "10003"}, {"order_no", reviewed}});
    ASSERT_EQ(mine["comment_list"].size(), 1u);
    EXPECT_EQ(mine["comment_list"][0].value("rate", 0), 4);
    EXPECT_EQ(mine["comment_list"][0]["image_urls"], base::Json(photos));
    // No access token is sent: the reviews of a product can be read without a member.
    const base::Json product = dataOf("comment/list", {{"product_id", "10003"}});
    EXPECT_EQ(product["comment_list"][0].value("comment_content", ""), "很好看") << "the new review comes first";
    EXPECT_EQ(product.value("product_name", ""), "时尚猫眼板材镜架");
    // A product the shop does not sell has no reviews, not the shop's shared ones.
    for (const char* id : {"99999", "0", ""}) {
        // An unknown number, a zero and an empty id are each refused with the same message.
        // postSigned is used because the code and message of the whole reply are wanted, not its
        // data.
        const base::Json none = postSigned("comment/list", {{"product_id", id}});
        EXPECT_NE(none.value("code", 1), 1) << id << ": " << none.dump();
        EXPECT_EQ(none.value("message", ""), "商品不存在") << id;
    }

    // A quick review takes no photos; sharing an order marks its items.
    dataOf("comment/comment_add", {{"access_token", kMember}, {"product_id", "10005"}, {"order_item_id", "9011"}, {"comment_content", "不错"},
                                   {"comment_star", "5"}});
    // The order is shared as a whole, and the mark is then expected on its item 9011.
    dataOf("order/share_success", {{"access_token", kMember}, {"order_no", memberOrderNo(3001)}});
    items = dataOf("order/uncommented_list", {{"access_token", kMember}})["order_item_list"];
    // Only the presence of the key is checked, because the app's review centre hides its share
    // button as soon as the key is there, whatever its value.
    EXPECT_TRUE(itemById(items, 9011).contains("is_shared"));
    EXPECT_EQ(postSigned("order/share_success", {{"access_token", kMember}, {"order_no", "nope"}}).value("code", 0), 1001);
}

// Takes one application through its steps: refused for an order not received, accepted, refused a
// second time, then given its waybill. The number returned by the apply call ties the later posts
// to it.
TEST_F(DemoReviewsTest, AnApplicationGoesFromApplyToTheWaybill) {
    const base::Json paid = dataOf("order/paiedList", {{"access_token", kMember}});
    ASSERT_EQ(paid.size(), dataOf("order/list", {{"access_token", kMember}}).size() - 1)
        << "the paid orders, not the one awaiting payment";
    const base::Json applications = dataOf("afterSales/list", {{"access_token", kMember}});
    ASSERT_EQ(applications.size(), 3u);
    std::set<int> states;
    for (const auto& entry : applications) states.insert(entry.value("state", 0));
    // A set drops duplicates, so three applications giving three values means that no two share a
    // state.
    EXPECT_EQ(states, (std::set<int>{10, 20, 30})) << "one application in each state";

    // Order 3002 holds item 9021, the pair the application is made for. The photo's address is
    // read from "url" here, while the upload helper's callers read "image_url".
    const std::string received = memberOrderNo(3002);
    // The application's photo is one the member uploaded.
    const std::string photo =
        uploadAs("optometry/image/upload", *base::Bitmap::filled(8, 8, 0x3366CCFF).encodeJpeg(90), kMember)["data"]
            .value("url", "");
    std::map<std::string, std::string> apply = {{"access_token", kMember}, {"order_no", received}, {"product_id", "10003"},
                                                {"order_item_id", "9021"}, {"type", "1"}, {"desc", "镜腿松了"},
                                                {"img0", photo}};
    auto awaiting = apply;
    // Order and item are changed together, so the refusal is about the order's state and not about
    // an item that belongs to another order.
    awaiting["order_no"] = memberOrderNo(3004);
    awaiting["order_item_id"] = "9041";
    EXPECT_EQ(postSigned("afterSales/allpy", awaiting).value("code", 0), 1001) << "not received yet";
    const std::string serviceNo = dataOf("afterSales/allpy", apply).value("service_no", "");
    ASSERT_FALSE(serviceNo.empty());
    EXPECT_EQ(postSigned("afterSales/allpy", apply).value("code", 0), 1001) << "one application per item";
    const base::Json listed = dataOf("afterSales/list", {{"access_token", kMember}});
    ASSERT_EQ(listed.size(), 4u);
    EXPECT_EQ(listed[0].value("service_no", ""), serviceNo) << "newest first";
    // A new application starts in state 10, the lowest of the three states seen above.
    EXPECT_EQ(listed[0].value("state", 0), 10);
    for (const auto& order : dataOf("order/paiedList", {{"access_token", kMember}})) {
        if (order.value("order_no", "") == received) {
            EXPECT_EQ(order["items"][0].value("is_applied_service", 0), 1);
        }
    }
    // A fresh application already has two steps in its history; the accepted waybill adds the
    // third, checked at the end.
    EXPECT_EQ(dataOf("afterSales/after_sales_detail", {{"access_token", kMember}, {"service_no", serviceNo}}).size(), 2u);

    const std::map<std::string, std::string> waybill = {
        {"access_token", kMember}, {"service_no", serviceNo}, {"logistics_com", "yuantong"}, {"logistics_no", "YT8854120001"}};
    // As with the review, one field is spoiled at a time and before the good post, since a second
    // waybill is refused whatever it holds.
    for (const auto& [key, value] : std::map<std::string, std::string>{
             {"logistics_com", "ups"}, {"logistics_no", "12-34"}, {"service_no", "SH0"}}) {
        auto refused = waybill;
        refused[key] = value;
        EXPECT_EQ(postSigned("afterSales/addLogistics_no", refused).value("code", 0), 1001) << key;
    }
    dataOf("afterSales/addLogistics_no", waybill);
    EXPECT_EQ(postSigned("afterSales/addLogistics_no", waybill).value("code", 0), 1001) << "the goods are on their way";
    const base::Json steps = dataOf("afterSales/after_sales_detail", {{"access_token", kMember}, {"service_no", serviceNo}});
    ASSERT_EQ(steps.size(), 3u);
    // The carrier is sent as the code "yuantong" but shown by its Chinese name, followed by the
    // number exactly as sent.
    EXPECT_EQ(steps[2].value("desc", ""), "已寄回商品，圆通单号YT8854120001");
    EXPECT_EQ(dataOf("afterSales/list", {{"access_token", kMember}})[0].value("status_desc", ""), "商品寄回中");
}

} // namespace
