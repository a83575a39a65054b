/*
 * Drives the product page through a shopper's choices of frame, size, lens and prescription, and
 * checks what they change on the page and in the requests it sends. The tests open the page on a
 * prepared product, act by tapping rows or by calling the page's own methods, let the traffic
 * settle, and then read the page's state, the server's recorded requests and the checkout line. In
 * the detail table, row 1 is the lens and row 2 the prescription. Cart and buy-now send what the
 * page holds at that moment, so a choice dropped from the page must be gone from both.
 */
#include "tests/product/ProductPageTestSupport.h"

#include "app/account/KVRDefaultOptometryStore.h"
#include "app/account/KVRLoginViewController.h"
#include "app/api/records/KVROptometry.h"
#include "app/product/DetailBottomView.h"
#include "app/product/KVRDetailView.h"
#include "app/product/detailCell.h"
#include "app/product/KVRdetailSelectGlassView.h"
#include "app/kit/KVRCustomBtn.h"

namespace {

using ProductPageChoiceTest = ProductPageTest;

// The first entry with the fitting name settles it, and later ones are not consulted: in the
// second case the entry about material is passed over and the allowing one wins over the refusal
// behind it, in the third the refusal wins. A property that is null or a text counts as taking no
// lenses.
TEST_F(ProductPageChoiceTest, TheFirstFittingPropertyDecidesWhetherLensesAreAsked) {
    const std::string name = KVRDetailView::kFittingPropertyName;
    const std::string yes = KVRDetailView::kFittingPropertyValue;
    struct Case {
        const char* title;
        base::Json property;
        bool fitting;
    };
    const std::vector<Case> cases = {
        {"allowed", {{{"name", name}, {"value", yes}}}, true},
        {"first decides", {{{"name", "材质"}, {"value", "板材"}}, {{"name", name}, {"value", yes}}, {{"name", name}, {"value", "不可配"}}}, true},
        {"refused", {{{"name", name}, {"value", "不可配"}}, {{"name", name}, {"value", yes}}}, false},
        {"no such entry", {{{"name", "材质"}, {"value", yes}}}, false},
        {"no list", nullptr, false},
        {"list of the wrong kind", "可配光学镜片", false},
    };
    // Stored once for the whole loop, so that its absence from a page comes from the product
    // taking no lenses and not from there being none.
    auto stored = std::make_shared<KVROptometry>();
    stored->optometryId = 77;
    stored->name = "日常";
    ASSERT_TRUE(KVRDefaultOptometryStore::storeDefaultOptometry(stored));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        auto detail = productPageGlasses("1001", "经典板材镜框");
        detail["property"] = c.property;
        setProduct("1001", detail);
        // Cleared for each case, so that the count below is of this page's own requests. The
        // product has to be in place before the page opens and loads it.
        driver.server()->clearRequests();
        auto page = openPage("1001");
        EXPECT_EQ(driver.server()->requestsTo("glass_lenses/list_new").size(), c.fitting ? 1u : 0u);
        EXPECT_EQ(page->optometryData() != nullptr, c.fitting) << "the default prescription only where lenses fit";
        if (!c.fitting) {
            EXPECT_TRUE(driver.tapRow(page->detailView(), {0, 1}));
            EXPECT_TRUE(page->selectGlassView()->isHidden()) << "the lens row does nothing";
        }
        // Goes back to the root, so that the next case does not open its page on top of this one.
        app->navigation->popToRootViewController(false);
        driver.advance(1);
    }
}

TEST_F(ProductPageChoiceTest, LensListCarriesThePrescriptionMerchantAndSortOrder) {
    auto stored = std::make_shared<KVROptometry>();
    stored->optometryId = 77;
    stored->name = "日常";
    ASSERT_TRUE(KVRDefaultOptometryStore::storeDefaultOptometry(stored));
    auto page = openPage("1001");
    auto first = driver.server()->lastRequest("glass_lenses/list_new");
    ASSERT_TRUE(first);
    EXPECT_EQ(ownFields(*first), (std::map<std::string, std::string>{
                                     {"product_id", "1001"}, {"optometry_id", "0"}, {"merchant_id", "9"}, {"sort", "1"}}))
        << "the load's request carries the prescription chosen before it";
    ASSERT_TRUE(page->optometryData());
    EXPECT_EQ(page->optometryData()->optometryId, 77);
    EXPECT_EQ(page->detailView()->defaultOptometryName(), "日常");

    // The page opened with sort 1, so the button's first tap gives 2 and the second returns to 1.
    // Together with the load that makes the three requests counted below.
    for (const char* sort : {"2", "1"}) {
        page->selectGlassView()->sortBtn()->sendActionsForControlEvents(ui::ControlEvent::TouchUpInside);
        settle();
        auto request = driver.server()->lastRequest("glass_lenses/list_new");
        EXPECT_EQ(request->field("sort"), sort);
        EXPECT_EQ(request->field("optometry_id"), "77");
    }
    EXPECT_EQ(driver.server()->requestsTo("glass_lenses/list_new").size(), 3u);

    // A lens list of null changes nothing; a failed one keeps the list and shows the failure text.
    answer("glass_lenses/list_new", [](const testing::RecordedRequest&) { return testing::ShopServer::envelope(nullptr); });
    page->sortArr();
    settle();
    EXPECT_EQ(page->lensArr().size(), 2u);
    EXPECT_TRUE(messages().empty());
    // A refused list, and a list reply of another kind than a list, keep the list and show the failure text.
    struct Case {
        const char* name;
        testing::ShopServer::Reply envelope;
    };
    const Case cases[] = {
        {"refused", testing::ShopServer::envelope("x", 7)},
        {"an object", testing::ShopServer::envelope({{"glass_lens_id", 303}, {"name", "1.74"}})},
        {"a text", testing::ShopServer::envelope("1.74")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const testing::ShopServer::Reply reply = c.envelope;
        // The reply is captured by value, so the handler owns what it answers with.
        answer("glass_lenses/list_new", [reply](const testing::RecordedRequest&) { return reply; });
        page->sortArr();
        settle();
        EXPECT_EQ(page->lensArr().size(), 2u);
        EXPECT_EQ(page->selectGlassView()->mainTableView()->numberOfRows(0), 2);
        // Exactly one text is expected, so the two seconds that follow matter: the text of one
        // case must be gone before the next one looks.
        EXPECT_EQ(messages(), std::vector<std::string>{KVRProductDetailViewController::kLoadFailureText});
        driver.advance(2);
    }
}

// The prescription row shows what the next cart or buy-now action sends: a product that takes no lenses drops the
// prescription, and its row drops the name with it.
TEST_F(ProductPageChoiceTest, AProductWithoutLensesDropsThePrescriptionFromItsRow) {
    auto stored = std::make_shared<KVROptometry>();
    stored->optometryId = 77;
    stored->name = "日常";
    ASSERT_TRUE(KVRDefaultOptometryStore::storeDefaultOptometry(stored));
    auto plain = productPageGlasses("1002", "平光太阳镜");
    plain["property"] = {{{"name", KVRDetailView::kFittingPropertyName}, {"value", "不可配"}}};
    setProduct("1002", plain);
    auto page = openPage("1001");
    // Without a prescription to start with, the checks for its removal would prove nothing.
    ASSERT_EQ(page->detailView()->defaultOptometryName(), "日常");

    const base::Json other = 1002;
    // A history pick loads the other product into the same page object, so what was chosen for
    // 1001 would still be there if the page did not drop it.
    page->historyDidSelectWithProId(&other);
    settle();
    ASSERT_EQ(page->dict->value("name", ""), "平光太阳镜");
    EXPECT_FALSE(page->optometryData());
    EXPECT_EQ(page->detailView()->defaultOptometryName(), std::nullopt);
    auto table = page->detailView();
    auto row = std::dynamic_pointer_cast<detailCell>(table->cellForRow(*table, {0, 2}));
    ASSERT_TRUE(row);
    EXPECT_TRUE(row->noOptometryLable() && !row->noOptometryLable()->isHidden()) << "the add-one prompt";
    page->addCartPress();
    settle();
    // The field is still sent, with 0 standing for no prescription.
    EXPECT_EQ(driver.server()->lastRequest("version_three/cart_add")->field("optometry_id"), "0");
}

TEST_F(ProductPageChoiceTest, StockOfTheChosenFrameDecidesWhetherBuyingTakesTaps) {
    auto detail = productPageGlasses("1001", "经典板材镜框");
    detail["default_size"] = "54";
    setProduct("1001", detail);
    auto page = openPage("1001");
    EXPECT_FALSE(page->inStock());
    EXPECT_FALSE(page->bottomView()->addCartBtn()->isUserInteractionEnabled());
    EXPECT_FALSE(page->bottomView()->buyNowBtn()->isUserInteractionEnabled());
    driver.server()->clearRequests();
    // Called directly, past the disabled buttons: the actions have to refuse by themselves, and no
    // request goes out.
    page->addCartPress();
    page->buyNowBtnPress();
    settle();
    EXPECT_EQ(paths().size(), 0u);

    struct Case {
        std::optional<std::string> size;
        std::optional<std::string> color;
        bool inStock;
    };
    // The pair decides, not the size alone: 54 is out of stock in C1, yet 54 with C9, a colour
    // without a match, counts as in stock. The order of the cases also turns the cart button on,
    // off and on again.
    for (const Case& c : {Case{"52", "C1", true}, Case{"54", "C1", false}, Case{"50", "C2", true},
                          Case{"99", "C2", true}, Case{"54", "C9", true}}) {
        page->detailSelectFrameViewWithSize(c.size, c.color);
        EXPECT_EQ(page->inStock(), c.inStock) << c.size.value_or("") << c.color.value_or("");
        EXPECT_EQ(page->bottomView()->addCartBtn()->isUserInteractionEnabled(), c.inStock);
    }
    // The id is taken over although no colour matches, so after such a call the id and the name
    // need not belong together.
    EXPECT_EQ(page->defaultColorId(), "C9");
    EXPECT_EQ(page->detailView()->defaultColorName(), "黑色") << "no matching colour keeps the name";
}

TEST_F(ProductPageChoiceTest, TheLensSheetReportsTheChoiceAndOkWithoutATapKeepsTheDefault) {
    auto page = openPage("1001");
    page->detailViewDidSelectDelegateIndex(1);
    EXPECT_FALSE(page->selectGlassView()->isHidden());
    // OK with no row tapped leaves lens 301 in place with its name and price.
    page->selectGlassView()->enSureBtnPress();
    EXPECT_EQ(page->defaultLensId(), "301");
    EXPECT_EQ(page->defaultLensName(), "1.56 非球面");
    EXPECT_EQ(page->defaultLensPrice(), "120");

    page->detailViewDidSelectDelegateIndex(1);
    EXPECT_TRUE(driver.tapRow(page->selectGlassView()->mainTableView(), {0, 1}));
    // After a tap on the second row and OK, the id, price, name and image all move to lens 302
    // together. The price is text, 260.5 without padding.
    page->selectGlassView()->enSureBtnPress();
    EXPECT_EQ(page->defaultLensId(), "302");
    EXPECT_EQ(page->defaultLensPrice(), "260.5");
    EXPECT_EQ(page->detailView()->defaultLensName(), "1.60 超薄");
    EXPECT_EQ(page->defaultLensImageUrl(), "http://img/l302.png");
}

TEST_F(ProductPageChoiceTest, ThePrescriptionRowGoesThroughTheLoginGateIntoTheSelectList) {
    auto page = openPage("1001");
    EXPECT_TRUE(driver.tapRow(page->detailView(), {0, 2}));
    driver.advance(1);
    auto login = std::dynamic_pointer_cast<KVRLoginViewController>(presented());
    ASSERT_TRUE(login) << "signed out: the login screen";
    // LoginMannger reports how the login went, false standing for a cancelled one; the page must
    // then stay as it was.
    login->LoginMannger(false);
    dismissPresented();
    EXPECT_EQ(app->navigation->topViewController(), page) << "a cancelled sign-in opens nothing";

    // In place before the login ends, because the list that follows asks for it.
    driver.server()->replyJson(OptometryListViewController::kListPath,
                               base::Json::array({{{"optometry_id", 55}, {"name", "办公"}, {"left_sphere", -2.5},
                                                   {"right_sphere", -2.75}, {"pupil_distance", 62}}}));
    EXPECT_TRUE(driver.tapRow(page->detailView(), {0, 2}));
    driver.advance(1);
    login = std::dynamic_pointer_cast<KVRLoginViewController>(presented());
    ASSERT_TRUE(login);
    // The order matters: the user is signed in and the login screen closed before true is
    // reported, since the report is what brings the list onto the navigation stack.
    signIn();
    app->navigation->dismissViewController(false);
    login->LoginMannger(true);
    driver.advance(1);
    auto list = std::dynamic_pointer_cast<OptometryListViewController>(app->navigation->topViewController());
    ASSERT_TRUE(list);
    EXPECT_TRUE(list->hideDeleteButton()) << "select mode";
    EXPECT_FALSE(app->navigation->isNavigationBarHidden()) << "the list shows its title and back button";
    settle();
    ASSERT_EQ(list->optometryList().size(), 1u);

    // Nothing handed back changes nothing; a card tapped in the list is handed back and the list pops.
    const auto lensRequests = driver.server()->requestsTo("glass_lenses/list_new").size();
    page->selectOptometry(nullptr);
    EXPECT_FALSE(page->optometryData());
    ASSERT_TRUE(driver.tapRow(list->tableView(), {0, 0}));
    driver.advance(1);
    EXPECT_EQ(app->navigation->topViewController(), page);
    EXPECT_TRUE(app->navigation->isNavigationBarHidden()) << "the page hides the bar again";
    ASSERT_TRUE(page->optometryData());
    EXPECT_EQ(page->optometryData()->optometryId, 55);
    EXPECT_EQ(page->detailView()->defaultOptometryName(), "办公");

    page->addCartPress();
    settle();
    // The id is a number on the record but a text in the request and in the order line.
    EXPECT_EQ(driver.server()->lastRequest("version_three/cart_add")->field("optometry_id"), "55");
    EXPECT_EQ(driver.server()->requestsTo("glass_lenses/list_new").size(), lensRequests)
        << "choosing a prescription does not ask for lenses again";
    page->buyNowBtnPress();
    settle();
    ASSERT_TRUE(checkout());
    EXPECT_EQ(checkout()->orderArray.at(0)->optometry_id, "55");
    EXPECT_EQ(checkout()->orderArray.at(0)->eye_examine_name, "办公");
}

// A page left open in a tab while one member signs out and another signs in: the prescription was the previous
// member's record and goes (its row, the cart request, the buy-now line), as the list of that member's prescriptions
// pushed over the page does, and so does 浏览记录; the frame, size and lens chosen on the page stay.
TEST_F(ProductPageChoiceTest, AnotherShopperKeepsTheFrameAndLensButNotThePreviousPrescription) {
    signIn();
    driver.server()->replyJson(OptometryListViewController::kListPath,
                               base::Json::array({{{"optometry_id", 55}, {"name", "办公"}, {"left_sphere", -2.5},
                                                   {"right_sphere", -2.75}, {"pupil_distance", 62}}}));
    auto page = openPage("1001");
    // Opens the prescription list over the page and returns it, or null when another kind of
    // screen is on top. It uses EXPECT because ASSERT returns without a value and cannot stand in
    // a lambda that returns one; the callers assert the result.
    const auto openList = [&] {
        EXPECT_TRUE(driver.tapRow(page->detailView(), {0, 2}));
        driver.advance(1);
        settle();
        return std::dynamic_pointer_cast<OptometryListViewController>(app->navigation->topViewController());
    };
    auto list = openList();
    ASSERT_TRUE(list);
    ASSERT_TRUE(driver.tapRow(list->tableView(), {0, 0}));
    driver.advance(1);
    ASSERT_TRUE(page->optometryData());
    page->detailSelectFrameViewWithSize("50", "C2");
    page->detailViewDidSelectDelegateIndex(1);
    // Lens 302 is not the one the page opened with, so finding it later proves that it was kept
    // and not chosen anew.
    ASSERT_TRUE(driver.tapRow(page->selectGlassView()->mainTableView(), {0, 1}));
    page->selectGlassView()->enSureBtnPress();
    ASSERT_TRUE(openList()) << "the member's prescriptions over the page";

    const base::Json theirs = base::Json::array({{{"product_id", 1003}, {"name", "复古圆框"}}});
    {
        // The shared history is compared and replaced under the mutex, and the block ends the lock
        // before the user change below makes the page ask for it again.
        std::lock_guard lock(mutex);
        ASSERT_EQ(page->historyArr(), history);
        history = theirs;
    }

    // Sign-out and sign-in are two changes, first to a guest and then to member 9, with no time
    // advanced between them. The page has to end up right for the second.
    auto guest = std::make_shared<KVRUser>();
    guest->userID = 8;
    app->setUser(guest);
    auto member = std::make_shared<KVRUser>();
    member->userID = 9;
    member->isLogin = true;
    app->setUser(member);
    driver.advance(1);
    settle();

    EXPECT_EQ(app->navigation->topViewController(), page) << "the previous member's prescriptions are gone";
    EXPECT_EQ(page->historyArr(), theirs) << "浏览记录 is the new member's own";
    EXPECT_FALSE(page->optometryData());
    EXPECT_EQ(page->detailView()->defaultOptometryName(), std::nullopt);
    EXPECT_EQ(page->defaultColorId(), "C2");
    EXPECT_EQ(page->defaultSizeId(), "50");
    EXPECT_EQ(page->defaultLensId(), "302");
    EXPECT_EQ(page->detailView()->defaultLensName(), "1.60 超薄");

    page->addCartPress();
    settle();
    // One request shows both halves: the prescription is back to 0, while C2, 50 and 302 are those
    // chosen by the member before.
    const auto added = driver.server()->lastRequest("version_three/cart_add");
    ASSERT_TRUE(added);
    EXPECT_EQ(added->field("optometry_id"), "0");
    EXPECT_EQ(added->field("color_id"), "C2");
    EXPECT_EQ(added->field("size"), "50");
    EXPECT_EQ(added->field("lens_product_id"), "302");
    page->buyNowBtnPress();
    settle();
    ASSERT_TRUE(checkout());
    EXPECT_EQ(checkout()->orderArray.at(0)->optometry_id, "0");
    EXPECT_EQ(checkout()->orderArray.at(0)->eye_examine_name, "");
    EXPECT_EQ(checkout()->orderArray.at(0)->lens_product_id, "302");
}

} // namespace
