// The way into a chat from the screens that open one: the product page's 客服 with the product card, the sign-in
// behind the facade's overlay, and the title cache.

#include "tests/chat/ChatScreenTestSupport.h"

#include "app/api/records/KVROrder.h"
#include "app/chat/ChatCard.h"
#include "app/chat/EMChatCustomBubbleView.h"
#include "app/kit/TTCacheUtil.h"
#include "app/product/KVRProductDetailViewController.h"
#include "platform/base/NotificationCenter.h"
#include "platform/testing/ShopServer.h"
#include "platform/ui/PresentedAlert.h"
#include "tests/product/ProductPageTestSupport.h"

namespace chatscreen {
namespace {

class ChatOpenerTest : public ChatScreenTest {
protected:
    void SetUp() override {
        ChatScreenTest::SetUp();
        auto glasses = productPageGlasses("1001", "经典板材镜框");
        glasses["merchant_im_id"] = service;
        glasses["merchant_name"] = "Kelvora旗舰店";
        glasses["images"] = base::Json::array({{{"url", driver.server()->rootUrl() + "/images/none.png"}}});
        auto& server = *driver.server();
        server.on("product/detail_new", [glasses](const testing::RecordedRequest&) {
            return testing::ShopServer::envelope(glasses);
        });
        server.on("comment/list", [](const testing::RecordedRequest&) {
            return testing::ShopServer::envelope({{"comment_list", base::Json::array()}, {"good_rate", 98}});
        });
        for (const char* path : {"product/product_history", "product/similar_list"}) {
            server.on(path, [](const testing::RecordedRequest&) {
                return testing::ShopServer::envelope(base::Json::array());
            });
        }
        server.on("glass_lenses/list_new", [](const testing::RecordedRequest&) {
            return testing::ShopServer::envelope(productPageLenses());
        });
        refreshes = base::NotificationCenter::defaultCenter().addObserver(
            TTInstantMessage::kMessageStateNotification, nullptr,
            [this](const base::Notification&) { ++refreshCount; });
    }

    std::shared_ptr<KVRProductDetailViewController> openProductPage() {
        auto page = std::make_shared<KVRProductDetailViewController>();
        page->setProID("1001");
        page->setHidesBottomBarWhenPushed(true);
        app->navigation->pushViewController(page, false);
        EXPECT_TRUE(waitUntil([&] { return page->detailLoaded() && driver.runUntilRepliesHandled(); }));
        return page;
    }

    base::ObserverToken refreshes;
    int refreshCount = 0;
};

TEST_F(ChatOpenerTest, TheProductPagesServiceButtonSignsInAndOpensTheChatWithTheProductCard) {
    auto page = openProductPage();
    ASSERT_TRUE(driver.tap("客服"));
    EXPECT_FALSE(driver.findContaining(TTInstantMessage::kLoggingInText).empty()) << "signing in behind the overlay";

    std::shared_ptr<ChatViewController> chat;
    ASSERT_TRUE(waitUntil([&] {
        chat = visibleChat();
        return chat && models(*chat).size() == 1;
    })) << driver.dumpViewTree();
    driver.advance(ui::ViewController::kTransitionDuration);
    EXPECT_TRUE(driver.findContaining(TTInstantMessage::kLoggingInText).empty());
    EXPECT_EQ(refreshCount, 1) << "the sign-in the opener made is announced once";
    EXPECT_EQ(chat->title(), "Kelvora旗舰店");
    EXPECT_EQ(TTInstantMessage::sharedInstantMessage().nickNameDictionary()[service], "Kelvora旗舰店");

    // The card is the chat's first message, drawn as a product card, and reaches the merchant.
    const auto card = models(*chat).front();
    EXPECT_EQ(card->content, ChatCard::kPlaceholderText);
    auto cell = cellOf(*chat, *card);
    ASSERT_TRUE(cell);
    EXPECT_TRUE(std::dynamic_pointer_cast<EMChatCustomBubbleView>(cell->bubbleView()));
    const auto received = peer->waitForMessages(1);
    ASSERT_EQ(received.size(), 1u);
    const auto& track = received[0].ext()["msgtype"]["track"];
    EXPECT_EQ(track.value("title", ""), "我正在看");
    EXPECT_EQ(track.value("desc", ""), "Kelvora旗舰店 经典板材镜框");

    // The chat closes with its back button, back onto the product page.
    ASSERT_TRUE(driver.tapById("back"));
    driver.advance(ui::ViewController::kTransitionDuration);
    EXPECT_EQ(driver.visibleViewController(), page);

    // Signed in now: the card goes and the chat opens at once, without an announcement of its own (the closed
    // chat has announced its disappearance).
    const int announced = refreshCount;
    ASSERT_TRUE(driver.tap("客服"));
    chat = visibleChat();
    ASSERT_TRUE(chat);
    EXPECT_EQ(refreshCount, announced);
    ASSERT_TRUE(waitUntil([&] { return models(*chat).size() == 2; }));
}

TEST_F(ChatOpenerTest, AFailedSignInOpensNothingAndKeepsTheTitle) {
    app->user()->userIMPassword = "wrong";
    TTInstantMessage::sharedInstantMessage().chatWithChatter(service, std::string("新店"), app->home);
    ASSERT_TRUE(waitUntil([&] { return !driver.alerts().empty(); }));
    const auto alert = driver.alerts().front();
    EXPECT_EQ(alert->alertTitle(), "Alert");
    EXPECT_EQ(alert->alertMessage(), "即时通讯登录失败");
    EXPECT_EQ(alert->alertButtonTitles(), (std::vector<std::string>{"OK"}));
    EXPECT_TRUE(driver.findContaining(TTInstantMessage::kLoggingInText).empty());
    EXPECT_EQ(refreshCount, 0);
    ASSERT_TRUE(driver.tapAlertButton("OK"));
    EXPECT_EQ(driver.visibleViewController(), app->home);
    EXPECT_EQ(TTInstantMessage::sharedInstantMessage().nickNameDictionary()[service], "新店");
}

// A screen closed while the opener signs in is not presented from: once signed in, no chat opens over what is left.
TEST_F(ChatOpenerTest, AScreenClosedWhileTheOpenerSignsInOpensNoChat) {
    auto screen = std::make_shared<ui::ViewController>();
    app->navigation->pushViewController(screen, false);
    TTInstantMessage::sharedInstantMessage().chatWithChatter(service, std::string("客服"), screen);
    app->navigation->popViewController(false);
    std::weak_ptr<ui::ViewController> closed = screen;
    screen.reset();
    ASSERT_TRUE(closed.expired());
    ASSERT_TRUE(waitUntil([&] { return refreshCount == 1; })) << "signed in";
    driver.advance(ui::ViewController::kTransitionDuration);
    EXPECT_FALSE(visibleChat());
    EXPECT_EQ(driver.visibleViewController(), app->home);
}

// The title cache, opener after opener for one chatter: a new title is stored and written, the same title changes
// nothing, no title takes the cached one, and with nothing cached the chat opens untitled.
TEST_F(ChatOpenerTest, TheOpenersKeepTheChattersTitle) {
    signIn();
    auto& facade = TTInstantMessage::sharedInstantMessage();
    struct Case {
        std::optional<std::string> title;
        std::string shown;
        std::optional<std::string> cached; // afterwards, in memory
        std::optional<std::string> stored; // afterwards, in the file (removed before each opening)
    };
    const Case cases[] = {
        {std::nullopt, "", std::nullopt, std::nullopt},
        {std::string("镜框小店"), "镜框小店", std::string("镜框小店"), std::string("镜框小店")},
        {std::string("镜框小店"), "镜框小店", std::string("镜框小店"), std::nullopt},
        {std::string("镜框旗舰店"), "镜框旗舰店", std::string("镜框旗舰店"), std::string("镜框旗舰店")},
        {std::nullopt, "镜框旗舰店", std::string("镜框旗舰店"), std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title.value_or("no title"));
        TTCacheUtil::removeObjectForName(TTInstantMessage::kNickNameFileName);
        facade.chatWithChatter(service, c.title, app->home);
        auto chat = visibleChat();
        ASSERT_TRUE(chat) << "signed in: the chat opens at once";
        EXPECT_EQ(chat->title(), c.shown);
        const auto& titles = facade.nickNameDictionary();
        const auto found = titles.find(service);
        EXPECT_EQ(found == titles.end() ? std::nullopt : std::optional(found->second), c.cached);
        const auto file = TTCacheUtil::jsonFromFile(TTInstantMessage::kNickNameFileName);
        const base::Json* stored = file ? base::objectForKeyNotNull(*file, service) : nullptr;
        EXPECT_EQ(stored && stored->is_string() ? std::optional(stored->get<std::string>()) : std::nullopt, c.stored);
        ASSERT_TRUE(driver.tapById("back"));
        driver.advance(ui::ViewController::kTransitionDuration);
    }
}

// The common opener sends one card at most: the product's when a product is given, an order alone its own.
TEST_F(ChatOpenerTest, WithAProductAndAnOrderOnlyTheProductCardIsSent) {
    signIn();
    const base::Json product = {{"merchant_name", "Kelvora旗舰店"},
                                {"name", "经典板材镜框"},
                                {"price", "199"},
                                {"detail_url", "https://m.kelvora.example/product/1001"}};
    const auto order = KVROrder::orderWithDict({{"order_no", "KV2025121200001"},
                                                {"total_price", "199.00"},
                                                {"status", 20},
                                                {"create_time", "1765500000000"},
                                                {"items",
                                                 {{{"product_id", 1001},
                                                   {"order_item_id", 1},
                                                   {"product_name", "经典板材镜框"},
                                                   {"thumbnail", "https://m.kelvora.example/p.jpg"}}}}});
    ASSERT_TRUE(order);
    struct Case {
        const base::Json* product;
        const KVROrder* order;
        const char* card; // the card's key, or none
    };
    const Case cases[] = {
        {&product, order.get(), ChatCard::kProductKey},
        {nullptr, order.get(), ChatCard::kOrderKey},
        {&product, nullptr, ChatCard::kProductKey},
        {nullptr, nullptr, nullptr},
    };
    std::size_t sent = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.card ? c.card : "no card");
        TTInstantMessage::sharedInstantMessage().chatWithChatter(service, std::string("Kelvora旗舰店"), c.product,
                                                                 c.order, app->home);
        auto chat = visibleChat();
        ASSERT_TRUE(chat);
        // A text after the card shows where the opener's messages end.
        chat->didSendText("在吗");
        sent += c.card ? 2 : 1;
        const auto received = peer->waitForMessages(sent);
        ASSERT_EQ(received.size(), sent);
        if (c.card) {
            const auto ext = received[sent - 2].ext();
            ASSERT_TRUE(ext.contains(ChatCard::kMsgTypeKey)) << ext.dump();
            EXPECT_EQ(ext[ChatCard::kMsgTypeKey].size(), 1u) << ext.dump();
            EXPECT_TRUE(ext[ChatCard::kMsgTypeKey].contains(c.card)) << ext.dump();
        }
        EXPECT_EQ(std::get<sdk::im::TextBody>(received[sent - 1].bodies.front()).text, "在吗");
        ASSERT_TRUE(driver.tapById("back"));
        driver.advance(ui::ViewController::kTransitionDuration);
    }
}

// A chat holds the previous shopper's conversation: it goes when another shopper is held, and stays while the same
// member is only refreshed.
TEST_F(ChatOpenerTest, AChatClosesWhenAnotherShopperIsHeld) {
    signIn();
    auto chat = openChat();
    ASSERT_TRUE(chat);
    auto refreshed = std::make_shared<KVRUser>(*app->user());
    refreshed->nickName = "小林同学";
    app->setUser(refreshed);
    driver.advance(ui::ViewController::kTransitionDuration);
    EXPECT_EQ(visibleChat(), chat) << "the same member";

    auto another = std::make_shared<KVRUser>();
    another->userID = 100003;
    another->isLogin = true;
    app->setUser(another);
    driver.advance(ui::ViewController::kTransitionDuration);
    EXPECT_FALSE(app->navigation->presentedViewController());
    EXPECT_EQ(driver.visibleViewController(), app->home);
}

} // namespace
} // namespace chatscreen
