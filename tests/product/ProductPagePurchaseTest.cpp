/*
 * Checks what leaves the product detail page when the shopper acts on it: cart posts, the order
 * line handed to the checkout, share messages, chat cards, hotline calls and the lens guide. Tests
 * shape the product and the shop's replies first, then open the page, press a button through its
 * controller method and compare the resulting request, screen or message. Buying needs a signed-in
 * shopper and an answered price request before a checkout is pushed, while adding to the cart
 * needs neither. The chat client, the share partner, the URL handlers and the web page factory are
 * shared across the process, so tests reset the chat client and the share partner before use. The
 * last test feeds in details with values of the wrong kind and checks that the page still loads
 * and builds well-typed data.
 */
#include "tests/product/ProductPageTestSupport.h"

#include "app/account/KVRLoginViewController.h"
#include "app/account/KVRShareMaster.h"
#include "app/account/ShareView.h"
#include "app/api/records/KVROptometry.h"
#include "app/home/KVRWebPageViewController.h"
#include "app/product/DetailTopView.h"
#include "app/product/KVRdetailSelectGlassView.h"
#include "platform/sdk/im/Client.h"
#include "platform/sdk/im/ScriptedTransport.h"
#include "platform/ui/Animation.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"

namespace {

using ProductPagePurchaseTest = ProductPageTest;

TEST_F(ProductPagePurchaseTest, AddToCartPostsTheChoiceAtOnceWithoutSigningIn) {
    auto page = openPage("1001");
    // The types matter here, not the values: the ids and the count are integers while size stays a
    // text. Once posted they can no longer be told apart, because the form fields below are all
    // texts.
    const auto dict = page->setAddCartDict();
    EXPECT_TRUE(dict["product_id"].is_number_integer());
    EXPECT_TRUE(dict["count"].is_number_integer());
    EXPECT_TRUE(dict["is_ambitus"].is_number_integer());
    EXPECT_TRUE(dict["optometry_id"].is_number_integer());
    EXPECT_TRUE(dict["size"].is_string());

    page->addCartPress();
    settle();
    EXPECT_FALSE(presented()) << "no login gate";
    // Read after settle(), so the request is the one sent by this press; it repeats the defaults
    // that came with the detail, plus a count of 1 and an optometry_id of 0.
    auto request = driver.server()->lastRequest("version_three/cart_add");
    ASSERT_TRUE(request);
    EXPECT_EQ(ownFields(*request), (std::map<std::string, std::string>{{"product_id", "1001"},
                                                                       {"count", "1"},
                                                                       {"activity_id", "12"},
                                                                       {"is_ambitus", "1"},
                                                                       {"size", "52"},
                                                                       {"color_id", "C1"},
                                                                       {"lens_product_id", "301"},
                                                                       {"optometry_id", "0"}}));
    auto flight = page->cartAddImg()->animationForKey(KVRProductDetailViewController::kCartFlyKey);
    ASSERT_TRUE(flight) << "the picture flies into the cart";
    EXPECT_DOUBLE_EQ(flight->duration, 1.5);
    EXPECT_FALSE(page->cartAddImg()->isHidden());
    // Two seconds pass the 1.5 second flight, and the picture must then be hidden again so that it
    // does not stay on the page.
    driver.advance(2);
    EXPECT_TRUE(page->cartAddImg()->isHidden());

    // Without a default lens the request has no lens id; a refused add shows the text and no flight.
    auto detail = productPageGlasses("1002", "超轻钛架");
    // The key is removed, not emptied, and has to be missing from the cart data too, not sent as 0
    // or as an empty text.
    detail.erase("default_lens_id");
    setProduct("1002", detail);
    auto second = openPage("1002");
    EXPECT_FALSE(second->setAddCartDict().contains("lens_product_id"));
    // The shop's own text "x" is not shown; the page replaces it with its fixed failure text.
    answer("version_three/cart_add", [](const testing::RecordedRequest&) { return testing::ShopServer::envelope(nullptr, 3, "x"); });
    second->addCartPress();
    settle();
    EXPECT_EQ(messages(), std::vector<std::string>{KVRProductDetailViewController::kLoadFailureText});
    EXPECT_FALSE(second->cartAddImg()->animationForKey(KVRProductDetailViewController::kCartFlyKey));
}

// Follows prices from the detail and the discount reply into the checkout. The unit price is the
// discount price if it may be used and the list price if not; the total adds the lens price, and
// the delivery fee is passed separately.
TEST_F(ProductPagePurchaseTest, BuyNowPricesReachTheCheckoutExactly) {
    struct Case {
        const char* name;
        base::Json price;
        // An absent lens price or delivery fee removes that key from the detail. An absent list
        // price would leave the fixture's own value in place.
        std::optional<std::string> listPrice;
        std::optional<std::string> lensPrice;
        std::optional<std::string> deliveryFee;
        std::string unit;
        std::string special;
        std::string useSpecial;
        std::string activity;
        std::string total;
        std::string fee;
    };
    // In "discount", 88 replaces 199 and 88 + 120 gives 208.0; the fee of 10 is not part of it. In
    // "no discount", 199 + 120 gives 319.0. A can_enjoy of 2, a missing discount_price or the text
    // "abc" all fall back to the list price, with use_special_price "0" and no activity name.
    // "single fen" expects 99.95 + 120.5 to come out as exactly 220.45, with no rounding tail.
    // "number price" has no lens, so the total is the unit price, 19.99.
    const std::vector<Case> cases = {
        {"discount", {{"can_enjoy", 1}, {"discount_price", "88"}}, "199", "120", "10", "88.0", "88.0", "1", "限时特价",
         "208.0", "10.0"},
        {"no discount", {{"can_enjoy", 0}, {"discount_price", "88"}}, "199", "120", std::nullopt, "199.0", "0", "0", "",
         "319.0", "0.0"},
        {"other flag", {{"can_enjoy", 2}, {"discount_price", "88"}}, "199", "120", "10", "199.0", "0", "0", "",
         "319.0", "10.0"},
        {"discount without price", {{"can_enjoy", 1}}, "199", "120", "10", "199.0", "0", "0", "", "319.0", "10.0"},
        {"unusable discount", {{"can_enjoy", 1}, {"discount_price", "abc"}}, "199", "120", "10", "199.0", "0", "0", "",
         "319.0", "10.0"},
        {"single fen", {{"can_enjoy", 1}, {"discount_price", "99.95"}}, "199", "120.5", "8.05", "99.95", "99.95", "1",
         "限时特价", "220.45", "8.05"},
        {"number price", {{"can_enjoy", 1}, {"discount_price", 19.99}}, "29.9", std::nullopt, "0", "19.99", "19.99",
         "1", "限时特价", "19.99", "0.0"},
    };
    signIn();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto detail = productPageGlasses("1001", "经典板材镜框");
        if (c.listPrice) detail["price"] = *c.listPrice;
        if (c.lensPrice) {
            detail["default_lens_price"] = *c.lensPrice;
        } else {
            detail.erase("default_lens_price");
        }
        if (c.deliveryFee) {
            detail["delivery_fee"] = *c.deliveryFee;
        } else {
            detail.erase("delivery_fee");
        }
        // Must come before openPage, since the page reads its prices from the detail it loads
        // then.
        setProduct("1001", detail);
        // The handler keeps its own copy of the price, so it does not depend on the loop's
        // reference.
        const base::Json reply = c.price;
        answer("version_three/discount_price",
               [reply](const testing::RecordedRequest&) { return testing::ShopServer::envelope(reply); });
        auto page = openPage("1001");
        page->buyNowBtnPress();
        settle();
        auto priceRequest = driver.server()->lastRequest("version_three/discount_price");
        ASSERT_TRUE(priceRequest);
        EXPECT_EQ(ownFields(*priceRequest),
                  (std::map<std::string, std::string>{{"product_id", "1001"}, {"activity_id", "12"}}));
        // Finding a checkout at all shows that the price reply, even one without a usable
        // discount, let the purchase go on.
        auto order = checkout();
        ASSERT_TRUE(order);
        EXPECT_EQ(page->defaultPrice(), c.unit);
        EXPECT_EQ(order->from, 1u);
        EXPECT_EQ(order->totalPrice, c.total);
        EXPECT_EQ(order->deliveryFee, c.fee);
        EXPECT_TRUE(order->hidesBottomBarWhenPushed());
        // Has to hold before the first element is read below; buying now makes an order of a
        // single line.
        ASSERT_EQ(order->orderArray.size(), 1u);
        const auto& line = *order->orderArray[0];
        // Without a usable discount this is the text "0", not an empty one, whereas the activity
        // name and tag are empty.
        EXPECT_EQ(line.special_price, c.special);
        EXPECT_EQ(line.use_special_price, c.useSpecial);
        EXPECT_EQ(line.activity_name, c.activity);
        EXPECT_EQ(line.activity_tag, c.activity);
        EXPECT_EQ(line.cart_item_id, "0");
        EXPECT_EQ(line.product_id, "1001");
        EXPECT_EQ(line.is_ambitus, "1");
        EXPECT_EQ(line.product_name, "经典板材镜框");
        EXPECT_EQ(line.color_id, "C1");
        EXPECT_EQ(line.color_name, "玳瑁");
        EXPECT_EQ(line.product_thumb_url, "http://img/c1.png");
        EXPECT_EQ(line.frame_width, "138");
        EXPECT_EQ(line.size, "52");
        EXPECT_EQ(line.count, "1");
        EXPECT_EQ(line.lens_product_id, "301");
        EXPECT_EQ(line.lens_product_name, "1.56 非球面");
        // In the row without a lens price the expected value is an empty optional, so a line
        // holding an empty text would not match.
        EXPECT_EQ(line.p_lens_price, c.lensPrice);
        EXPECT_EQ(line.lens_thumb_url, "http://img/l301.png") << "looked up in the lens list for the chosen lens";
        EXPECT_EQ(line.optometry_id, "0");
        EXPECT_EQ(line.eye_examine_name, "");
        EXPECT_EQ(line.checked, "0");
        EXPECT_EQ(line.activity_id, "12");
        // Removes both the checkout and the product page, so the next round cannot pass on the
        // order of this one.
        app->navigation->popToRootViewController(false);
        driver.advance(1);
    }
}

// Covers the two ways a purchase ends early: the shopper leaves the login, or the price request
// gets no usable answer. In both cases no checkout may appear.
TEST_F(ProductPagePurchaseTest, AFailedPriceOrASignInLeftUnfinishedOpensNothing) {
    auto page = openPage("1001");
    page->buyNowBtnPress();
    driver.advance(1);
    auto login = std::dynamic_pointer_cast<KVRLoginViewController>(presented());
    ASSERT_TRUE(login);
    app->navigation->dismissViewController(false);
    // Reports an unsuccessful sign-in after the login is gone. The purchase that was waiting for
    // it must not go on, so no price request is sent.
    login->LoginMannger(false);
    settle();
    EXPECT_TRUE(driver.server()->requestsTo("version_three/discount_price").empty());

    // From here the sign-in step is passed, so the failures below are those of the price request
    // itself.
    signIn();
    // A refusal, a text where an object is needed, and a plain 500 reply. Unlike a valid reply
    // without a discount, these do not fall back to the list price.
    for (const auto& reply : std::vector<testing::ShopServer::Handler>{
             [](const testing::RecordedRequest&) { return testing::ShopServer::envelope(nullptr, 0, "no"); },
             [](const testing::RecordedRequest&) { return testing::ShopServer::envelope("text"); },
             [](const testing::RecordedRequest&) { return testing::ShopServer::raw("oops", "text/plain", 500); }}) {
        answer("version_three/discount_price", reply);
        page->buyNowBtnPress();
        settle();
        EXPECT_EQ(app->navigation->topViewController(), page);
        // Only the number of messages is checked, so the three failures are free to differ in
        // wording.
        EXPECT_EQ(messages().size(), 1u);
        // Lets the message expire; otherwise the next round would count two.
        driver.advance(1);
    }
}

TEST_F(ProductPagePurchaseTest, TheLensPictureBelongsToTheChosenLensOfTheProductShown) {
    signIn();
    auto page = openPage("1001");
    page->detailViewDidSelectDelegateIndex(1);
    // Row 1 of section 0 is the second lens in the list, 302. The choice is confirmed with
    // enSureBtnPress before the order line is read.
    page->selectGlassView()->mainTableView()->userTapRow({0, 1});
    page->selectGlassView()->enSureBtnPress();
    EXPECT_EQ(page->buyNowLineDict().value("lens_thumb_url", ""), "http://img/l302.png");

    // Another product whose lens list lacks a picture for its default lens: the old picture is not carried over.
    {
        // Held while the lists behind the shop's replies are swapped. The braces release it before
        // the page reloads, so a reply that needs the same mutex is not blocked.
        std::lock_guard lock(mutex);
        lenses = base::Json::array({{{"glass_lens_id", 301}, {"name", "1.56 非球面"}, {"price", "120"}}});
        history = base::Json::array({{{"product_id", "1002"}}});
    }
    base::Json id = "1002";
    page->historyDidSelectWithProId(&id);
    settle();
    // Lens 301 is in both products' lists, so knowing the id is not enough; the picture has to
    // come from the list of the product now shown.
    EXPECT_EQ(page->defaultLensId(), "301");
    const auto line = page->buyNowLineDict();
    // The key is read only if it is present. No picture passes, and so does a different one; the
    // check rules out just the picture of lens 302.
    EXPECT_FALSE(line.contains("lens_thumb_url") && line["lens_thumb_url"] == "http://img/l302.png");
}

TEST_F(ProductPagePurchaseTest, ShareToTheTimelineAndToAFriendCarryThePageTitleAndLink) {
    auto page = openPage("1001");
    auto& partner = sdk::wechat::Partner::shared();
    partner.resetForTesting();
    // The timeline goes first, which fixes the order of the two requests read from the partner
    // afterwards.
    for (const bool timeline : {true, false}) {
        page->shareBtnPress();
        ASSERT_TRUE(page->shareMaster());
        auto target = timeline ? page->shareMaster()->shareView()->circleBtn() : page->shareMaster()->shareView()->friendsBtn();
        // Fires the button's action directly, so the test does not depend on where the share view
        // places it on screen.
        target->sendActionsForControlEvents(ui::ControlEvent::TouchUpInside);
        settle();
        auto request = driver.server()->lastRequest("share/create/product");
        ASSERT_TRUE(request);
        EXPECT_EQ(ownFields(*request), (std::map<std::string, std::string>{{"product_id", "1001"}}));
    }
    // Guards the two indexed reads below, and shows that each press led to one message.
    ASSERT_EQ(partner.receivedRequests().size(), 2u);
    auto moments = std::dynamic_pointer_cast<const sdk::wechat::SendMessageToWXReq>(partner.receivedRequests()[0]);
    auto chat = std::dynamic_pointer_cast<const sdk::wechat::SendMessageToWXReq>(partner.receivedRequests()[1]);
    ASSERT_TRUE(moments && chat);
    // The timeline message puts the product name in the title and leaves the description empty;
    // the message to a friend has a fixed title with the product name below it.
    EXPECT_EQ(moments->scene, sdk::wechat::Scene::Timeline);
    EXPECT_EQ(moments->message.title, "经典板材镜框") << "type 99 to the timeline: the description as title";
    EXPECT_EQ(moments->message.description, "");
    EXPECT_EQ(chat->scene, sdk::wechat::Scene::Session);
    EXPECT_EQ(chat->message.title, "好镜框推荐");
    EXPECT_EQ(chat->message.description, "经典板材镜框");
    for (const auto& sent : {moments, chat}) {
        // Checked first because std::get throws if the variant holds another kind of media.
        ASSERT_TRUE(std::holds_alternative<sdk::wechat::WebpageObject>(sent->message.mediaObject));
        EXPECT_EQ(std::get<sdk::wechat::WebpageObject>(sent->message.mediaObject).webpageUrl,
                  "https://m.kelvora.example/share/1001");
    }
}

// Exercises three ways out of the page in turn: the service chat, the phone call and the lens
// guide. What one part presents is dismissed before the next looks at presented().
TEST_F(ProductPagePurchaseTest, ChatHotlineAndLensGuide) {
    auto& client = sdk::im::Client::shared();
    client.resetForTesting();
    // The call returns an error value on failure, so a false result is the one that lets the test
    // go on. Registration and the scripted transport come before login.
    ASSERT_FALSE(client.registerSDKWithAppKey("kelvora#test", "apns_pro"));
    client.setTransport(std::make_shared<sdk::im::ScriptedTransport>());
    bool signedIn = false;
    client.login("im_7", "pw", [&signedIn](auto&&, auto&&) { signedIn = true; });
    // The login reports through a callback, and the chat card is expected only once it has come.
    ASSERT_TRUE(driver.runUntil([&] { return signedIn; }));
    auto page = openPage("1001");
    page->custServicePress();
    driver.advance(1);
    const auto cards = sentChatCards();
    ASSERT_EQ(cards.size(), 1u);
    EXPECT_EQ(cards[0].first, "kelvora_service");
    EXPECT_EQ(cards[0].second.value("desc", ""), "Kelvora 经典板材镜框");
    EXPECT_TRUE(std::dynamic_pointer_cast<ui::NavigationController>(presented()));
    dismissPresented();
    client.resetForTesting();

    std::vector<std::string> dialled;
    // Takes the place of the phone for "tel" links and returns true to report the link as handled.
    ui::Application::shared().registerURLHandler("tel", [&dialled](const std::string& url) {
        dialled.push_back(url);
        return true;
    });
    const auto webViewsBefore = driver.findAllOfType<ui::WebView>().size();
    // The blank becomes %20 and the # becomes %23, so "400 820#1234" is dialled as
    // 400%20820%231234. Left as it is, the # would start a fragment and cut the number off.
    setenv("KELVORA_CUSTOMER_HOTLINE", "400 820#1234", 1);
    page->callServiceBtnPress();
    page->callServiceBtnPress();
    // Removed once the calls are made, so the made-up number does not reach later code in the same
    // process.
    unsetenv("KELVORA_CUSTOMER_HOTLINE");
    EXPECT_EQ(dialled, (std::vector<std::string>(2, "tel://400%20820%231234"))) << "escaped, one system call per tap";
    EXPECT_EQ(driver.findAllOfType<ui::WebView>().size(), webViewsBefore) << "no web view added for the hotline";

    // Supplies the web page itself, so the type is known and the cast further down can find it
    // inside the navigation controller.
    KVRProductDetailViewController::setWebPageFactory([](const std::string& url) {
        auto web = std::make_shared<KVRWebPageViewController>();
        web->loadWebViewURL(url);
        return web;
    });
    page->howToSelectGlassBtn();
    driver.advance(1);
    auto navigation = std::dynamic_pointer_cast<ui::NavigationController>(presented());
    ASSERT_TRUE(navigation);
    auto web = std::dynamic_pointer_cast<KVRWebPageViewController>(navigation->topViewController());
    ASSERT_TRUE(web);
    EXPECT_EQ(web->webURL(), "https://m.kelvora.example/appStaticWebPage/selectLens/list.html");
    EXPECT_EQ(web->webView()->currentURL(), "https://m.kelvora.example/appStaticWebPage/selectLens/list.html");
    // The page loads web pages only.
    const auto loads = web->webView()->loadedURLs().size();
    // None of these schemes is a web address, so the count of loaded addresses must stay where it
    // was.
    for (const char* other : {"javascript:alert(1)", "file:///etc/passwd", "tel://123"}) web->loadWebViewURL(other);
    EXPECT_EQ(web->webView()->loadedURLs().size(), loads);
    // Links tapped inside a page are filtered as well, not just addresses passed to
    // loadWebViewURL.
    EXPECT_FALSE(web->shouldStartLoad(*web->webView(), "kelvora://pay", ui::WebNavigationType::LinkClicked));
    web->backBtnPress();
    driver.advance(1);
    EXPECT_FALSE(presented());
    // The factory is static and would otherwise stay in use for pages opened after this test.
    KVRProductDetailViewController::setWebPageFactory(nullptr);
}

// Calls the chat facade directly, once with the page's own detail and once with something that is
// not a dictionary, and compares the complete cards.
TEST_F(ProductPagePurchaseTest, TheChatCardIsTheProductShown) {
    auto& client = sdk::im::Client::shared();
    client.resetForTesting();
    ASSERT_FALSE(client.registerSDKWithAppKey("kelvora#test", "apns_pro"));
    client.setTransport(std::make_shared<sdk::im::ScriptedTransport>());
    bool signedIn = false;
    client.login("im_7", "pw", [&signedIn](auto&&, auto&&) { signedIn = true; });
    ASSERT_TRUE(driver.runUntil([&] { return signedIn; }));
    auto page = openPage("1001");
    auto& facade = TTInstantMessage::sharedInstantMessage();
    facade.sendProductInfoMessage(page->dict.get(), nullptr, "kelvora_service");
    const base::Json notADictionary = base::Json::array();
    facade.sendProductInfoMessage(&notADictionary, nullptr, "kelvora_service");
    const auto cards = sentChatCards();
    ASSERT_EQ(cards.size(), 2u);
    // The whole object is compared, so an extra key would fail too. The price 199 appears with one
    // decimal, as 199.0.
    EXPECT_EQ(cards[0].second, (base::Json{{"title", "我正在看"},
                                           {"desc", "Kelvora 经典板材镜框"},
                                           {"price", "￥:199.0元"},
                                           {"img_url", driver.server()->rootUrl() + "/images/none.png"},
                                           {"item_url", "https://m.kelvora.example/detail/1001.html"}}));
    // An array yields no fields, yet a card is still sent: desc, img_url and item_url are left out
    // instead of being empty, and the price falls back to 0.0.
    EXPECT_EQ(cards[1].second, (base::Json{{"title", "我正在看"}, {"price", "￥:0.0元"}}));
    client.resetForTesting();
}

} // namespace

namespace {

TEST_F(ProductPagePurchaseTest, ValuesOfTheWrongKindAreSkippedNotTrusted) {
    signIn();
    struct Case {
        const char* name;
        // Each entry spoils one aspect of a detail that is otherwise complete, so a failure points
        // to that kind of value.
        std::function<void(base::Json&)> spoil;
    };
    const std::vector<Case> cases = {
        {"colour list an object", [](base::Json& d) { d["inventoryList_new"] = {{"color_id", "C1"}}; }},
        {"colour entries of other kinds", [](base::Json& d) { d["inventoryList_new"] = {1, "C1", nullptr, base::Json::array()}; }},
        {"sizes a text", [](base::Json& d) { d["inventoryList_new"][0]["sizeVos"] = "52"; }},
        {"stock a text", [](base::Json& d) { d["inventoryList_new"][0]["sizeVos"][0]["stock"] = "lots"; }},
        {"ids null", [](base::Json& d) {
             d["default_color_id"] = nullptr;
             d["default_size"] = nullptr;
             d["default_lens_id"] = base::Json::object();
         }},
        {"pictures an object", [](base::Json& d) { d["images"] = {{"url", 5}}; }},
        {"price a list", [](base::Json& d) { d["price"] = {1, 2}; }},
        {"discount a text", [](base::Json& d) { d["discount"] = "half"; }},
        {"property a text", [](base::Json& d) { d["property"] = "可配光学镜片"; }},
        {"huge numbers", [](base::Json& d) {
             // 1e300 is outside the range of the built-in integer types, and converting such a
             // double to an integer is undefined in C++. The fee text has more digits than a
             // 64-bit integer can hold.
             d["price"] = 1e300;
             d["delivery_fee"] = "99999999999999999999999";
             d["inventoryList_new"][0]["sizeVos"][0]["stock"] = 1e300;
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto detail = productPageGlasses("1001", "经典板材镜框");
        c.spoil(detail);
        setProduct("1001", detail);
        // The discount reply is a valid one in every round, so whatever goes wrong comes from the
        // detail.
        answer("version_three/discount_price", [](const testing::RecordedRequest&) {
            return testing::ShopServer::envelope({{"can_enjoy", 1}, {"discount_price", "88"}});
        });
        auto page = openPage("1001");
        // One unusable field does not count as a failed load; the rest of the detail is still
        // shown.
        EXPECT_TRUE(page->detailLoaded());
        const auto cart = page->setAddCartDict();
        EXPECT_TRUE(cart["product_id"].is_number_integer());
        const auto line = page->buyNowLineDict();
        // Checks the keys that are there. A value that could not be used may be missing, but it
        // must not appear as null, a number or a list.
        for (const auto& [key, value] : line.items()) EXPECT_TRUE(value.is_string()) << key;
        // Some of these details leave nothing in stock, and the purchase is tried only where the
        // page offers one.
        if (page->inStock()) {
            page->buyNowBtnPress();
            settle();
            // A checkout is not required here; if one opens, it must hold one line and a total
            // that is not blank.
            if (auto order = checkout()) {
                EXPECT_EQ(order->orderArray.size(), 1u);
                EXPECT_FALSE(order->totalPrice.empty());
            }
        }
        app->navigation->popToRootViewController(false);
        driver.advance(1);
    }
}

} // namespace
