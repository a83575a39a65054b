// The new-user offer list against the loopback shop: its request, rows, silent failures, the product page a row
// opens and the back button it shows on the bar-less Home stack.

#include "tests/home/PromotionTestApp.h"

#include "app/home/KVRNewUserExclusiveTableViewCell.h"
#include "app/home/KVRnewUserExclusiveViewController.h"
#include "app/product/KVRProductDetailViewController.h"
#include "platform/ui/Label.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/Button.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/Storyboard.h"
#include "platform/ui/TextMetrics.h"

namespace {

// Opens the offer screen the way a home route does, lets it load from the loopback shop, then
// checks the request, the rows and where a tap or the back button leads. openOffers() sets the
// activity id, pushes the screen and waits for it to settle, so a test registers its reply before
// calling it. cellAt() then asks the table for a row's cell.
class NewUserOffersTest : public PromotionScreenTest {
protected:
    std::shared_ptr<KVRnewUserExclusiveViewController> openOffers(const std::string& activityId) {
        auto screen = std::dynamic_pointer_cast<KVRnewUserExclusiveViewController>(
            ui::Storyboard::named("KVRNewUserStoryboard")->instantiate("KVRnewUserExclusiveViewController"));
        EXPECT_TRUE(screen);
        // The id is set before the push, since the screen asks for its offers once it is shown. It
        // travels as text.
        std::dynamic_pointer_cast<KVRHomeRouteTarget>(screen)->setHomeRouteValue("setActivityId", activityId);
        push(screen);
        EXPECT_TRUE(settled());
        driver.settle();
        return screen;
    }
    std::shared_ptr<KVRNewUserExclusiveTableViewCell> cellAt(KVRnewUserExclusiveViewController& screen, int row) {
        return std::dynamic_pointer_cast<KVRNewUserExclusiveTableViewCell>(
            screen.tableView()->cellForRow(ui::IndexPath::forRow(row, 0)));
    }
};

TEST_F(NewUserOffersTest, ListsTheOffersOfTheActivity) {
    // Four entries go in and three rows come out. The string sits between the objects, so rows 1
    // and 2 match only if skipping it moves the later offers up.
    replyData("version_three/new_user",
              {{"products",
                {{{"product_id", 12}, {"product_name", "圆框"}, {"product_price", 99}, {"product_desc", "轻"},
                  {"product_tag", "立减50"}, {"image_url", "http://127.0.0.1:9/a.png"}},
                 "not an offer",
                 {{"product_id", "13"}, {"product_name", "方框"}, {"product_price", 12.5}},
                 {{"product_id", 14}, {"product_price", 9.95}}}}});
    // 2^53 + 1 is the first whole number a double cannot hold: an id passed through a double would
    // reach the shop as 9007199254740992 and fail the check below.
    auto screen = openOffers("9007199254740993");
    auto sent = server().lastRequest("version_three/new_user");
    ASSERT_TRUE(sent);
    EXPECT_EQ(sent->form.at("activity_id"), "9007199254740993");
    ASSERT_EQ(screen->products().size(), 3u) << "an entry that is no object gives no row";
    auto first = cellAt(*screen, 0);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->titleLable()->text(), "圆框");
    // A whole price still gets one decimal, so 99 shows as 99.0, while 12.5 and 9.95 keep the
    // digits they have.
    EXPECT_EQ(first->priceView()->text(), "99.0");
    EXPECT_EQ(first->contentSpecificationView()->text(), "轻");
    EXPECT_EQ(first->reduceView()->text(), "立减50");
    EXPECT_EQ(first->reduceView()->cornerRadius(), 10);
    auto second = cellAt(*screen, 1);
    EXPECT_EQ(second->priceView()->text(), "12.5");
    EXPECT_EQ(second->reduceView()->text(), "") << "no tag, an empty label";
    EXPECT_EQ(cellAt(*screen, 2)->priceView()->text(), "9.95") << "single fen are never cut off";

    // A row opens the glasses page of its product.
    ASSERT_TRUE(driver.tapRow(screen->tableView(), ui::IndexPath::forRow(0, 0)));
    driver.settle();
    auto page = std::dynamic_pointer_cast<KVRProductDetailViewController>(top());
    ASSERT_TRUE(page);
    EXPECT_EQ(page->proID, std::optional<std::string>("12"));
    EXPECT_TRUE(page->hidesBottomBarWhenPushed());
}

// The price's text has no currency sign; the row sets a "¥" of the price's colour right before it, wide enough for
// its glyph and level with the price, on every row.
TEST_F(NewUserOffersTest, EachPriceStandsAfterAYuanSign) {
    replyData("version_three/new_user",
              {{"products",
                {{{"product_id", 12}, {"product_price", 78}}, {{"product_id", 13}, {"product_price", 1249.5}}}}});
    auto screen = openOffers("4");
    for (int row = 0; row < 2; ++row) {
        SCOPED_TRACE(row);
        auto cell = cellAt(*screen, row);
        ASSERT_TRUE(cell);
        const auto& price = cell->priceView();
        EXPECT_EQ(price->text().find("¥"), std::string::npos);
        std::shared_ptr<ui::Label> sign;
        // The sign is found by its text among the cell's direct subviews. A hidden label does not
        // count, and a sign nested deeper in the row would not be found.
        for (const auto& view : cell->subviews()) {
            auto label = std::dynamic_pointer_cast<ui::Label>(view);
            if (label && label->text() == "¥" && !label->isHidden()) sign = label;
        }
        ASSERT_TRUE(sign) << "no ¥ in the row";
        const ui::Rect at = sign->frame();
        // The sign's right edge may lie at most 2 points left of the price: with a price starting
        // at 100, anything from 98 to 100 passes. Comparing the frames directly needs both labels
        // in the same superview.
        EXPECT_LE(at.maxX(), price->frame().minX());
        EXPECT_GE(at.maxX(), price->frame().minX() - 2) << "the sign stands right before the price";
        EXPECT_GE(at.width(), ui::TextMetrics::width("¥", sign->font()));
        EXPECT_LT(at.minY(), price->frame().maxY());
        EXPECT_GT(at.maxY(), price->frame().minY());
        EXPECT_EQ(sign->textColor(), price->textColor());
        EXPECT_GE(price->frame().width(), ui::TextMetrics::width(price->text(), price->font()));
    }
}

TEST_F(NewUserOffersTest, FailuresLeaveAnEmptyListWithoutAMessage) {
    struct Case {
        const char* label;
        std::function<void()> reply;
    };
    // Each reply is registered only when its case runs, replacing the one before it on the same
    // path. Code 1 means success, so the null, object and list cases test the handling of the
    // data, not of the code.
    const std::vector<Case> cases = {
        {"refused with a message", [&] { server().replyJson("version_three/new_user", {}, 1002, "活动已结束"); }},
        {"code 1, null data",
         [&] { server().replyEnvelope("version_three/new_user", {{"code", 1}, {"data", nullptr}}); }},
        {"products an object", [&] { replyData("version_three/new_user", {{"products", {{"product_id", 1}}}}); }},
        {"data a list", [&] { replyData("version_three/new_user", base::Json::array({{{"product_id", 1}}})); }},
        {"server error",
         [&] {
             testing::ShopServer::Reply failure;
             failure.status = 500;
             server().reply("version_three/new_user", failure);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        c.reply();
        auto screen = openOffers("4");
        EXPECT_TRUE(screen->products().empty());
        EXPECT_EQ(screen->numberOfRows(*screen->tableView(), 0), 0);
        EXPECT_TRUE(driver.textHuds().empty());
        EXPECT_FALSE(driver.find("活动已结束")) << "the server's message is not shown";
        EXPECT_FALSE(driver.find("服务器错误"));
        // Back to the root, so that the next case opens its own screen there, with time for this
        // one to leave.
        app->navigation->popViewController(false);
        driver.advance(3);
    }
}

TEST_F(NewUserOffersTest, PushedOnABarlessStackItShowsABackButton) {
    replyData("version_three/new_user", {{"products", base::Json::array()}});
    // The bar must be hidden beforehand, or finding it visible after the push would prove nothing
    // about the offer screen.
    ASSERT_TRUE(app->navigation->isNavigationBarHidden());
    auto screen = openOffers("4");
    EXPECT_FALSE(app->navigation->isNavigationBarHidden());
    const auto& items = screen->navigationItem()->leftBarButtonItems();
    ASSERT_FALSE(items.empty());
    // The button is the custom view of the last left bar item, so items placed before it do not
    // disturb the test.
    auto backButton = std::dynamic_pointer_cast<ui::Button>(items.back()->customView());
    ASSERT_TRUE(backButton);
    EXPECT_TRUE(driver.tap(backButton));
    driver.advance(1);
    EXPECT_EQ(top(), app->root);
}

} // namespace
