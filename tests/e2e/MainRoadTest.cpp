// The main road as a shopper walks it, end to end: the kelvora program runs each script of this folder headless, in
// a fresh home, against the demo shop on loopback (and, for the chat, the demo shop's chat server with its service
// agent), and must end on the script's last screen. The test then checks what the shop and the chat server were
// told, and that the script's screenshots were written (into output/<script>/ of the build folder, or
// $KELVORA_RENDER_OUT/<script>/).

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include <httplib.h>

#include "platform/base/Bitmap.h"
#include "platform/sdk/im/MessageStore.h"
#include "platform/testing/ChatServer.h"
#include "tests/e2e/ProgramFixture.h"
#include "tests/tools/DemoShopFixture.h"
#include "tests/tools/KelvoraProgramRun.h"
#include "tools/shop-server/DemoAfterSales.h"
#include "tools/shop-server/DemoChat.h"
#include "tools/shop-server/DemoChatAgent.h"
#include "tools/shop-server/DemoCourierPage.h"
#include "tools/shop-server/DemoGuests.h"
#include "tools/shop-server/DemoCatalogue.h"
#include "tools/shop-server/DemoPhotoUploads.h"
#include "tools/shop-server/DemoReviews.h"
#include "tools/shop-server/DemoSignIn.h"
#include "tools/shop-server/DemoStore.h"
#include "tools/shop-server/DemoWallet.h"
#include "KelvoraSourceDir.h"

namespace {

namespace fs = std::filesystem;

class MainRoadTest : public demoshop::ProgramFixture<demoshop::DemoShopFixture> {
protected:
    // The shop's service agent ("9", which every demo product's 客服 opens).
    DemoChatAgent& serviceAgent() {
        DemoChatAgent* agent = chat ? chat->agent("9") : nullptr;
        if (!agent) throw std::logic_error("the chat is not started");
        return *agent;
    }
    // What reaches the agent arrives on its own connection, possibly after the program ended: waits for it.
    DemoChatAgent::Inbox waitForAgent(const std::function<bool(const DemoChatAgent::Inbox&)>& done) {
        EXPECT_TRUE(serviceAgent().waitFor(done, 20)) << "the chat server did not carry everything to the agent";
        return serviceAgent().inbox();
    }

    // The file at an attachment's address on the chat server.
    static std::string downloadAttachment(const std::string& url) {
        const auto scheme = url.find("://");
        const auto path = scheme == std::string::npos ? std::string::npos : url.find('/', scheme + 3);
        if (path == std::string::npos) return {};
        httplib::Client client(url.substr(0, path));
        const auto reply = client.Get(url.substr(path));
        return reply && reply->status == 200 ? reply->body : std::string();
    }

    // The chat accounts of the guests the shop gave the program (DemoGuests), in the order it signed in with them.
    std::vector<std::string> guestChats() const {
        std::vector<std::string> guests;
        for (const auto& account : chat->server().signedInAccounts()) {
            if (account.starts_with(DemoGuests::kChatAccountPrefix)) guests.push_back(account);
        }
        return guests;
    }
    // The program's chat store of `account` in this test's home.
    std::unique_ptr<sdk::im::MessageStore> chatStore(const std::string& account) {
        std::error_code error;
        for (fs::recursive_directory_iterator it(home / "Library" / "IM", error), end; !error && it != end;
             it.increment(error)) {
            if (it->path().filename() == "messages.sqlite" && it->path().parent_path().filename() == account) {
                std::optional<sdk::im::Error> migration;
                sdk::im::Error failure;
                return sdk::im::MessageStore::open(it->path(), migration, failure);
            }
        }
        return nullptr;
    }

    static fs::path outputRoot() {
        const char* out = std::getenv("KELVORA_RENDER_OUT");
        return out && *out ? fs::path(out) : fs::path(KELVORA_E2E_OUTPUT);
    }

    // Runs tests/e2e/<name>.kvs in this test's home; its screenshots and logs go to the output folder <name>/, which
    // starts empty.
    demoshop::ProgramRun runScript(const std::string& name, const std::string& baseUrl = {}) {
        const fs::path output = outputRoot() / name;
        fs::remove_all(output);
        demoshop::KelvoraRunOptions options;
        options.program = KELVORA_PROGRAM;
        options.home = home;
        options.apiBaseUrl = baseUrl.empty() ? server->baseUrl() : baseUrl;
        options.workFolder = output;
        options.logFolder = output;
        options.arguments = {"--script", (fs::path(KELVORA_SOURCE_DIR) / "tests" / "e2e" / (name + ".kvs")).string()};
        return demoshop::runKelvoraProgram(options);
    }

    static void expectScreenshots(const std::string& name, std::initializer_list<const char*> shots) {
        demoshop::expectScreenshots(outputRoot() / name, shots);
    }

    // Home's feed as the demo shop gives it, with its first banner opening `page` of the shop.
    void pointTheFirstBannerAt(const std::string& page) {
        base::Json feed = dataOf("version_three/home");
        ASSERT_TRUE(feed.contains("banner") && feed["banner"].is_array() && !feed["banner"].empty()) << feed.dump();
        feed["banner"][0]["link_url"] = server->rootUrl() + page;
        server->replace({.path = "version_three/home", .handler = [feed](const testing::RecordedRequest&) {
                             return testing::ShopServer::envelope(feed);
                         }});
    }

    // A pending order paid from its own detail page (tests/e2e/<name>.kvs) with the pay kind `payType`: the payment
    // asked at the checkout, by the order's id and number, was cancelled; the one asked from the detail, whose reply
    // has no other id, names the order by its number twice, and the shop takes it.
    void expectPaidFromTheOrderDetail(const std::string& name, int payType) {
        const auto run = runScript(name);
        ASSERT_EQ(run.exitCode, 0) << demoshop::scriptFailureOf(run);
        expectScreenshots(name, {"pay-failed", "detail", "pay", "paid", "order-detail", "waiting-for-receipt"});

        const auto created = server->lastRequest("order/create_new");
        ASSERT_TRUE(created);
        const auto pays = server->requestsTo("api/payment/pay");
        ASSERT_EQ(pays.size(), 2u);
        const std::string orderNo = pays[0].field("order_no").value_or("");
        std::string orderId;
        for (const auto& order : dataOf("order/list", {{"access_token", DemoSignIn::kMemberToken}})) {
            if (order["order_no"] == orderNo) orderId = std::to_string(order.value("order_id", std::int64_t{0}));
        }
        ASSERT_FALSE(orderId.empty()) << "the member's order " << orderNo;
        EXPECT_EQ(pays[0].field("order_id"), orderId) << "the checkout hands over the order's id";
        EXPECT_EQ(pays[1].field("order_no"), orderNo) << "the same order, paid from its detail";
        EXPECT_EQ(pays[1].field("order_id"), orderNo) << "the detail names the order by its number";
        for (const auto& pay : pays) {
            EXPECT_EQ(pay.field("pay_type"), std::to_string(payType));
            EXPECT_EQ(pay.field("total_price"), "228.00"); // 168 and the 1.56 lens's 60
        }
        const auto detail = server->requestsTo("order/detail");
        ASSERT_FALSE(detail.empty());
        EXPECT_EQ(detail.front().field("order_no"), orderNo);
        EXPECT_EQ(store.orderState(orderNo), DemoStore::kAwaitingShipment);
        EXPECT_EQ(server->requestsTo("order/create_new").size(), 1u);
        EXPECT_EQ(server->badSignatureCount(), 0u);
    }
};

// A first launch to a paid order: guide, Home feed, the hot page past its end, a glasses product with colour, size
// and lens chosen, buy now, sign-in with the demo code, another address, Alipay answering "paid", the success
// screen, and the order waiting for receipt.
TEST_F(MainRoadTest, FirstLaunchToAnOrderPaidWithAlipay) {
    const auto run = runScript("first-purchase");
    ASSERT_EQ(run.exitCode, 0) << demoshop::scriptFailureOf(run);
    expectScreenshots("first-purchase", {"guide", "home", "hot-page", "product", "lens-choice", "sign-in", "checkout",
                                         "pay", "paid", "waiting-for-receipt"});

    const auto created = server->lastRequest("order/create_new");
    ASSERT_TRUE(created);
    EXPECT_EQ(created->field("product_id"), "10001");
    EXPECT_EQ(created->field("color_name"), "亮黑色");
    EXPECT_EQ(created->field("size"), "S");
    EXPECT_EQ(created->field("glass_lens_id"), "602");
    EXPECT_EQ(created->field("address_id"), "802");
    const auto pay = server->lastRequest("api/payment/pay");
    ASSERT_TRUE(pay);
    EXPECT_EQ(pay->field("pay_type"), std::to_string(DemoStore::kAlipay));
    EXPECT_EQ(pay->field("total_price"), "267.50");
    EXPECT_EQ(store.orderState(pay->field("order_no").value_or("")), DemoStore::kAwaitingShipment);
    EXPECT_EQ(server->badSignatureCount(), 0u);
}

// The same road paid with WeChat Pay: cancelled first ("支付失败" over the pending-payment list), then paid from
// that list.
TEST_F(MainRoadTest, ACancelledWeChatPaymentIsPaidFromThePendingList) {
    const auto run = runScript("wechat-cancelled-then-paid");
    ASSERT_EQ(run.exitCode, 0) << demoshop::scriptFailureOf(run);
    expectScreenshots("wechat-cancelled-then-paid", {"pay", "pay-failed", "paid", "pending-after"});

    const auto pays = server->requestsTo("api/payment/pay");
    ASSERT_EQ(pays.size(), 2u);
    for (const auto& pay : pays) {
        EXPECT_EQ(pay.field("pay_type"), std::to_string(DemoStore::kWeChatPay));
        EXPECT_EQ(pay.field("order_no"), pays[0].field("order_no")) << "the same order, paid from the list";
    }
    EXPECT_EQ(store.orderState(pays[0].field("order_no").value_or("")), DemoStore::kAwaitingShipment);
    EXPECT_EQ(server->requestsTo("order/create_new").size(), 1u);
    EXPECT_EQ(server->badSignatureCount(), 0u);
}

// A WeChat payment cancelled, and the pending order opened from 待付款 paid from its own detail page.
TEST_F(MainRoadTest, APendingOrderIsPaidWithWeChatFromItsDetailPage) {
    expectPaidFromTheOrderDetail("wechat-paid-from-order-detail", DemoStore::kWeChatPay);
}

// The same with Alipay.
TEST_F(MainRoadTest, APendingOrderIsPaidWithAlipayFromItsDetailPage) {
    expectPaidFromTheOrderDetail("alipay-paid-from-order-detail", DemoStore::kAlipay);
}

// Search from the Home top bar, a product from the results, and back to Home.
TEST_F(MainRoadTest, SearchFromHomeToAProductAndBack) {
    const auto run = runScript("search-from-home");
    ASSERT_EQ(run.exitCode, 0) << demoshop::scriptFailureOf(run);
    expectScreenshots("search-from-home", {"search", "results", "product", "home"});
    EXPECT_FALSE(server->requestsTo("keyword/search_words").empty());
    const auto results = server->lastRequest("keyword/search_words_result");
    ASSERT_TRUE(results);
    EXPECT_EQ(results->field("keyword"), "墨镜");
    const auto detail = server->lastRequest("product/detail_new");
    ASSERT_TRUE(detail);
    EXPECT_EQ(detail->field("product_id"), "10004");
    EXPECT_EQ(server->badSignatureCount(), 0u);
}

// Three launches in one home: signed in and the cart changed; restarted, the member and the cart are kept;
// restarted with the shop stopped, the member is still signed in and the screens say the network failed.
TEST_F(MainRoadTest, ARestartKeepsTheMemberAndTheCartAndOfflineSaysSo) {
    auto run = runScript("restart-sign-in");
    ASSERT_EQ(run.exitCode, 0) << demoshop::scriptFailureOf(run);
    EXPECT_EQ(server->requestsTo("version_three/cart_update").size(), 1u);
    EXPECT_EQ(server->requestsTo("version_three/select_update").size(), 1u);

    server->clearRequests();
    run = runScript("restart-signed-in");
    ASSERT_EQ(run.exitCode, 0) << demoshop::scriptFailureOf(run);
    const auto restore = server->lastRequest("user/detail");
    ASSERT_TRUE(restore);
    EXPECT_EQ(restore->field("access_token"), DemoSignIn::kMemberToken) << "the stored member, not a new guest";
    EXPECT_TRUE(server->requestsTo("user/verify_code").empty()) << "no second sign-in";

    // The shop's address stays, with nothing answering on it.
    const std::string address = server->baseUrl();
    server->stop();
    run = runScript("restart-offline", address);
    ASSERT_EQ(run.exitCode, 0) << demoshop::scriptFailureOf(run);

    expectScreenshots("restart-sign-in", {"mine", "cart"});
    expectScreenshots("restart-signed-in", {"mine", "cart"});
    expectScreenshots("restart-offline", {"home", "mine", "cart"});
}

// The Mall tab to a submitted order: sort, page and filter the grid, a product into the cart, then in the Cart tab
// a count changed, every line ticked, and the checkout with a voucher and the order shared.
TEST_F(MainRoadTest, MallToACheckoutWithAVoucherAndTheShareDiscount) {
    const auto run = runScript("mall-to-checkout");
    ASSERT_EQ(run.exitCode, 0) << demoshop::scriptFailureOf(run);
    expectScreenshots("mall-to-checkout", {"mall", "mall-page-two", "filter", "filtered", "product", "cart",
                                           "cart-ticked", "checkout", "pay"});

    // The first page unsorted, then the sorted pages one after the other, then the filtered first page.
    std::vector<std::string> pages;
    for (const auto& page : server->requestsTo("version_three/product_mall_filter/list")) {
        pages.push_back(page.field("page_index").value_or("") + (page.field("sort_type") == "0" ? "" : " sorted"));
    }
    EXPECT_EQ(pages, (std::vector<std::string>{"1", "1 sorted", "2 sorted", "3 sorted", "1 sorted"}));
    const auto filtered = server->lastRequest("version_three/product_mall_filter/list");
    ASSERT_TRUE(filtered);
    EXPECT_EQ(filtered->field("gender"), "2");
    EXPECT_EQ(filtered->field("frame_material"), "5");
    const auto added = server->lastRequest("version_three/cart_add");
    ASSERT_TRUE(added);
    EXPECT_EQ(added->field("product_id"), "10002");
    EXPECT_EQ(server->requestsTo("version_three/order_share").size(), 1u);
    const auto created = server->lastRequest("order/create");
    ASSERT_TRUE(created);
    EXPECT_EQ(created->field("promotion_code"), "KV2027NEW");
    EXPECT_EQ(server->badSignatureCount(), 0u);
}

// A product from the Mall grid's last page: its own page made from the catalogue, another colour, size and lens
// chosen, and the line in the guest's cart.
TEST_F(MainRoadTest, AProductFromTheMallsLastPageGoesIntoTheCart) {
    const auto run = runScript("mall-last-page-to-cart");
    ASSERT_EQ(run.exitCode, 0) << demoshop::scriptFailureOf(run);
    expectScreenshots("mall-last-page-to-cart", {"mall-last-page", "product", "frame-choice", "cart"});

    std::vector<std::string> pages;
    for (const auto& page : server->requestsTo("version_three/product_mall_filter/list")) {
        pages.push_back(page.field("page_index").value_or(""));
    }
    EXPECT_EQ(pages, (std::vector<std::string>{"1", "2", "3"}));
    const auto detail = server->lastRequest("product/detail_new");
    ASSERT_TRUE(detail);
    EXPECT_EQ(detail->field("product_id"), "10136");
    const auto added = server->lastRequest("version_three/cart_add");
    ASSERT_TRUE(added);
    EXPECT_EQ(added->field("product_id"), "10136");
    EXPECT_EQ(added->field("size"), "M");
    EXPECT_EQ(added->field("lens_product_id"), "603");
    // The line is the guest's, in the colour chosen.
    const auto token = added->field("access_token").value_or("");
    const auto cart = dataOf("version_three/cart_detail", {{"access_token", token}});
    const auto line = std::find_if(cart["cart_items"].begin(), cart["cart_items"].end(),
                                   [](const base::Json& l) { return l["product_id"] == "10136"; });
    ASSERT_NE(line, cart["cart_items"].end()) << cart.dump();
    EXPECT_EQ((*line)["color_name"], "玳瑁色");
    EXPECT_EQ((*line)["product_thumb_url"], server->rootUrl() + "/images/product-10136-101362.png")
        << "the colour's picture";
    EXPECT_EQ((*line)["frame_width"], "140") << "51 mm lenses, an 18 mm bridge";
    EXPECT_EQ((*line)["lens_product_name"], "1.67超薄非球面镜片");
    EXPECT_EQ(server->badSignatureCount(), 0u);
}

// A voucher order paid: bought at once, the lens voucher at the checkout, paid with WeChat Pay at the price less
// the voucher.
TEST_F(MainRoadTest, AVoucherOrderIsPaidAtItsPriceLessTheVoucher) {
    const auto run = runScript("voucher-order-paid");
    ASSERT_EQ(run.exitCode, 0) << demoshop::scriptFailureOf(run);
    expectScreenshots("voucher-order-paid", {"checkout", "pay", "paid", "order-detail"});

    const auto created = server->lastRequest("order/create_new");
    ASSERT_TRUE(created);
    EXPECT_EQ(created->field("product_id"), "10003");
    EXPECT_EQ(created->field("promotion_code"), "KVLENS50");
    const auto pay = server->lastRequest("api/payment/pay");
    ASSERT_TRUE(pay);
    EXPECT_EQ(pay->field("pay_type"), std::to_string(DemoStore::kWeChatPay));
    EXPECT_EQ(pay->field("total_price"), "178.00"); // 168 and the 1.56 lens's 60, less 50
    EXPECT_EQ(store.orderState(pay->field("order_no").value_or("")), DemoStore::kAwaitingShipment);
    EXPECT_EQ(server->badSignatureCount(), 0u);
}

// The profile side from the Mine tab: signed in, the profile renamed, then logged out from the settings screen, after
// which the Mine tab shows the sign-in prompt again.
TEST_F(MainRoadTest, ProfileRenamedThenLoggedOut) {
    startChat();
    const auto run = runScript("profile-and-log-out");
    ASSERT_EQ(run.exitCode, 0) << demoshop::scriptFailureOf(run);
    expectScreenshots("profile-and-log-out",
                      {"mine", "profile", "nickname", "profile-renamed", "settings", "mine-signed-out", "guest-chat"});

    const auto renamed = server->lastRequest("user/update");
    ASSERT_TRUE(renamed);
    EXPECT_EQ(renamed->field("nick_name"), "小明同学");
    EXPECT_EQ(renamed->field("access_token"), DemoSignIn::kMemberToken);
    const auto logout = server->lastRequest("user/detail");
    ASSERT_TRUE(logout);
    EXPECT_EQ(logout->field("access_token"), "0") << "log-out asks for a guest with the token 0";
    EXPECT_EQ(server->badSignatureCount(), 0u);

    // The chat followed the user: the launch's guest's account, the member's after the sign-in, a new guest's after
    // the log-out, each its own, and the service chat opened then went out from the new guest.
    const auto guests = guestChats();
    ASSERT_EQ(guests.size(), 2u);
    EXPECT_NE(guests[0], guests[1]);
    auto signedIn = chat->server().signedInAccounts();
    std::erase(signedIn, "9"); // the agents'
    std::erase(signedIn, DemoChat::kFeedbackAccount);
    EXPECT_EQ(signedIn, (std::vector<std::string>{guests[0], DemoSignIn::kMemberImId, guests[1]}));
    const auto inbox = waitForAgent([](const auto& inbox) { return !inbox.received.empty(); });
    ASSERT_EQ(inbox.received.size(), 1u) << "the product card only";
    EXPECT_EQ(inbox.received[0].from, guests[1]);
    EXPECT_TRUE(inbox.received[0].ext().contains("msgtype")) << inbox.received[0].ext().dump();
}

// The service chat with the demo shop's chat server and its agent: a glasses product's 客服 opens the chat with the
// product card, a typed text, a library picture and a voice message go out and are answered and read both ways, and
// the message centre lists the chat beside the shop's welcome (the guest has no order on its way to be told of).
TEST_F(MainRoadTest, AServiceChatFromAProductPageAndTheMessageCentre) {
    startChat();
    // The library the photo picker offers: one of the shop's pictures.
    fs::create_directories(home / "Media" / "PhotoLibrary");
    fs::copy_file(demoshop::kDemoFolder / "images" / "banner1.png", home / "Media" / "PhotoLibrary" / "banner1.png");

    const auto run = runScript("service-chat");
    ASSERT_EQ(run.exitCode, 0) << demoshop::scriptFailureOf(run);
    expectScreenshots("service-chat", {"chat-opened", "more-panel", "chat-answered", "voice-answered",
                                       "message-centre"});
    const auto list = server->lastRequest("message/list");
    ASSERT_TRUE(list);
    EXPECT_EQ(list->field("page_size"), "1000");
    EXPECT_EQ(server->badSignatureCount(), 0u);

    // The chat server carried the card, the text, the picture and the voice from the guest, in that order, and the
    // app marked every answer of the agent as read.
    const auto inbox = waitForAgent([](const auto& inbox) {
        return inbox.received.size() >= 4 && std::all_of(inbox.sent.begin(), inbox.sent.end(), [&](const auto& id) {
                   return std::find(inbox.displayed.begin(), inbox.displayed.end(), id) != inbox.displayed.end();
               });
    });
    ASSERT_EQ(inbox.received.size(), 4u);
    ASSERT_FALSE(guestChats().empty());
    const std::string guest = guestChats().front();
    for (const auto& message : inbox.received) {
        EXPECT_EQ(message.from, guest);
        ASSERT_EQ(message.bodies.size(), 1u);
    }
    const auto textOf = [](const sdk::im::Message& message) {
        const auto* text = std::get_if<sdk::im::TextBody>(&message.bodies.front());
        return text ? text->text : std::string("(not a text)");
    };
    EXPECT_EQ(textOf(inbox.received[0]), "客服图文混排消息");
    EXPECT_TRUE(inbox.received[0].ext()["msgtype"].contains("track")) << inbox.received[0].ext().dump();
    EXPECT_EQ(textOf(inbox.received[1]), "你好，这副墨镜有现货吗？");

    const auto* picture = std::get_if<sdk::im::ImageBody>(&inbox.received[2].bodies.front());
    ASSERT_TRUE(picture) << "the third message is a picture";
    const std::string jpeg = downloadAttachment(picture->image.remotePath);
    ASSERT_GT(jpeg.size(), 3u) << picture->image.remotePath;
    EXPECT_EQ(jpeg.substr(0, 3), "\xFF\xD8\xFF") << "sent as JPEG";

    const auto* voice = std::get_if<sdk::im::VoiceBody>(&inbox.received[3].bodies.front());
    ASSERT_TRUE(voice) << "the fourth message is a voice";
    EXPECT_GE(voice->duration, 1);
    const std::string amr = downloadAttachment(voice->audio.remotePath);
    ASSERT_GT(amr.size(), 6u) << voice->audio.remotePath;
    EXPECT_EQ(amr.substr(0, 6), "#!AMR\n") << "voices travel as AMR";

    // Two answers to the card (the greeting), one each to the text, the picture and the voice: all read, none left
    // unread.
    EXPECT_EQ(inbox.sent.size(), 5u);
    auto store = chatStore(guest);
    ASSERT_TRUE(store) << "the guest's chat store";
    const auto conversation = store->conversation("9");
    ASSERT_TRUE(conversation);
    EXPECT_EQ(conversation->unreadCount, 0);
}

// Two launches in one home with the chat: the guest chats from a Mall product; while the app is closed the agent
// writes again; at the next launch the message centre lists that message, the Mine tab's message button marks it
// unread, and the chat opens with the first launch's messages above it. Read there, the mark goes and the agent
// hears it was read.
TEST_F(MainRoadTest, ARestartKeepsTheChatHistoryAndMarksWhatCameMeanwhileAsUnread) {
    startChat();
    auto run = runScript("restart-chat");
    ASSERT_EQ(run.exitCode, 0) << demoshop::scriptFailureOf(run);
    auto inbox = waitForAgent([](const auto& inbox) { return inbox.received.size() >= 3; });
    ASSERT_EQ(inbox.received.size(), 3u) << "the product card, the question and the picture";

    // Kept by the chat server for the guest, who is away.
    ASSERT_FALSE(guestChats().empty());
    const std::string guest = guestChats().front();
    std::string error;
    ASSERT_TRUE(serviceAgent().say(guest, "您好，周六上午门店可以为您免费验光。", error)) << error;
    const std::string written = serviceAgent().inbox().sent.back();

    run = runScript("restart-chat-again");
    ASSERT_EQ(run.exitCode, 0) << demoshop::scriptFailureOf(run);
    expectScreenshots("restart-chat", {"chat"});
    expectScreenshots("restart-chat-again", {"message-centre", "mine-unread", "chat", "chat-history", "mine-read"});

    inbox = waitForAgent([&](const auto& inbox) {
        return std::find(inbox.displayed.begin(), inbox.displayed.end(), written) != inbox.displayed.end();
    });
    EXPECT_EQ(inbox.received.size(), 3u) << "the second launch sent nothing";
    for (const auto& each : guestChats()) EXPECT_EQ(each, guest) << "the same guest at both launches";
    auto store = chatStore(guest);
    ASSERT_TRUE(store);
    const auto conversation = store->conversation("9");
    ASSERT_TRUE(conversation);
    EXPECT_EQ(conversation->unreadCount, 0);
    const auto stored = store->message("9", written);
    ASSERT_TRUE(stored) << "the message of the closed app's time is stored";
    EXPECT_TRUE(stored->isRead);
}

// The reviews, after-sales and photo uploads of the demo shop, installed on the fixture's server as the shop server
// installs them. The server stops before they go, so that no late request reaches them.
class DemoAfterPurchase {
public:
    DemoAfterPurchase(testing::ShopServer& server, DemoShop& shop, DemoStore& store)
        : server_(server), reviews_(server, store, demoshop::kDemoFolder, shop.wallet()),
          afterSales_(server, store, demoshop::kDemoFolder) {
        installDemoPhotoUploads(server, shop.profile());
        reviews_.install();
        afterSales_.install();
    }
    ~DemoAfterPurchase() { server_.stop(); }
    DemoAfterPurchase(const DemoAfterPurchase&) = delete;
    DemoAfterPurchase& operator=(const DemoAfterPurchase&) = delete;

private:
    testing::ShopServer& server_;
    DemoReviews reviews_;
    DemoAfterSales afterSales_;
};

// The size of the picture in a JPEG or PNG, "width×height"; "undecodable" when it is none.
std::string pictureSize(const std::string& bytes) {
    const auto picture = base::Bitmap::decode(bytes);
    return picture ? std::to_string(picture->width()) + "×" + std::to_string(picture->height()) : "undecodable";
}

// The entries of a JSON array (none for anything else).
std::vector<base::Json> entriesOf(const base::Json& array) {
    if (!array.is_array()) return {};
    return std::vector<base::Json>(array.begin(), array.end());
}

std::string textOf(const base::Json& value) {
    if (value.is_string()) return value.get<std::string>();
    if (value.is_number_integer()) return std::to_string(value.get<long long>());
    return {};
}

// Mine → 待评价 → a review with three photos of different sizes from the album: the shop receives the photos one by
// one in the order picked, then "/comment/add" naming the addresses it gave them in that order, and afterwards
// counts the item as reviewed.
TEST_F(MainRoadTest, AReviewWithPhotosFromTheMineTab) {
    DemoAfterPurchase afterPurchase(*server, *shop, store);
    const auto run = runScript("review-with-photos");
    ASSERT_EQ(run.exitCode, 0) << demoshop::scriptFailureOf(run);
    expectScreenshots("review-with-photos", {"review-centre", "review-form", "reviewed", "review"});

    // The album's pictures, in the order picked: banner2 (750×360), product5 (400×400), activity1 (90×90).
    const auto uploads = server->requestsTo("optometry/image/upload");
    ASSERT_EQ(uploads.size(), 3u);
    const std::vector<std::string> pickedSizes = {"750×360", "400×400", "90×90"};
    for (std::size_t i = 0; i < uploads.size(); ++i) {
        ASSERT_EQ(uploads[i].files.size(), 1u) << "upload " << i;
        EXPECT_EQ(uploads[i].files[0].fieldName, "optometry_image");
        EXPECT_EQ(uploads[i].files[0].contentType, "image/jpeg");
        EXPECT_EQ(pictureSize(uploads[i].files[0].bytes), pickedSizes[i]) << "upload " << i;
    }

    const auto posts = server->requestsTo("comment/add");
    ASSERT_EQ(posts.size(), 1u);
    const auto& post = posts[0];
    EXPECT_EQ(post.field("comment_content"), "镜片清楚，镜腿稍紧，调了一下就好了");
    EXPECT_EQ(post.field("comment_star"), "3") << "the third star was tapped";
    EXPECT_EQ(post.field("access_token"), DemoSignIn::kMemberToken);
    const auto urls = base::Json::parse(post.field("image_urls").value_or(""), nullptr, false);
    ASSERT_TRUE(urls.is_array());
    ASSERT_EQ(urls.size(), uploads.size());
    for (std::size_t i = 0; i < urls.size(); ++i) {
        // Each address serves back the picture of the upload at the same place (as the shop keeps it: encoded again).
        const std::string address = textOf(urls[i]);
        ASSERT_TRUE(address.starts_with(server->rootUrl())) << address;
        const auto served = client->Get(address.substr(server->rootUrl().size()));
        ASSERT_TRUE(served && served->status == 200) << address;
        EXPECT_EQ(pictureSize(served->body), pickedSizes[i]) << "photo " << i << " at " << address;
    }

    // The shop now lists the line among the reviewed ones.
    const std::string line = post.field("order_item_id").value_or("");
    const auto centre = dataOf("order/uncommented_list", {{"access_token", DemoSignIn::kMemberToken}});
    const auto items = entriesOf(centre.is_object() ? centre.value("order_item_list", base::Json()) : base::Json());
    const auto reviewed = std::find_if(items.begin(), items.end(), [&](const base::Json& item) {
        return textOf(item.value("order_item_id", base::Json())) == line;
    });
    ASSERT_NE(reviewed, items.end()) << "line " << line;
    EXPECT_EQ(textOf(reviewed->value("is_commented", base::Json())), "1");
    EXPECT_EQ(server->badSignatureCount(), 0u);
}

// A new shopper's whole road, in the window as a person walks it: a number new to the shop buys a pair of glasses at
// once, adds its first address at the checkout and pays with Alipay; the shop, shipping and delivering at once, has
// the parcel signed for, so the order is received; the shopper reviews it with a photo and applies for after-sales.
// Everything the shop keeps of it is the new member's, and the demo number's member sees none of it.
TEST_F(MainRoadTest, ANewShopperBuysReceivesReviewsWithAPhotoAndAppliesForAfterSales) {
    DemoAfterPurchase afterPurchase(*server, *shop, store);
    store.setShippingDelays({0, 0});
    const auto run = runScript("new-shopper-road");
    ASSERT_EQ(run.exitCode, 0) << demoshop::scriptFailureOf(run);
    expectScreenshots("new-shopper-road", {"new-address", "checkout", "order-detail", "parcel", "nothing-on-its-way",
                                           "mine", "review-form", "review", "application", "applications"});

    // The order is the new member's, received, and the review and the application are for its line.
    const auto created = server->lastRequest("order/create_new");
    ASSERT_TRUE(created);
    const std::string token = created->field("access_token").value_or("");
    ASSERT_NE(token, DemoSignIn::kMemberToken);
    const auto orders = entriesOf(dataOf("order/list", {{"access_token", token}}));
    ASSERT_EQ(orders.size(), 1u);
    const std::string orderNo = textOf(orders[0].value("order_no", base::Json()));
    EXPECT_EQ(orders[0].value("status", -1), DemoStore::kReceived);
    const auto reviewPosts = server->requestsTo("comment/add");
    ASSERT_EQ(reviewPosts.size(), 1u);
    EXPECT_EQ(reviewPosts[0].field("access_token"), token);
    const auto photos = base::Json::parse(reviewPosts[0].field("image_urls").value_or(""), nullptr, false);
    ASSERT_TRUE(photos.is_array());
    EXPECT_EQ(photos.size(), 1u);
    const auto applied = server->requestsTo("afterSales/allpy");
    ASSERT_EQ(applied.size(), 1u);
    EXPECT_EQ(applied[0].field("order_no"), orderNo);
    EXPECT_TRUE(applied[0].field("img0"));
    const auto applications = entriesOf(dataOf("afterSales/list", {{"access_token", token}}));
    ASSERT_EQ(applications.size(), 1u);
    EXPECT_EQ(textOf(applications[0].value("order_no", base::Json())), orderNo);

    // The demo number's member sees none of it.
    for (const char* path : {"order/list", "afterSales/list", "order/uncommented_list"}) {
        EXPECT_EQ(dataOf(path, {{"access_token", DemoSignIn::kMemberToken}}).dump().find(orderNo), std::string::npos)
            << path;
    }
    EXPECT_EQ(server->badSignatureCount(), 0u);
}

// Mine → 退换/售后 → an application with a description and a photo for a received order, its progress, then the
// return waybill: the shop files the application with the uploaded photo, and the waybill names that application,
// which moves on to the goods coming back.
TEST_F(MainRoadTest, AnAfterSalesApplicationWithItsWaybill) {
    DemoAfterPurchase afterPurchase(*server, *shop, store);
    const auto run = runScript("after-sales-waybill");
    ASSERT_EQ(run.exitCode, 0) << demoshop::scriptFailureOf(run);
    expectScreenshots("after-sales-waybill",
                      {"after-sales-centre", "application", "applications", "progress", "waybill", "returning"});

    const auto uploads = server->requestsTo("optometry/image/upload");
    ASSERT_EQ(uploads.size(), 1u);
    ASSERT_EQ(uploads[0].files.size(), 1u);
    EXPECT_EQ(pictureSize(uploads[0].files[0].bytes), "400×400");
    const auto applied = server->requestsTo("afterSales/allpy");
    ASSERT_EQ(applied.size(), 1u);
    EXPECT_EQ(applied[0].field("desc"), "左边镜腿的螺丝松了，想换一副");
    const std::string photo = applied[0].field("img0").value_or("");
    ASSERT_TRUE(photo.starts_with(server->rootUrl())) << photo;
    const auto served = client->Get(photo.substr(server->rootUrl().size()));
    ASSERT_TRUE(served && served->status == 200) << photo;
    EXPECT_EQ(pictureSize(served->body), "400×400") << "the application names the photo uploaded";
    EXPECT_FALSE(applied[0].field("img1"));

    // The application the shop filed is the newest of the member's, and the one the waybill names.
    const auto applications = entriesOf(dataOf("afterSales/list", {{"access_token", DemoSignIn::kMemberToken}}));
    ASSERT_FALSE(applications.empty());
    const base::Json& filed = applications.front();
    EXPECT_EQ(textOf(filed.value("order_no", base::Json())), applied[0].field("order_no").value_or(""));
    const std::string serviceNo = textOf(filed.value("service_no", base::Json()));
    const auto waybills = server->requestsTo("afterSales/addLogistics_no");
    ASSERT_EQ(waybills.size(), 1u);
    EXPECT_EQ(waybills[0].field("service_no"), serviceNo);
    EXPECT_EQ(waybills[0].field("logistics_com"), "zhongtong");
    EXPECT_EQ(waybills[0].field("logistics_no"), "75312046551830");
    EXPECT_EQ(filed.value("state", 0), DemoAfterSales::kReturning);
    const auto progress = server->lastRequest("afterSales/after_sales_detail");
    ASSERT_TRUE(progress);
    EXPECT_EQ(progress->field("service_no"), serviceNo) << "the progress shown was the new application's";
    EXPECT_EQ(server->badSignatureCount(), 0u);
}

// Mine → 我的流量 → the day's sign-in, then 70M extracted with the image captcha after drawing a second picture: the
// shop got one sign-in and one extraction carrying the second picture's code, and holds the balance the screens
// showed.
TEST_F(MainRoadTest, TheWalletsSignInAndAnExtractionWithTheCaptcha) {
    // The codes the shop draws on its captcha pictures, the first one and the one after a tap on it.
    shop->wallet().setCaptchaCodes({"2790", "5831"});
    const auto run = runScript("wallet-sign-in-and-extraction");
    ASSERT_EQ(run.exitCode, 0) << demoshop::scriptFailureOf(run);
    expectScreenshots("wallet-sign-in-and-extraction",
                      {"signed-in", "captcha", "captcha-redrawn", "extracted", "history"});

    const auto signIns = server->requestsTo("version_three/check");
    ASSERT_EQ(signIns.size(), 1u);
    EXPECT_EQ(signIns[0].field("access_token"), DemoSignIn::kMemberToken);
    EXPECT_EQ(server->requestsTo("app/getVerifyCode").size(), 2u);
    const auto extractions = server->requestsTo("flow/extract");
    ASSERT_EQ(extractions.size(), 1u);
    EXPECT_EQ(extractions[0].field("code_verificate"), "5831");
    EXPECT_EQ(extractions[0].field("extract_amount"), "70");
    EXPECT_EQ(extractions[0].field("phone_nu"), DemoSignIn::kDemoMobile);
    EXPECT_EQ(extractions[0].field("phone_nu_type"), "1") << "a China Mobile number";
    EXPECT_EQ(shop->wallet().expectedCaptchaCode(), "") << "the code was used up";
    // The new member's gift the sign-in announced, 5M for the day's sign-in, 70M extracted.
    const auto wallet = dataOf("version_three/my_wallet", {{"access_token", DemoSignIn::kMemberToken}});
    EXPECT_EQ(wallet.value("flow", -1), DemoWallet::kNewMemberFlow + DemoWallet::kSignInFlow - 70);
    EXPECT_EQ(server->badSignatureCount(), 0u);
}

// 我的订单 → 查看物流 for the demo member's order on its way opens the courier's tracking page, which the demo shop
// answers with that order's carrier, waybill and parcel steps.
TEST_F(MainRoadTest, TheOrderListsParcelTrackingOpensTheCouriersPage) {
    const auto run = runScript("parcel-tracking");
    ASSERT_EQ(run.exitCode, 0) << demoshop::scriptFailureOf(run);
    expectScreenshots("parcel-tracking", {"orders", "tracking"});
    std::vector<testing::RecordedRequest> asked;
    for (const auto& request : server->requests()) {
        if (request.fullPath == DemoCourierPage::kPath) asked.push_back(request);
    }
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].query.count("type") ? asked[0].query.at("type") : "", "shunfeng");
    EXPECT_EQ(asked[0].query.count("postid") ? asked[0].query.at("postid") : "", "SF1402376691027");
    // What the page showed: the order's carrier, waybill and parcel steps.
    const auto page = client->Get(std::string(DemoCourierPage::kPath) + "?type=shunfeng&postid=SF1402376691027");
    ASSERT_TRUE(page && page->status == 200);
    for (const char* shown : {"顺丰速运", "SF1402376691027", "【上海市】Kelvora仓库已揽收"}) {
        EXPECT_NE(page->body.find(shown), std::string::npos) << shown;
    }
    EXPECT_EQ(server->badSignatureCount(), 0u);
}

// Home's first banner opens the shop's promotion page; its second product card, a command link, opens that
// product's glasses page: the shop served the page and then the product's detail, and never saw the command link
// itself, which the app keeps from loading.
TEST_F(MainRoadTest, AWebPagesCommandLinkOpensAProduct) {
    // Pages of the shop's own host may command; in a build for the shop that is its web host, here the loopback one.
    ::setenv("KELVORA_WEB_COMMAND_HOSTS", "127.0.0.1", 1);
    const auto run = runScript("web-command-product");
    ::unsetenv("KELVORA_WEB_COMMAND_HOSTS");
    ASSERT_EQ(run.exitCode, 0) << demoshop::scriptFailureOf(run);
    expectScreenshots("web-command-product", {"web-page", "product", "web-page-again"});

    std::optional<std::size_t> pageAt, detailAt;
    const auto requests = server->requests();
    for (std::size_t i = 0; i < requests.size(); ++i) {
        EXPECT_EQ(requests[i].fullPath.find("kvr_client"), std::string::npos) << requests[i].fullPath;
        if (!pageAt && requests[i].fullPath == "/pages/new-arrivals.html") pageAt = i;
        if (!detailAt && requests[i].path == "product/detail_new") detailAt = i;
    }
    ASSERT_TRUE(pageAt) << "the banner's page";
    ASSERT_TRUE(detailAt) << "the product's detail";
    EXPECT_LT(*pageAt, *detailAt) << "the product opened from the page";
    EXPECT_EQ(requests[*detailAt].field("product_id"), "10002");
    EXPECT_EQ(server->requestsTo("product/detail_new").size(), 1u) << "one product page";
    EXPECT_EQ(server->badSignatureCount(), 0u);
}

// Home's second banner opens the shop's eye-test page; its sign-in link puts up the login screen, and once the guest
// has signed in the page's answer takes it on to the booking page: the shop served the eye-test page, signed the
// member in, then served the booking page, and never saw the command link itself.
TEST_F(MainRoadTest, AWebPagesSignInLinkGoesOnToTheBookingOnceSignedIn) {
    ::setenv("KELVORA_WEB_COMMAND_HOSTS", "127.0.0.1", 1);
    const auto run = runScript("web-eye-test-booking");
    ::unsetenv("KELVORA_WEB_COMMAND_HOSTS");
    ASSERT_EQ(run.exitCode, 0) << demoshop::scriptFailureOf(run);
    expectScreenshots("web-eye-test-booking", {"eye-test", "booking", "booking-stores", "eye-test-again"});

    std::optional<std::size_t> pageAt, signInAt, bookingAt;
    const auto requests = server->requests();
    for (std::size_t i = 0; i < requests.size(); ++i) {
        EXPECT_EQ(requests[i].fullPath.find("kvr_client"), std::string::npos) << requests[i].fullPath;
        if (!pageAt && requests[i].fullPath == "/pages/eye-test.html") pageAt = i;
        if (!signInAt && requests[i].path == "user/verify_code") signInAt = i;
        if (!bookingAt && requests[i].fullPath == "/pages/eye-test-booking.html") bookingAt = i;
    }
    ASSERT_TRUE(pageAt) << "the banner's page";
    ASSERT_TRUE(signInAt) << "the sign-in";
    ASSERT_TRUE(bookingAt) << "the booking page";
    EXPECT_LT(*pageAt, *signInAt);
    EXPECT_LT(*signInAt, *bookingAt) << "the booking came after the sign-in";
    EXPECT_EQ(requests[*signInAt].field("mobile"), DemoSignIn::kDemoMobile);
    EXPECT_EQ(server->badSignatureCount(), 0u);
}

// Home's first banner opens the shop's page whose answer to the sign-in asks for the sign-in again: the guest signs
// in from its link, the page goes round once more and is then no longer followed (logged once), the link tapped again
// as a member goes round once more, and back closes the page: the program ends its script in time, the shop served
// the page and signed the member in once, and never saw the command link itself.
TEST_F(MainRoadTest, APageWhoseAnswerToTheSignInAsksAgainLetsTheShopperLeave) {
    ::setenv("KELVORA_WEB_COMMAND_HOSTS", "127.0.0.1", 1);
    pointTheFirstBannerAt("/pages/sign-in-again.html");
    const auto run = runScript("web-sign-in-again");
    ::unsetenv("KELVORA_WEB_COMMAND_HOSTS");
    ASSERT_EQ(run.exitCode, 0) << demoshop::scriptFailureOf(run);
    expectScreenshots("web-sign-in-again", {"page", "signed-in", "page-again"});
    const std::string refusal = "web page: a navigation by the page's script with no tap on the page since its last "
                                "one is not followed\n";
    const auto first = run.err.find(refusal);
    ASSERT_NE(first, std::string::npos) << run.err;
    EXPECT_EQ(run.err.find(refusal, first + 1), std::string::npos) << "logged once\n" << run.err;
    const auto requests = server->requests();
    for (const auto& request : requests) {
        EXPECT_EQ(request.fullPath.find("kvr_client"), std::string::npos) << request.fullPath;
    }
    EXPECT_EQ(server->requestsTo("user/verify_code").size(), 1u);
    EXPECT_EQ(std::count_if(requests.begin(), requests.end(),
                            [](const auto& request) { return request.fullPath == "/pages/sign-in-again.html"; }),
              1);
    EXPECT_EQ(server->badSignatureCount(), 0u);
}

// SIGTERM ends the program at once wherever it is: here on the page whose answer to the sign-in asks for it again,
// right after the page went round and its script was cut off, with the script still waiting for a text that never
// comes. The program stops its run (the script did not finish: exit code 1) long before its time limit.
TEST_F(MainRoadTest, SigtermEndsTheProgramOnThePageThatAsksAgain) {
    ::setenv("KELVORA_WEB_COMMAND_HOSTS", "127.0.0.1", 1);
    pointTheFirstBannerAt("/pages/sign-in-again.html");
    const fs::path output = outputRoot() / "web-sign-in-again-stop";
    fs::remove_all(output);
    demoshop::KelvoraRunOptions options;
    options.program = KELVORA_PROGRAM;
    options.home = home;
    options.apiBaseUrl = server->baseUrl();
    options.workFolder = output;
    options.logFolder = output;
    options.arguments = {"--script",
                         (fs::path(KELVORA_SOURCE_DIR) / "tests" / "e2e" / "web-sign-in-again-stop.kvs").string()};
    options.limitSeconds = 90;
    std::optional<std::chrono::steady_clock::time_point> signalled;
    options.whileRunning = [&](pid_t pid) {
        if (signalled) return;
        const std::string err = demoshop::readWholeFile(output / "stderr.txt");
        if (err.find("web page: a navigation by the page's script") == std::string::npos) return;
        ::kill(pid, SIGTERM);
        signalled = std::chrono::steady_clock::now();
    };
    const auto run = demoshop::runKelvoraProgram(options);
    const auto ended = std::chrono::steady_clock::now();
    ::unsetenv("KELVORA_WEB_COMMAND_HOSTS");
    ASSERT_TRUE(signalled) << "the page's script was never cut off\n" << demoshop::scriptFailureOf(run);
    EXPECT_EQ(run.exitCode, 1) << "stopped, not killed and not passed\n" << run.err.substr(run.err.size() > 3000 ? run.err.size() - 3000 : 0);
    EXPECT_NE(run.err.find("kelvora: the app ended before its script did"), std::string::npos);
    EXPECT_LT(std::chrono::duration<double>(ended - *signalled).count(), 30.0) << "a generous bound for \"at once\"";
}

// What the app hands to the system, as the program plays the phone's part: 电话 on a product page shows the call
// prompt with the hotline's number, 取消 places no call and 呼叫 one, which the log shows with the number shortened
// as every phone number in a log; a web link tapped in the service chat, headless, is logged as the page the
// browser would have opened (its scheme, host and path only), and no browser is started.
TEST_F(MainRoadTest, TheCallPromptAndAChatLinkAreThePhonesPartShownByTheProgram) {
    startChat();
    const auto run = runScript("system-call-and-link");
    ASSERT_EQ(run.exitCode, 0) << demoshop::scriptFailureOf(run);
    expectScreenshots("system-call-and-link", {"call-prompt", "chat-link"});

    const auto count = [&run](const std::string& text) {
        std::size_t found = 0;
        for (auto at = run.err.find(text); at != std::string::npos; at = run.err.find(text, at + text.size())) ++found;
        return found;
    };
    EXPECT_EQ(count("system: the phone would call: phone=400***1234\n"), 1u) << "one call, after 呼叫 only\n" << run.err;
    EXPECT_EQ(count("system: the phone's browser would open https://www.kelvora.example/help/lens.html\n"), 1u)
        << run.err;
    EXPECT_EQ(count("from=chat"), 0u) << "a link's query stays out of the log";
    EXPECT_EQ(count("computer's browser"), 0u) << "headless, no browser is started";
}

// The Cart tab across a log-out and two sign-ins: the member's cart scrolled to its end, then the guest's cart of
// one line after the log-out shows that line at the top (not an empty list under the old offset), and the second
// sign-in brings every line to the member, joining the line of the same choice.
TEST_F(MainRoadTest, ACartScrolledToItsEndShowsTheLinesLeftAfterALogOut) {
    const auto run = runScript("cart-after-log-out");
    ASSERT_EQ(run.exitCode, 0) << demoshop::scriptFailureOf(run);
    expectScreenshots("cart-after-log-out", {"guest-cart", "member-cart-scrolled", "guest-line", "member-cart"});

    // The guest's line went to the member with the rest: the cart of the guest who put it in (the app's after the
    // log-out) is empty again, the member's holds four, the sunglasses twice (the guest's pair joined the member's line
    // of the same choice: neither takes a lens).
    const auto added = server->requestsTo("version_three/cart_add");
    ASSERT_FALSE(added.empty());
    const auto guest = dataOf("version_three/cart_detail", {{"access_token", added.back().field("access_token").value_or("")}});
    EXPECT_TRUE(guest["cart_items"].empty()) << guest.dump();
    const auto member = dataOf("version_three/cart_detail", {{"access_token", DemoSignIn::kMemberToken}});
    ASSERT_EQ(member["cart_items"].size(), 4u) << member.dump();
    std::vector<base::Json> sunglasses;
    for (const auto& line : member["cart_items"]) {
        if (line["product_id"] == "10004") sunglasses.push_back(line);
    }
    ASSERT_EQ(sunglasses.size(), 1u) << "one line of the sunglasses: " << member.dump();
    EXPECT_EQ(sunglasses[0]["count"], "2");
    EXPECT_EQ(sunglasses[0]["lens_product_id"], "0");
    EXPECT_EQ(server->requestsTo("user/verify_code").size(), 2u) << "two sign-ins";
    EXPECT_EQ(server->badSignatureCount(), 0u);
}

// 去抢购 on the flash-sale list's ¥69.0 item: its page, its cart line, the checkout and the paid order all at ¥69.0.
TEST_F(MainRoadTest, AFlashSaleProductIsSoldAtItsSalePriceFromThePageToThePaidOrder) {
    const auto run = runScript("flash-sale-order");
    ASSERT_EQ(run.exitCode, 0) << demoshop::scriptFailureOf(run);
    expectScreenshots("flash-sale-order", {"flash-sales", "product", "cart", "checkout", "pay", "order-detail"});

    // The page asked for the product of the tapped row and put it into the cart in its sale.
    const auto detail = server->lastRequest("product/detail_new");
    ASSERT_TRUE(detail);
    EXPECT_EQ(detail->field("product_id"), "10005");
    const auto added = server->lastRequest("version_three/cart_add");
    ASSERT_TRUE(added);
    EXPECT_EQ(added->field("product_id"), "10005");
    EXPECT_EQ(added->field("activity_id"), std::to_string(DemoCatalogue::kFlashSaleActivityId));
    // The order was paid at the sale price with the lens its page names: 69 and the 1.60 blue-light lens's 168.
    const auto pay = server->lastRequest("api/payment/pay");
    ASSERT_TRUE(pay);
    EXPECT_EQ(pay->field("total_price"), "237.00");
    EXPECT_EQ(store.orderState(pay->field("order_no").value_or("")), DemoStore::kAwaitingShipment);
    EXPECT_EQ(server->badSignatureCount(), 0u);
}

// A flash-sale product into a cart that already holds its choice: the line counts up at the sale price. A voucher
// order whose payment is cancelled and which is then cancelled gives its voucher back to the next checkout.
TEST_F(MainRoadTest, ASaleProductJoinsItsCartLineAndACancelledVoucherOrderGivesTheVoucherBack) {
    const auto run = runScript("sale-into-cart-and-voucher-back");
    ASSERT_EQ(run.exitCode, 0) << demoshop::scriptFailureOf(run);
    expectScreenshots("sale-into-cart-and-voucher-back",
                      {"flash-sales", "product", "cart", "checkout", "pending", "cancelled", "voucher-back"});

    const auto added = server->lastRequest("version_three/cart_add");
    ASSERT_TRUE(added);
    EXPECT_EQ(added->field("product_id"), "10001");
    EXPECT_EQ(added->field("color_id"), "11");
    EXPECT_EQ(added->field("lens_product_id"), "601");
    const auto created = server->lastRequest("order/create");
    ASSERT_TRUE(created);
    EXPECT_EQ(created->field("promotion_code"), "KV2027NEW");
    const auto cancelled = server->lastRequest("order/order_cancel");
    ASSERT_TRUE(cancelled);
    EXPECT_EQ(store.orderState(cancelled->field("order_no").value_or("")), DemoStore::kClosed);
    // The voucher is the member's to use again, and the sale has its two units back.
    bool usable = false;
    for (const auto& voucher : dataOf("promotion_code/listPromotion_merchant", {{"access_token", DemoSignIn::kMemberToken}})) {
        usable = usable || voucher["promotion_code"] == "KV2027NEW";
    }
    EXPECT_TRUE(usable);
    EXPECT_EQ(store.productState(10001)->saleLeft, 30);
    EXPECT_EQ(server->badSignatureCount(), 0u);
}

} // namespace
