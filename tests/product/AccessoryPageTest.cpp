/*
 * Checks the detail page of a product sold without lenses, from the product data to the cart
 * request and the checkout. The fixture gives each test the same product; the page opens from the
 * goods list or directly, and choices come in through the frame sheet or its delegate call.
 * Results are read from the page, from the requests the test server recorded or from the order
 * handed on, and a test settles after an action before it looks at what was sent.
 */
#include "tests/product/ProductPageTestSupport.h"

#include "app/product/DetailBottomView.h"
#include "app/product/KVRDetailView.h"
#include "app/product/KVRMerchandiseListViewController.h"
#include "app/product/KVRMerchandizeScrollView.h"
#include "app/product/KVRMerchandizeSelectFrameView.h"
#include "app/kit/KVRCustomBtn.h"

namespace {

// A cleaning cloth: colour "A" (sizes "" stock 4), colour "B" (every size out of stock), colour "D" (no sizes).
base::Json accessoryDetail() {
    auto detail = productPageGlasses("2048", "眼镜布");
    detail["price"] = "35";
    // The four colours cover the stock cases: A has one nameless size in stock, B only sold-out
    // sizes, C a sold-out S beside an M with 2 left, and D no size list at all.
    detail["inventoryList_new"] = {
        {{"color_id", "A"}, {"color_name", "蓝色"}, {"thumbnail", "http://img/a.png"},
         {"sizeVos", {{{"size", ""}, {"stock", 4}, {"frame_width", 0}}}}},
        {{"color_id", "B"}, {"color_name", "灰色"}, {"thumbnail", "http://img/b.png"},
         {"sizeVos", {{{"size", "S"}, {"stock", 0}}, {{"size", "M"}, {"stock", 0}}}}},
        {{"color_id", "C"}, {"color_name", "红色"}, {"thumbnail", "http://img/c.png"},
         {"sizeVos", {{{"size", "S"}, {"stock", 0}}, {{"size", "M"}, {"stock", 2}}}}},
        {{"color_id", "D"}, {"color_name", "白色"}, {"thumbnail", "http://img/d.png"}},
    };
    detail["default_color_id"] = "A";
    detail["default_size"] = "";
    // With this set, a total that took in the lens would read 149.95 rather than 29.95, which the
    // checkout test would notice.
    detail["default_lens_price"] = "120";
    return detail;
}

class AccessoryPageTest : public ProductPageTest {
protected:
    void SetUp() override {
        ProductPageTest::SetUp();
        setProduct("2048", accessoryDetail());
    }
    void TearDown() override {
        // The factory is static and would outlast the test, so it is cleared before the base tears
        // down.
        KVRMerchandiseListViewController::setProductPageFactory(nullptr);
        ProductPageTest::TearDown();
    }
};

TEST_F(AccessoryPageTest, LoadsWithoutLensesAndTheGoodsListOpensIt) {
    KVRMerchandiseDetailViewController::registerWithGoodsList();
    // The reply has to be in place before the list is pushed. Its id is a number, while the opened
    // page holds it as the text "2048".
    driver.server()->replyJson("version_three/merchandise/list",
                               {{"merchandises", {{{"merchandise_id", 2048}, {"name", "眼镜布"}, {"price", "35"}}}}});
    auto list = std::make_shared<KVRMerchandiseListViewController>();
    app->navigation->pushViewController(list, false);
    settle();
    EXPECT_TRUE(driver.tapRow(list->merchandiseTableView(), {0, 0}));
    settle();
    auto page = std::dynamic_pointer_cast<KVRMerchandiseDetailViewController>(app->navigation->topViewController());
    ASSERT_TRUE(page);
    EXPECT_EQ(page->proID, "2048");
    EXPECT_TRUE(page->hidesBottomBarWhenPushed());
    EXPECT_TRUE(std::dynamic_pointer_cast<KVRMerchandizeScrollView>(page->constantView()));
    EXPECT_TRUE(std::dynamic_pointer_cast<KVRMerchandizeSelectFrameView>(page->selectFrameSheet()));
    EXPECT_FALSE(page->selectGlassView());
    EXPECT_TRUE(driver.server()->requestsTo("glass_lenses/list_new").empty());
    EXPECT_FALSE(page->optometryData());
    EXPECT_FALSE(page->defaultLensId());
    EXPECT_EQ(page->defaultLensPrice(), "120");
    EXPECT_TRUE(page->detailLoaded());

    // Rows 1, 2 and 5 must open nothing and leave the page on top; row 0 brings up the frame
    // sheet.
    for (int index : {1, 2, 5}) page->detailViewDidSelectDelegateIndex(index);
    EXPECT_FALSE(presented()) << "no lens or prescription row";
    EXPECT_EQ(app->navigation->topViewController(), page);
    page->detailViewDidSelectDelegateIndex(0);
    EXPECT_FALSE(page->selectFrameSheet()->isHidden());
}

TEST_F(AccessoryPageTest, CartRequestSendsTheIdAsTextWithoutLenses) {
    auto page = openPage<KVRMerchandiseDetailViewController>("2048");
    const auto dict = page->setAddCartDict();
    EXPECT_TRUE(dict["product_id"].is_string());
    EXPECT_EQ(dict["is_ambitus"], 0);
    EXPECT_EQ(dict["optometry_id"], 0);
    EXPECT_FALSE(dict.contains("lens_product_id"));

    auto sheet = std::dynamic_pointer_cast<KVRMerchandizeSelectFrameView>(page->selectFrameSheet());
    page->detailViewDidSelectDelegateIndex(0);
    // Item 2 of section 0 is colour C. Its sizes are S and M, yet the chosen size stays empty, and
    // the request below carries it so.
    EXPECT_TRUE(driver.tapItem(sheet->mainCollectionView(), {0, 2}));
    sheet->enSureBtnPress();
    EXPECT_EQ(page->defaultColorId(), "C");
    EXPECT_EQ(page->defaultSizeId(), "");
    page->addCartPress();
    settle();
    auto request = driver.server()->lastRequest("version_three/cart_add");
    ASSERT_TRUE(request);
    EXPECT_EQ(ownFields(*request), (std::map<std::string, std::string>{{"product_id", "2048"},
                                                                       {"count", "1"},
                                                                       {"activity_id", "12"},
                                                                       {"is_ambitus", "0"},
                                                                       {"size", ""},
                                                                       {"color_id", "C"},
                                                                       {"optometry_id", "0"}}));
}

TEST_F(AccessoryPageTest, TheBarFollowsTheChosenColoursSizes) {
    auto page = openPage<KVRMerchandiseDetailViewController>("2048");
    EXPECT_TRUE(page->inStock());
    struct Case {
        const char* color;
        bool inStock;
    };
    // One size in stock is enough, as C shows with 0 and 2; B's zeros and D's missing list both
    // switch buying off. Z matches no colour and is expected to leave buying on right after C.
    for (const Case& c : {Case{"B", false}, Case{"A", true}, Case{"D", false}, Case{"C", true}, Case{"Z", true}}) {
        page->detailSelectFrameViewWithSize(std::string(), std::string(c.color));
        EXPECT_EQ(page->inStock(), c.inStock) << c.color;
        EXPECT_EQ(page->bottomView()->buyNowBtn()->isUserInteractionEnabled(), c.inStock) << c.color;
    }
    page->detailSelectFrameViewWithSize(std::string(), std::string("B"));
    // Opening the page has sent requests of its own, so the record is emptied first; what it holds
    // afterwards comes from the press.
    driver.server()->clearRequests();
    page->addCartPress();
    settle();
    EXPECT_EQ(paths().size(), 0u) << "a colour with nothing in stock cannot be bought";
}

TEST_F(AccessoryPageTest, BuyNowHandsTheCheckoutOneLineWithoutLens) {
    signIn();
    // Registered before the page opens; the discounted 29.95 then becomes both the total and the
    // line's special price, while 35 stays the product price as "35.0".
    answer("version_three/discount_price", [](const testing::RecordedRequest&) {
        return testing::ShopServer::envelope({{"can_enjoy", 1}, {"discount_price", "29.95"}});
    });
    auto page = openPage<KVRMerchandiseDetailViewController>("2048");
    page->buyNowBtnPress();
    settle();
    auto order = checkout();
    ASSERT_TRUE(order);
    EXPECT_EQ(order->from, 1u);
    EXPECT_EQ(order->totalPrice, "29.95") << "the unit price alone, whatever the default lens price";
    EXPECT_EQ(order->deliveryFee, "10.0");
    ASSERT_EQ(order->orderArray.size(), 1u);
    const auto& line = *order->orderArray[0];
    EXPECT_EQ(line.is_ambitus, "0");
    EXPECT_EQ(line.product_price, "35.0");
    EXPECT_EQ(line.special_price, "29.95");
    EXPECT_EQ(line.color_name, "蓝色");
    // The entry's width is 0, and the order shows that as empty text rather than "0".
    EXPECT_EQ(line.frame_width, "");
    EXPECT_EQ(line.size, "");
    for (const auto* field : {&line.lens_product_id, &line.lens_product_name, &line.p_lens_price, &line.lens_thumb_url,
                              &line.eye_examine_name}) {
        EXPECT_EQ(*field, "");
    }
    EXPECT_EQ(line.optometry_id, "0");
}

} // namespace
