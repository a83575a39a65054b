// Card messages: built by the IM facade, sent through the library, and drawn by the card bubbles.

#include "tests/chat/ChatRowsTestSupport.h"

#include <nlohmann/json.hpp>

#include "app/api/records/KVROrder.h"
#include "app/chat/ChatViewController.h"
#include "app/chat/EMChatCustomBubbleView.h"
#include "app/chat/EMChatCustomOderBubbleView.h"
#include "app/chat/EMChatCustomTxtOrderBubbleView.h"
#include "app/chat/EMChatViewCell.h"
#include "app/chat/TTInstantMessage.h"
#include "app/kit/KVRBuildSettings.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"

namespace chattest {
namespace {

// Sends product, order and after-sales cards through the shared facade and checks both ends of one
// path: the JSON that reaches a scripted transport, and the bubble a cell draws from such JSON. A
// test calls the facade, sentCard waits for the message and returns its ext, and cellForCard feeds
// an ext back in as if the merchant had sent it. Because sentCard expects exactly one message on
// the current transport, a test that wants it again must swap in a fresh transport first. The
// card's content travels in ext beside a fixed body text, so a malformed ext must still produce a
// row.
class ChatCardTest : public ChatRowsTest {
protected:
    void SetUp() override {
        ChatRowsTest::SetUp();
        signIn();
        // The facade is shared and outlives the fixture, so it is reset on both sides of a test;
        // state left in it would otherwise reach the next one.
        TTInstantMessage::sharedInstantMessage().resetForTesting();
    }
    void TearDown() override {
        // Runs before the base TearDown, the reverse of SetUp, so that the facade is reset while
        // what the base fixture set up is still in place.
        TTInstantMessage::sharedInstantMessage().resetForTesting();
        ChatRowsTest::TearDown();
    }

    TTInstantMessage& facade() { return TTInstantMessage::sharedInstantMessage(); }

    // The messages the library handed to the service, once their sends were answered.
    std::vector<sdk::im::Message> sent(std::size_t count) {
        // Reading the record without this wait could miss a message whose send is not yet
        // answered. EXPECT is used because ASSERT returns without a value and so fits only
        // functions that return void.
        EXPECT_TRUE(waitForSent(count));
        return transport->sentMessages();
    }
    // The one card sent, checked to be a card text message to `receiver`.
    base::Json sentCard(const std::string& receiver = kMerchant) {
        const auto messages = sent(1);
        // sent hands back the transport's whole record, not just the count waited for, so a second
        // message recorded by then fails here.
        EXPECT_EQ(messages.size(), 1u);
        // EXPECT lets the function run on, so an empty record has to leave before back(), which
        // needs an element.
        if (messages.empty()) return {};
        const auto& message = messages.back();
        EXPECT_EQ(message.to, receiver);
        EXPECT_EQ(message.chatType, sdk::im::ChatType::Chat);
        EXPECT_EQ(message.bodies.size(), 1u);
        // get_if gives null for another kind of body and the empty vector is caught first, so a
        // wrong message is reported as a failure instead of being dereferenced.
        const auto* body = message.bodies.empty() ? nullptr : std::get_if<sdk::im::TextBody>(&message.bodies[0]);
        EXPECT_TRUE(body && body->text == "客服图文混排消息");
        return message.ext();
    }

    // The thumbnail address is built from the name, so a card's img_url tells which item it came
    // from. The lens name may be absent or an empty string, and the tests use both.
    static std::shared_ptr<KVROrderItem> item(const std::string& name, std::optional<std::string> lens) {
        auto made = std::make_shared<KVROrderItem>();
        made->name = name;
        made->glassLensName = std::move(lens);
        made->thumbnail = "https://img.kelvora.example/" + name + ".jpg";
        return made;
    }
    // The defaults lead to known texts: status 20 reads 待收货, and 1700000000000 counts
    // milliseconds, which is 06:13:20 on 2023-11-15 at UTC+8 (22:13:20 the day before in UTC).
    static KVROrder order(std::vector<std::shared_ptr<KVROrderItem>> items, std::int64_t status = 20,
                          std::optional<std::string> createTime = "1700000000000") {
        KVROrder made;
        made.orderNo = "KV2023111501";
        made.totalPrice = "428.5";
        made.status = status;
        made.createTime = std::move(createTime);
        made.orderItems = std::move(items);
        return made;
    }

    // A cell showing `ext` as a received card, as the chat screen makes it.
    std::shared_ptr<EMChatViewCell> cellForCard(const base::Json& ext) {
        // With the merchant as sender the row is a received one, so identifiers begin with
        // MessageCellReceiver even when ext comes from a card this test sent itself.
        auto made = model(text(kMerchant, "客服图文混排消息", ext));
        auto cell = EMChatViewCell::create(made, EMChatViewCell::cellIdentifierForMessageModel(*made));
        cell->setMessageModel(made);
        // Bubble frames may be read only after this layout. The cell is given no frame of its own,
        // so the tests use it for contents, sizes and places inside the bubble, not for the
        // bubble's place in the row.
        cell->layoutIfNeeded();
        return cell;
    }
};

// Two pictures are listed so that the test can tell which one the card takes. Tests that need
// other values copy this constant or build their own.
const base::Json kGlassDetail = {
    {"merchant_name", "Kelvora"},
    {"name", "经典板材镜框"},
    {"price", "128"},
    {"images", {{{"url", "https://img.kelvora.example/1.jpg"}}, {{"url", "https://img.kelvora.example/2.jpg"}}}},
    {"detail_url", "https://m.kelvora.example/detail/1.html"},
};

TEST_F(ChatCardTest, AProductCardCarriesTheProductAndDrawsIt) {
    facade().sendProductInfoMessage(&kGlassDetail, nullptr, kMerchant);
    const base::Json ext = sentCard();
    // Comparing the whole object makes an unexpected extra key fail too. The description joins
    // merchant_name and name with a space, and img_url is the first of the two pictures.
    EXPECT_EQ(ext, (base::Json{{"msgtype",
                                {{"track",
                                  {{"title", "我正在看"},
                                   {"desc", "Kelvora 经典板材镜框"},
                                   {"price", "￥:128.0元"},
                                   {"img_url", "https://img.kelvora.example/1.jpg"},
                                   {"item_url", "https://m.kelvora.example/detail/1.html"}}}}}}));

    auto cell = cellForCard(ext);
    EXPECT_EQ(cell->reuseIdentifier(), "MessageCellReceiverCustomTrack");
    // The cast gives null when the cell chose another bubble type, and the ASSERT then ends the
    // test before the pointer is used.
    auto bubble = std::dynamic_pointer_cast<EMChatCustomBubbleView>(cell->bubbleView());
    ASSERT_TRUE(bubble);
    EXPECT_EQ(bubble->frame().size, (ui::Size{214, 106}));
    EXPECT_EQ(bubble->topLabel()->text(), "我正在看");
    EXPECT_EQ(bubble->nameLabel()->text(), "Kelvora 经典板材镜框");
    EXPECT_EQ(bubble->nameLabel()->numberOfLines(), 2);
    EXPECT_EQ(bubble->priceLabel()->text(), "￥:128.0元");
    EXPECT_EQ(bubble->priceLabel()->textColor(), ui::Color::red());
    EXPECT_EQ(bubble->productImageView()->imageURL(), "https://img.kelvora.example/1.jpg");
    // The price starts 5 points right of the picture, which ends at 10 + 40 = 50, and stops at
    // 205, inside the bubble's width of 214.
    EXPECT_EQ(bubble->priceLabel()->frame(), ui::Rect(55, 70, 150, 15));
    EXPECT_EQ(bubble->productImageView()->frame(), ui::Rect(10, 30, 40, 70));
    // The bubble's 106 plus 33 points of row space gives 139.
    EXPECT_EQ(EMChatViewCell::tableView(nullptr, {}, *cell->messageModel()), 139);
}

TEST_F(ChatCardTest, ProductPricesAreShownToTheFen) {
    // At least one decimal is kept and trailing zeros are dropped: "128" gains ".0" and "99.90"
    // becomes 99.9, while 12.35 keeps both digits. A JSON number works like a string, and text or
    // an array that holds no price counts as 0.0.
    const std::pair<base::Json, const char*> cases[] = {
        {"128", "￥:128.0元"}, {"88.88", "￥:88.88元"}, {"12.35", "￥:12.35元"}, {"99.90", "￥:99.9元"},
        {99.9, "￥:99.9元"},   {"abc", "￥:0.0元"},      {base::Json::array(), "￥:0.0元"},
    };
    for (const auto& [price, shown] : cases) {
        SCOPED_TRACE(price.dump());
        transport = std::make_shared<sdk::im::ScriptedTransport>();
        // The client and the fixture member must point to the same new transport: the client sends
        // through one and sentCard reads the other. Starting from an empty record keeps the count
        // at one in each round.
        sdk::im::Client::shared().setTransport(transport);
        base::Json detail = kGlassDetail;
        detail["price"] = price;
        facade().sendProductInfoMessage(&detail, nullptr, kMerchant);
        EXPECT_EQ(sentCard()["msgtype"]["track"]["price"], shown);
    }
}

TEST_F(ChatCardTest, MissingProductValuesLeaveTheirKeysOut) {
    // An empty list of pictures and a detail_url of the wrong type are treated like absent values.
    // Without merchant_name the description is the bare name, with no leading space, but the price
    // is still written, as 0.0.
    const base::Json detail = {{"name", "经典板材镜框"}, {"images", base::Json::array()},
                               {"detail_url", base::Json::array()}};
    facade().sendProductInfoMessage(&detail, nullptr, kMerchant);
    EXPECT_EQ(sentCard(), (base::Json{{"msgtype",
                                       {{"track", {{"title", "我正在看"}, {"desc", "经典板材镜框"}, {"price", "￥:0.0元"}}}}}}));
    // A card without a picture shows the failure picture.
    auto bubble = std::dynamic_pointer_cast<EMChatCustomBubbleView>(cellForCard(transport->sentMessages()[0].ext())->bubbleView());
    ASSERT_TRUE(bubble);
    EXPECT_EQ(bubble->productImageView()->image(), ui::Image::named("imageDownloadFail.png"));
}

TEST_F(ChatCardTest, AnOrderOfOneItemIsAPictureCard) {
    const KVROrder one = order({item("经典板材镜框", "1.56 防蓝光")});
    facade().sendProductInfoMessage(&kGlassDetail, &one, kMerchant); // the order wins
    const base::Json ext = sentCard();
    const base::Json& card = ext["msgtype"]["order"];
    // The description joins item and lens with "+". The time is formatted from the order's
    // milliseconds with two spaces between date and clock, and item_url comes from the build
    // settings rather than from the order.
    EXPECT_EQ(card, (base::Json{{"title", "订单详情"},
                                {"order_title", "KV2023111501"},
                                {"status", "待收货"},
                                {"time", "2023-11-15  06:13:20"},
                                {"desc", "经典板材镜框+1.56 防蓝光"},
                                {"price", "￥:428.5元"},
                                {"img_url", "https://img.kelvora.example/经典板材镜框.jpg"},
                                {"item_url", KVRBuildSettings::staticWebHost()}}));

    auto cell = cellForCard(ext);
    EXPECT_EQ(cell->reuseIdentifier(), "MessageCellReceiverCustomOrder");
    auto bubble = std::dynamic_pointer_cast<EMChatCustomOderBubbleView>(cell->bubbleView());
    ASSERT_TRUE(bubble);
    EXPECT_EQ(bubble->frame().size, (ui::Size{244, 146}));
    EXPECT_EQ(bubble->topLabel()->text(), "订单详情");
    EXPECT_EQ(bubble->orderNumberLabel()->text(), "KV2023111501");
    EXPECT_EQ(bubble->orderNumberLabel()->textAlignment(), ui::TextAlignment::Right);
    EXPECT_EQ(bubble->nameLabel()->text(), "经典板材镜框+1.56 防蓝光");
    EXPECT_EQ(bubble->priceLabel()->text(), "￥:428.5元");
    EXPECT_EQ(bubble->timeLabel()->text(), "2023-11-15  06:13:20");
    EXPECT_EQ(bubble->statusLabel()->text(), "待收货");
    EXPECT_EQ(bubble->statusLabel()->textColor(), ui::Color::red());
    // Time and status share one line of the bubble and both end at 228 (10 + 218 and 78 + 150).
    EXPECT_EQ(bubble->timeLabel()->frame(), ui::Rect(10, 115, 218, 20));
    EXPECT_EQ(bubble->statusLabel()->frame(), ui::Rect(78, 115, 150, 20));
    EXPECT_EQ(bubble->productImageView()->frame(), ui::Rect(10, 5, 70, 70));
    EXPECT_EQ(bubble->productImageView()->superview(), bubble->centerView());
    // Without "imageName" the order card shows no picture of its own while its picture loads.
    EXPECT_EQ(bubble->productImageView()->imageURL(), "https://img.kelvora.example/经典板材镜框.jpg");
    EXPECT_FALSE(bubble->productImageView()->image());
    // This row is 49 points higher than its bubble of 146, while product and text-only cards add
    // 33, so a row height cannot be worked out from the bubble with one fixed margin.
    EXPECT_EQ(EMChatViewCell::tableView(nullptr, {}, *cell->messageModel()), 195);
}

TEST_F(ChatCardTest, AnOrderOfThreeItemsIsATextOnlyCard) {
    // The lens names are absent or empty on purpose: with several items the description is built
    // from count, status and time, so no item name or lens appears in it.
    const KVROrder three = order({item("镜框A", std::nullopt), item("镜框B", ""), item("镜片", std::nullopt)}, 30);
    facade().sendProductInfoMessage(nullptr, &three, kMerchant);
    const base::Json ext = sentCard();
    const base::Json& card = ext["msgtype"]["order"];
    EXPECT_EQ(card["total_number"], "数量:x3");
    // The text-only card words its price differently: a label and then "￥428.5元", without the
    // colon after the currency sign that the picture card has.
    EXPECT_EQ(card["price"], "总金额:￥428.5元");
    EXPECT_EQ(card["desc"], "数量:x3,订单状态:已完成,下单时间:2023-11-15  06:13:20");
    // The picture key is stored as an empty string here, whereas a product card without pictures
    // leaves it out.
    EXPECT_EQ(card["img_url"], "");
    EXPECT_EQ(card["status"], "已完成");

    auto cell = cellForCard(ext);
    EXPECT_EQ(cell->reuseIdentifier(), "MessageCellReceiverCustomTxtOrder");
    auto bubble = std::dynamic_pointer_cast<EMChatCustomTxtOrderBubbleView>(cell->bubbleView());
    ASSERT_TRUE(bubble);
    EXPECT_EQ(bubble->frame().size, (ui::Size{244, 112}));
    EXPECT_EQ(bubble->topLabel()->text(), "订单详情");
    EXPECT_EQ(bubble->countLabel()->text(), "数量:x3");
    EXPECT_EQ(bubble->totalPriceLabel()->text(), "总金额:￥428.5元");
    EXPECT_EQ(bubble->countLabel()->textColor(), ui::Color::red());
    EXPECT_EQ(bubble->totalPriceLabel()->frame(), ui::Rect(10, 30, 200, 20));
    EXPECT_EQ(bubble->timeLabel()->frame(), ui::Rect(10, 81, 218, 20));
    EXPECT_EQ(bubble->statusLabel()->text(), "已完成");
    EXPECT_EQ(EMChatViewCell::tableView(nullptr, {}, *cell->messageModel()), 145);
}

TEST_F(ChatCardTest, OrderDetailsThatCannotBeReadAreLeftOutNotInvented) {
    // One item without a lens name; a creation time that is not a number; a price that is not one.
    KVROrder odd = order({item("经典板材镜框", "")}, 50, "yesterday");
    odd.totalPrice = "lots";
    facade().sendProductInfoMessage(nullptr, &odd, kMerchant);
    // The three unreadable values are handled in different ways: the time key is dropped, the
    // status is stored empty and the price becomes 0.0. An empty lens name adds no "+" to the
    // description.
    const base::Json card = sentCard()["msgtype"]["order"];
    EXPECT_EQ(card["desc"], "经典板材镜框");
    EXPECT_FALSE(card.contains("time")) << "no date of 1970";
    EXPECT_EQ(card["status"], "") << "an unknown state is still stored, empty";
    EXPECT_EQ(card["price"], "￥:0.0元");

    // An order without items sends nothing.
    const KVROrder empty = order({});
    facade().sendProductInfoMessage(nullptr, &empty, kMerchant);
    KVROrder noList = order({});
    // A reset list differs from the empty one above: here the optional itself holds nothing, so
    // the facade must check for that before it looks at the items.
    noList.orderItems.reset();
    facade().sendProductInfoMessage(nullptr, &noList, kMerchant);
    facade().sendProductInfoMessage(nullptr, nullptr, kMerchant);
    // The one message is the odd order from the start of the test; the three calls above added
    // none.
    EXPECT_EQ(transport->sentMessages().size(), 1u);
}

TEST_F(ChatCardTest, OrderStatusTexts) {
    // Five values have a text. Others, including a negative one and the largest 64-bit one, give
    // an empty string, which is what the order card stores as its status.
    const std::pair<std::int64_t, const char*> cases[] = {{0, "待支付"}, {10, "已支付"}, {20, "待收货"},
                                                           {30, "已完成"}, {40, "订单超时取消"}, {50, ""},
                                                           {-1, ""},    {INT64_MAX, ""}};
    for (const auto& [status, shown] : cases) EXPECT_EQ(TTInstantMessage::titleWithOrderStatus(status), shown);
}

TEST_F(ChatCardTest, OrderDictionaryCardsKeepTheCallersTexts) {
    // The values are the caller's own texts, so create_time keeps its single space and is not
    // reformatted like the time of a KVROrder.
    const base::Json withPrice = {{"order_no", "KV100"}, {"order_count", "2"}, {"order_price", "112.5"},
                                  {"create_time", "2023-11-15 06:13:20"}, {"order_state", "等待发货"}};
    facade().sendOrderMessage(&withPrice, "9");
    EXPECT_EQ(sentCard("9"), (base::Json{{"msgtype",
                                          {{"order",
                                            {{"title", "订单详情"},
                                             {"order_title", "KV100"},
                                             {"total_number", "数量:x2"},
                                             {"price", "总金额:￥112.5元"},
                                             {"status", "等待发货"},
                                             {"time", "2023-11-15 06:13:20"}}}}}}));
    // Without a price the card still counts, and its bubble is the picture card's (the row the text-only card's).
    transport = std::make_shared<sdk::im::ScriptedTransport>();
    sdk::im::Client::shared().setTransport(transport);
    base::Json withoutPrice = withPrice;
    withoutPrice.erase("order_price");
    // A count given as a number is accepted like the string "2" before it, while a state that is
    // an array is left out of the card.
    withoutPrice["order_count"] = 3;
    withoutPrice["order_state"] = base::Json::array();
    facade().sendOrderMessage(&withoutPrice, "9");
    const base::Json ext = sentCard("9");
    EXPECT_FALSE(ext["msgtype"]["order"].contains("price"));
    EXPECT_FALSE(ext["msgtype"]["order"].contains("status"));
    EXPECT_EQ(ext["msgtype"]["order"]["total_number"], "数量:x3");
    auto cell = cellForCard(ext);
    EXPECT_EQ(cell->reuseIdentifier(), "MessageCellReceiverCustomTxtOrder");
    // Row and bubble are chosen separately. total_number is enough for the text-only identifier
    // and its height of 145, but without a price the bubble is the picture card's, so code that
    // handles this row must not assume the text-only bubble type.
    EXPECT_TRUE(std::dynamic_pointer_cast<EMChatCustomOderBubbleView>(cell->bubbleView()));
    EXPECT_EQ(EMChatViewCell::tableView(nullptr, {}, *cell->messageModel()), 145);

    // No dictionary: the message goes without a card.
    transport = std::make_shared<sdk::im::ScriptedTransport>();
    sdk::im::Client::shared().setTransport(transport);
    facade().sendOrderMessage(nullptr, "9");
    // The result is an empty object, not null, and sentCard has checked that the usual body text
    // was still sent.
    EXPECT_EQ(sentCard("9"), base::Json::object());
}

TEST_F(ChatCardTest, AnAfterSalesCardIsDrawnAsAPictureCardWithoutPrice) {
    // The unknown key "extra" shows that just the known fields are copied, since the whole ext is
    // compared below. The keys are renamed on the way: product_name becomes desc and imageUrl
    // becomes img_url.
    const base::Json application = {{"order_no", "KV200"}, {"imageUrl", "https://img.kelvora.example/a.jpg"},
                                    {"create_time", "2023-11-20"}, {"order_state", "审核中"},
                                    {"product_name", "经典板材镜框"}, {"extra", "ignored"}};
    facade().sendAfterSalesMessage(&application, "9");
    const base::Json ext = sentCard("9");
    EXPECT_EQ(ext, (base::Json{{"msgtype",
                                {{"order",
                                  {{"title", "售后服务单"},
                                   {"desc", "经典板材镜框"},
                                   {"img_url", "https://img.kelvora.example/a.jpg"},
                                   {"order_title", "KV200"},
                                   {"status", "审核中"},
                                   {"time", "2023-11-20"}}}}}}));
    auto bubble = std::dynamic_pointer_cast<EMChatCustomOderBubbleView>(cellForCard(ext)->bubbleView());
    ASSERT_TRUE(bubble);
    EXPECT_EQ(bubble->topLabel()->text(), "售后服务单");
    // The card has no price key, so the label must be empty rather than show a made-up 0.0.
    EXPECT_EQ(bubble->priceLabel()->text(), "");
    EXPECT_EQ(bubble->statusLabel()->text(), "审核中");
}

TEST_F(ChatCardTest, CardsOfTheWrongShapeDrawEmpty) {
    // The shapes go wrong at different depths: msgtype itself, the order below it, single fields
    // of a card, and an array with a path as picture name.
    const base::Json exts[] = {
        {{"msgtype", "track"}},
        {{"msgtype", {{"order", 5}}}},
        {{"msgtype", {{"track", {{"title", 7}, {"desc", {"a"}}, {"price", nullptr}, {"img_url", 1}}}}}},
        {{"msgtype", {{"order", {{"price", 12}, {"total_number", false}}}}}},
        {{"msgtype", base::Json::array()}, {"imageName", "../../etc/x"}},
    };
    for (const auto& ext : exts) {
        SCOPED_TRACE(ext.dump());
        auto cell = cellForCard(ext);
        ASSERT_TRUE(cell->bubbleView());
        for (const auto& label : cell->bubbleView()->subviews()) {
            if (auto shown = std::dynamic_pointer_cast<ui::Label>(label)) {
                // None of these cards carries the title 订单详情, so where it shows, the bubble
                // supplied it. Other text would mean that a value of the wrong type was turned
                // into a string.
                EXPECT_TRUE(shown->text().empty() || shown->text() == "订单详情") << shown->text();
            }
        }
    }
    // The row is chosen by which keys exist, not by their types: an order of 5 still counts as an
    // order and a total_number of false still selects the text-only row. A msgtype that is a plain
    // string falls back to the product row.
    EXPECT_EQ(cellForCard(exts[0])->reuseIdentifier(), "MessageCellReceiverCustomTrack");
    EXPECT_EQ(cellForCard(exts[1])->reuseIdentifier(), "MessageCellReceiverCustomOrder");
    EXPECT_EQ(cellForCard(exts[3])->reuseIdentifier(), "MessageCellReceiverCustomTxtOrder");
    // A picture named by the message is an app picture, never a path.
    const base::Json named = {{"msgtype", {{"track", base::Json::object()}}}, {"imageName", "chatListCellHead"}};
    auto bubble = std::dynamic_pointer_cast<EMChatCustomBubbleView>(cellForCard(named)->bubbleView());
    EXPECT_EQ(bubble->productImageView()->image(), ui::Image::named("chatListCellHead"));
    // A name with path parts ends at the same failure picture as a card that has no picture at
    // all.
    bubble = std::dynamic_pointer_cast<EMChatCustomBubbleView>(cellForCard(exts[4])->bubbleView());
    EXPECT_EQ(bubble->productImageView()->image(), ui::Image::named("imageDownloadFail.png"));
}

TEST_F(ChatCardTest, TheAfterSalesOpenerSendsItsCardAndPresentsTheChat) {
    auto window = ui::Window::create({0, 0, 375, 667});
    auto root = std::make_shared<ui::ViewController>();
    // The opener presents the chat from root, so root is first placed in a visible window.
    window->setRootViewController(root);
    window->makeKeyAndVisible();
    const base::Json application = {{"order_no", "KV200"}, {"product_name", "经典板材镜框"}};
    facade().chatWithChatterAfterSalesDict("9", std::string("Kelvora"), application, root);
    const base::Json ext = sentCard("9");
    EXPECT_EQ(ext["msgtype"]["order"]["title"], "售后服务单");
    // The chat is wrapped in a navigation controller, so the presented controller is not the chat
    // itself; the chat is the top of its stack.
    auto navigation = std::dynamic_pointer_cast<ui::NavigationController>(root->presentedViewController());
    ASSERT_TRUE(navigation);
    auto chat = std::dynamic_pointer_cast<ChatViewController>(navigation->topViewController());
    ASSERT_TRUE(chat);
    EXPECT_EQ(chat->chatter(), "9");
    EXPECT_EQ(chat->title(), "Kelvora");
}

} // namespace
} // namespace chattest
