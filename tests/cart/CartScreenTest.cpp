/*
 * Drives the cart screen against a scripted shop server and checks both the requests it sends and
 * what its views then show. A test sets the reply for an endpoint, opens or touches the screen,
 * waits for a request count or a cart state, and lets everything settle before it looks. A reply
 * stays in force until another is set for the same endpoint, and request counts add up over a
 * whole test, so loops compare with a count read beforehand. Waiting for the request alone is not
 * enough, because its reply is still to be drawn.
 */
#include <memory>
#include <string>
#include <vector>

#include "CartTestApp.h"
#include "app/api/records/KVRCart3ItemInfo.h"
#include "app/cart/Cart3ItemCell.h"
#include "app/cart/Cart3OrderViewController.h"
#include "app/cart/Cart3ViewController.h"
#include "app/cart/Cart3WithGlassesCell.h"
#include "app/cart/Cart3WithoutGlassesCell.h"
#include "app/product/KVRMerchandiseDetailViewController.h"
#include "app/product/KVRProductDetailViewController.h"
#include "platform/base/Json.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TextHud.h"

namespace {

using carttest::cartData;
using carttest::cartLine;

// Adds the steps shared by the cart tests to the base fixture: open a loaded cart, find a row,
// press a button, and read back the ticks that were sent. A row is looked up afresh for each use,
// since a redraw can put another line in it.
class CartScreenTest : public carttest::CartScreenTestBase {
protected:
    // Opens the cart on a reply with the lines and waits for it to be drawn.
    std::shared_ptr<Cart3ViewController> openCart(const base::Json& data) {
        // The reply has to be in place before the push, because showing the screen is what sends
        // the request.
        server().replyJson("version_three/cart_detail", data);
        auto cart = std::make_shared<Cart3ViewController>();
        push(cart);
        // At least one, not exactly one: a test that opens a second cart has already counted
        // requests, so there this wait ends at once and settling does the waiting. These are
        // EXPECT checks because an ASSERT cannot be used in a function that returns a value.
        EXPECT_TRUE(until([&] { return requestsTo("version_three/cart_detail") >= 1; }));
        EXPECT_TRUE(settled());
        return cart;
    }
    // Gives null when the table has no cell for the index or the cell is of another class. Callers
    // that go straight on to a button of the row therefore need a row that is on screen.
    std::shared_ptr<Cart3ItemCell> row(const Cart3ViewController& cart, int index) {
        return std::dynamic_pointer_cast<Cart3ItemCell>(cart.tableView->cellForRow(ui::IndexPath::forRow(index, 0)));
    }
    // Sends the touch event to the button itself, so its place on screen plays no part, then runs
    // the work this sets off. A null button ends only this helper, not the test that called it.
    void tap(const std::shared_ptr<ui::Button>& button) {
        ASSERT_TRUE(button);
        button->sendActionsForControlEvents(ui::ControlEvent::TouchUpInside);
        driver.runUntilIdle();
    }
    // Decodes the cart_items field of the newest select_update request. No request and unreadable
    // text both come back as JSON null, which no expected list equals, so the comparison in the
    // test fails instead of crashing. The line break is checked on the raw text, since parsing
    // would lose the difference between compact and indented JSON.
    base::Json sentItems() {
        auto request = server().lastRequest("version_three/select_update");
        if (!request) return nullptr;
        const std::string text = request->field("cart_items").value_or("");
        EXPECT_NE(text.find('\n'), std::string::npos) << "pretty-printed JSON: " << text;
        return base::parseJson(text).value_or(nullptr);
    }
};

TEST_F(CartScreenTest, FirstRequestIsOneUntilACartReplyThenTwo) {
    // A refusal: null data with code 1001 and a message, so the screen gets an answer but no cart.
    server().replyJson("version_three/cart_detail", nullptr, 1001, "稍后再试");
    auto cart = std::make_shared<Cart3ViewController>();
    push(cart);
    ASSERT_TRUE(until([&] { return requestsTo("version_three/cart_detail") == 1; }));
    ASSERT_TRUE(settled());
    EXPECT_EQ(server().lastRequest("version_three/cart_detail")->field("first_request"), "1");

    // A failed reply leaves it at "1"; the first cart reply turns it to "2".
    server().replyJson("version_three/cart_detail", cartData(base::Json::array({cartLine("5001", "10001", "1")})));
    // The second request is sent before its own reply can change the value, so it still says "1".
    // Over the test the values run "1" (refused), "1" (cart arrives), "2".
    cart->requestCartDetail();
    ASSERT_TRUE(until([&] { return requestsTo("version_three/cart_detail") == 2; }));
    ASSERT_TRUE(settled());
    EXPECT_EQ(server().lastRequest("version_three/cart_detail")->field("first_request"), "1");
    ASSERT_EQ(cart->listArray.size(), 1u);

    // Stands for the screen coming back into view, which asks for the cart without any other call.
    cart->viewWillAppear(false);
    ASSERT_TRUE(until([&] { return requestsTo("version_three/cart_detail") == 3; }));
    ASSERT_TRUE(settled());
    EXPECT_EQ(server().lastRequest("version_three/cart_detail")->field("first_request"), "2");
}

// Each case loads one line with a given count, presses one button, and checks the count that is
// sent and then the count that the reply puts in the cart.
TEST_F(CartScreenTest, QuantityButtonsStayWithinOneToNinetyNine) {
    struct Case {
        const char* count;
        bool plus;
        const char* sent;
    };
    // The new count is brought back into range after the step: 1 minus 1 is 0 and is sent as 1, 99
    // plus 1 is 100 and is sent as 99, -5 plus 1 is -4 and is sent as 1. The last count is too
    // large even for an unsigned 64-bit integer and must still end at 99, not wrap round or fall
    // to the lower end.
    const Case cases[] = {{"2", false, "1"}, {"1", false, "1"}, {"3", false, "2"},
                          {"98", true, "99"}, {"99", true, "99"}, {"1", true, "2"},
                          // Counts the buttons cannot make still end within 1 to 99.
                          {"-5", true, "1"}, {"100000", false, "99"}, {"99999999999999999999", true, "99"}};
    for (const auto& c : cases) {
        server().replyJson("version_three/cart_detail",
                           cartData(base::Json::array({cartLine("5001", "10001", "1", c.count)})));
        // The update reply carries the expected count, so the check on listArray further down
        // shows that this reply was taken over.
        server().replyJson("version_three/cart_update",
                           cartData(base::Json::array({cartLine("5001", "10001", "1", c.sent)})));
        auto cart = std::make_shared<Cart3ViewController>();
        push(cart);
        ASSERT_TRUE(until([&] { return cart->listArray.size() == 1; }));
        ASSERT_TRUE(settled());
        // Earlier cases have already sent updates to the same server, so only the growth from here
        // counts.
        const auto before = requestsTo("version_three/cart_update");
        auto cell = row(*cart, 0);
        ASSERT_TRUE(cell);
        EXPECT_EQ(cell->plusButton->tag(), 2000);
        EXPECT_EQ(cell->minusButton->tag(), 1000);
        tap(c.plus ? cell->plusButton : cell->minusButton);
        // A request is expected even where the limit leaves the count as it was, as with 1 minus
        // or 99 plus.
        ASSERT_TRUE(until([&] { return requestsTo("version_three/cart_update") == before + 1; }));
        ASSERT_TRUE(settled());
        auto request = server().lastRequest("version_three/cart_update");
        EXPECT_EQ(request->field("cart_item_id"), "5001");
        EXPECT_EQ(request->field("count"), c.sent) << c.count << (c.plus ? " plus" : " minus");
        EXPECT_EQ(cart->listArray[0]->count, c.sent);
        // Takes this cart off the stack, so the next case starts without it underneath.
        app->navigation->popViewController(false);
        driver.runUntilIdle();
    }
}

// The third argument of cartLine is the tick: "1" is ticked, "2" is not. A single tick sends that
// value as a JSON number and select-all sends it as a text, and the comparisons tell 1 from "1",
// so swapping the two forms fails here.
TEST_F(CartScreenTest, TickSendsNumbersAndSelectAllSendsTextsByLineId) {
    const auto lines = base::Json::array({cartLine("5001", "10001", "1"), cartLine("5002", "10004", "2")});
    auto cart = openCart(cartData(lines, "128", "1"));
    ASSERT_EQ(cart->listArray.size(), 2u);
    EXPECT_FALSE(cart->allSelectedButton->isSelected());

    // The server answers the tick with the lines in another order: the rows follow the reply.
    server().replyJson("version_three/select_update",
                       cartData(base::Json::array({cartLine("5002", "10004", "1"), cartLine("5001", "10001", "1")}),
                                "256", "2"));
    // Row 1 shows 5002, which is not ticked, so the request asks for 1 and names that line alone,
    // not the whole cart.
    tap(row(*cart, 1)->selectedButton);
    ASSERT_TRUE(until([&] { return requestsTo("version_three/select_update") == 1; }));
    ASSERT_TRUE(settled());
    EXPECT_EQ(sentItems(), base::Json::parse(R"([{"cart_item_id":"5002","selected":1}])"));
    // Other notices may still be up; only a visible spinner would mean that the request had left
    // its waiting sign behind.
    for (const auto& hud : ui::TextHud::allHudsIn(cart->view())) {
        EXPECT_FALSE(hud->isVisible() && hud->indicator() == ui::TextHudIndicator::Spinner);
    }
    ASSERT_EQ(cart->listArray.size(), 2u);
    EXPECT_EQ(cart->listArray[0]->cart_item_id, "5002");
    EXPECT_TRUE(cart->allSelectedButton->isSelected());

    // The row that now shows 5001 unticks 5001, whatever row it showed before.
    tap(row(*cart, 1)->selectedButton);
    // The reply set for the first tick answers this request too, so the cart that is drawn next
    // again has both lines ticked, whatever was asked.
    ASSERT_TRUE(until([&] { return requestsTo("version_three/select_update") == 2; }));
    ASSERT_TRUE(settled());
    EXPECT_EQ(sentItems(), base::Json::parse(R"([{"cart_item_id":"5001","selected":2}])"));

    // Everything ticked: select-all turns all off, with texts, in cart order; a line without id is left out.
    server().replyJson("version_three/cart_detail",
                       cartData(base::Json::array({cartLine("5001", "10001", "1"), cartLine("", "10009", "1"),
                                                   cartLine("5002", "10004", "1")}),
                                "256", "2"));
    cart->requestCartDetail();
    ASSERT_TRUE(until([&] { return cart->listArray.size() == 3; }));
    ASSERT_TRUE(settled());
    ASSERT_TRUE(cart->allSelectedButton->isSelected());
    // Three lines are shown and all are ticked, yet the request has two entries, because the
    // middle line has an empty id and nothing to be addressed by.
    tap(cart->allSelectedButton);
    ASSERT_TRUE(until([&] { return requestsTo("version_three/select_update") == 3; }));
    ASSERT_TRUE(settled());
    EXPECT_EQ(sentItems(), base::Json::parse(R"([{"cart_item_id":"5001","selected":"2"},
                                                 {"cart_item_id":"5002","selected":"2"}])"));
}

// Marks for deletion are kept apart from the ticks for checkout: 5002 comes unticked from the
// server and can be marked all the same. The test marks and deletes two lines, then has a delete
// refused, then empties the cart, all without leaving edit mode.
TEST_F(CartScreenTest, EditModeMarksLinesByIdAndDeletesThemInOneRequest) {
    const auto lines = base::Json::array(
        {cartLine("5001", "10001", "1"), cartLine("5002", "10004", "2"), cartLine("5003", "20001", "1")});
    auto cart = openCart(cartData(lines, "256", "2"));
    tap(cart->editAllButton);
    EXPECT_TRUE(cart->isdeleteMode);
    EXPECT_EQ(cart->balanceButton->title(), "删除");
    // With no line marked there is nothing to delete, so the button stays off until the first
    // mark.
    EXPECT_FALSE(cart->balanceButton->isEnabled());
    EXPECT_EQ(cart->editAllButton->title(ui::ControlState::Selected), "完成");

    // Marking is local: nothing is sent. Marking every line selects select-all.
    for (int index = 0; index < 3; ++index) tap(row(*cart, index)->selectedButton);
    EXPECT_EQ(requestsTo("version_three/select_update"), 0u);
    EXPECT_TRUE(cart->allSelectedButton->isSelected());
    // Taking one mark away leaves 5001 and 5003, the two ids that the delete request must carry,
    // joined by a comma.
    tap(row(*cart, 1)->selectedButton);
    EXPECT_FALSE(cart->allSelectedButton->isSelected());
    EXPECT_FALSE(row(*cart, 1)->selectedButton->isSelected());
    EXPECT_TRUE(row(*cart, 0)->selectedButton->isSelected());

    server().replyJson("version_three/cart_delete",
                       cartData(base::Json::array({cartLine("5002", "10004", "2")}), "0", "0"), 1, "删除成功");
    EXPECT_TRUE(cart->balanceButton->isEnabled());
    tap(cart->balanceButton);
    ASSERT_TRUE(until([&] { return requestsTo("version_three/cart_delete") == 1; }));
    ASSERT_TRUE(settled());
    EXPECT_EQ(server().lastRequest("version_three/cart_delete")->field("cart_item_ids"), "5001,5003");
    // The marks go once the delete has succeeded, while the button keeps its delete title because
    // the screen is still in edit mode.
    EXPECT_TRUE(cart->deleteArray.empty());
    EXPECT_TRUE(driver.isShowing("删除成功"));
    EXPECT_EQ(cart->balanceButton->title(), "删除");

    // A failed delete says so and keeps the marks.
    tap(row(*cart, 0)->selectedButton);
    server().replyJson("version_three/cart_delete", nullptr, 1001, "删除不了");
    tap(cart->balanceButton);
    ASSERT_TRUE(until([&] { return requestsTo("version_three/cart_delete") == 2; }));
    ASSERT_TRUE(settled());
    // The notice is the screen's own text, not the message "删除不了" that came with the refusal.
    EXPECT_TRUE(driver.isShowing("删除失败"));
    EXPECT_EQ(cart->deleteArray.size(), 1u);

    // Deleting every line in edit mode: as many marks as lines (none), so select-all shows on.
    server().replyJson("version_three/cart_delete", cartData(base::Json::array(), "0", "0"));
    // No row is pressed before this: the mark kept from the refused delete is what the button
    // sends again.
    tap(cart->balanceButton);
    ASSERT_TRUE(until([&] { return requestsTo("version_three/cart_delete") == 3; }));
    ASSERT_TRUE(settled());
    EXPECT_TRUE(cart->listArray.empty());
    EXPECT_TRUE(cart->isdeleteMode);
    EXPECT_TRUE(cart->allSelectedButton->isSelected());

    // Leaving edit mode writes the checkout title back.
    tap(cart->editAllButton);
    // The 0 in the title is the total count of the last delete reply, which arrived while the
    // button still read as delete.
    EXPECT_FALSE(cart->isdeleteMode);
    EXPECT_EQ(cart->balanceButton->title(), "结算(0)");
}

// Outside edit mode a delete takes its line from the swiped row, so no mark is needed and the
// other line is not sent.
TEST_F(CartScreenTest, SwipeDeletesTheSwipedLine) {
    auto cart = openCart(cartData(base::Json::array({cartLine("5001", "10001", "1"), cartLine("5002", "10004", "1")})));
    server().replyJson("version_three/cart_delete", cartData(base::Json::array({cartLine("5001", "10001", "1")})));
    // The finger drags the second line to the left, uncovering its delete button, and presses it.
    ASSERT_TRUE(row(*cart, 1));
    ASSERT_TRUE(driver.swipe(row(*cart, 1), {-250, 0}));
    EXPECT_EQ(cart->tableView->rowShowingDeleteConfirmation(), ui::IndexPath::forRow(1, 0));
    EXPECT_EQ(requestsTo("version_three/cart_delete"), 0) << "nothing is deleted before the button is pressed";
    // The button is found by its text. That is clear here because the bottom button carries its
    // checkout title outside edit mode.
    ASSERT_TRUE(driver.tap("删除"));
    ASSERT_TRUE(until([&] { return requestsTo("version_three/cart_delete") == 1; }));
    ASSERT_TRUE(settled());
    EXPECT_EQ(server().lastRequest("version_three/cart_delete")->field("cart_item_ids"), "5002");
    EXPECT_EQ(cart->listArray.size(), 1u);
}

// The first half checks the totals of a filled cart, the second the same views after a reload that
// brings no lines.
TEST_F(CartScreenTest, BottomBarTotalsAndAnEmptyCart) {
    auto cart = openCart(cartData(base::Json::array({cartLine("5001", "10001", "1")}), "99.95", "3"));
    EXPECT_EQ(cart->priceLabel->text(), "合计:￥99.95");
    EXPECT_EQ(cart->balanceButton->title(), "结算(3)");
    EXPECT_TRUE(cart->balanceButton->isEnabled());
    EXPECT_TRUE(cart->emptyView->isHidden());

    // Without total_count the bar shows texts with a full-width colon and brackets and a plain 0.
    // A reply that does give "0" leads to "合计:￥0.0" and "结算(0)" with narrow ones, so the two sets
    // of expected texts are not interchangeable.
    base::Json noCount = cartData(base::Json::array());
    noCount.erase("total_count");
    server().replyJson("version_three/cart_detail", noCount);
    cart->requestCartDetail();
    // The cart held one line until now, so an empty list can only come from the new reply.
    ASSERT_TRUE(until([&] { return cart->listArray.empty(); }));
    ASSERT_TRUE(settled());
    EXPECT_EQ(cart->priceLabel->text(), "合计：￥0");
    EXPECT_EQ(cart->balanceButton->title(), "结算（0）");
    EXPECT_FALSE(cart->balanceButton->isEnabled());
    EXPECT_FALSE(cart->emptyView->isHidden());
    EXPECT_TRUE(cart->editAllButton->isHidden());
    // An empty cart shows select-all on.
    EXPECT_TRUE(cart->allSelectedButton->isSelected());
}

// A cart of ten lines scrolled to its end that comes back with one line shows that line, with the totals the reply
// gives for it (ticked or not).
TEST_F(CartScreenTest, ALongCartScrolledToItsEndThatComesBackShorterShowsItsLine) {
    struct Case {
        const char* checked;
        const char* totalPrice;
        const char* totalCount;
        const char* priceText;
        const char* balanceTitle;
    };
    // The same single line comes back once ticked, with its price and a count of 1, and once
    // unticked, with both totals at zero. The whole-number prices gain one decimal, so "128" reads
    // 128.0.
    const Case cases[] = {{"1", "128", "1", "合计:￥128.0", "结算(1)"}, {"2", "0", "0", "合计:￥0.0", "结算(0)"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.checked);
        base::Json lines = base::Json::array();
        for (int i = 0; i < 10; ++i) lines.push_back(cartLine(std::to_string(5001 + i), "10001", "1"));
        auto cart = openCart(cartData(lines, "1280", "10"));
        ASSERT_EQ(cart->listArray.size(), 10u);
        // The drag is far longer than the list needs, so it runs past the end; the time that
        // follows lets the table come to rest exactly at its largest offset.
        ASSERT_TRUE(driver.drag(cart->tableView, {0, -2000}));
        driver.advance(1);
        ASSERT_EQ(cart->tableView->contentOffset().y, cart->tableView->maximumContentOffset().y);
        // If ten rows fitted on the screen there would be nothing to scroll, and the rest of the
        // test would prove nothing.
        ASSERT_GT(cart->tableView->contentOffset().y, 0);

        // The line that remains is 5010, the last of the ten, which was in view at the end of the
        // long list and now has to appear at the top.
        server().replyJson("version_three/cart_detail",
                           cartData(base::Json::array({cartLine("5010", "10001", c.checked)}), c.totalPrice,
                                    c.totalCount));
        cart->requestCartDetail();
        ASSERT_TRUE(until([&] { return cart->listArray.size() == 1; }));
        ASSERT_TRUE(settled());
        driver.settle();
        // An offset left over from ten rows would put the only row above the visible part, so the
        // table has to be back at its start.
        EXPECT_EQ(cart->tableView->contentOffset().y, cart->tableView->minimumContentOffset().y);
        auto line = row(*cart, 0);
        ASSERT_TRUE(line) << driver.dumpViewTree();
        // Having a cell is not enough: its title must also be where a finger could get to it.
        EXPECT_TRUE(driver.isReachable(line->titleLabel));
        EXPECT_EQ(line->titleLabel->text(), "镜架5010");
        EXPECT_EQ(line->selectedButton->isSelected(), std::string(c.checked) == "1");
        EXPECT_EQ(cart->priceLabel->text(), c.priceText);
        EXPECT_EQ(cart->balanceButton->title(), c.balanceTitle);
        app->navigation->popViewController(false);
        driver.runUntilIdle();
    }
}

TEST_F(CartScreenTest, ACartThatCouldNotBeLoadedIsNotCalledEmpty) {
    // A 502 with an HTML body has no cart in it at all, unlike a refusal, which is still a JSON
    // reply.
    server().reply("version_three/cart_detail", testing::ShopServer::raw("<html>down</html>", "text/html", 502));
    auto cart = std::make_shared<Cart3ViewController>();
    push(cart);
    ASSERT_TRUE(until([&] { return requestsTo("version_three/cart_detail") == 1; }));
    ASSERT_TRUE(settled());
    EXPECT_TRUE(driver.isShowing(Cart3ViewController::kLoadFailedText));
    EXPECT_TRUE(cart->emptyView->isHidden()) << "nothing says the cart is empty";

    driver.advance(3);
    server().replyJson("version_three/cart_detail", cartData(base::Json::array()));
    // Now the reply is a proper cart with an empty list. Only that brings up the empty view;
    // having no lines to show does not.
    cart->requestCartDetail();
    ASSERT_TRUE(until([&] { return requestsTo("version_three/cart_detail") == 2; }));
    ASSERT_TRUE(settled());
    EXPECT_FALSE(cart->emptyView->isHidden()) << "the shop said so";
}

TEST_F(CartScreenTest, MalformedRepliesKeepTheCartAndSayLoadingFailed) {
    auto cart = openCart(cartData(base::Json::array({cartLine("5001", "10001", "1")})));
    ASSERT_EQ(cart->listArray.size(), 1u);
    // The replies are sound JSON, but their data is a list, a text, a number or null where a cart
    // object belongs. The line loaded first must outlast all four.
    const base::Json bad[] = {base::Json::array(), "cart", 12, nullptr};
    for (const auto& data : bad) {
        server().replyJson("version_three/cart_detail", data);
        const auto asked = requestsTo("version_three/cart_detail");
        cart->requestCartDetail();
        ASSERT_TRUE(until([&] { return requestsTo("version_three/cart_detail") == asked + 1; }));
        ASSERT_TRUE(settled());
        EXPECT_EQ(cart->listArray.size(), 1u) << data.dump();
        EXPECT_TRUE(driver.isShowing(Cart3ViewController::kLoadFailedText)) << data.dump();
        // Gives the notice time to go, so the next pass looks for one of its own and not for this
        // one.
        driver.advance(3);
    }
    // Entries of the wrong kind inside a cart are skipped.
    server().replyJson("version_three/cart_detail",
                       cartData(base::Json::array({"line", 7, cartLine("5002", "10004", "1")})));
    cart->requestCartDetail();
    // The size alone would not do, since the cart already had one line; the id shows that 5002 has
    // replaced 5001.
    ASSERT_TRUE(until([&] { return cart->listArray.size() == 1 && cart->listArray[0]->cart_item_id == "5002"; }));
    // A count request answered with no cart changes nothing either.
    server().reply("version_three/cart_update", testing::ShopServer::raw("not json", "text/plain", 200));
    tap(row(*cart, 0)->plusButton);
    ASSERT_TRUE(until([&] { return requestsTo("version_three/cart_update") == 1; }));
    ASSERT_TRUE(settled());
    // Plus asked for 2, but the count on screen comes from a cart reply and not from the press, so
    // without a cart it stays at 1.
    EXPECT_EQ(cart->listArray[0]->count, "1");
    EXPECT_TRUE(driver.isShowing(Cart3ViewController::kLoadFailedText));
}

TEST_F(CartScreenTest, RowTapOpensTheGlassesOrTheAccessoryPage) {
    // The last two arguments set the lines apart: "601" and "1" make the line that opens the
    // glasses page, "0" and "0" the one that opens the accessory page.
    auto cart = openCart(cartData(base::Json::array(
        {cartLine("5001", "10001", "1", "1", "601", "1"), cartLine("5002", "20001", "1", "1", "0", "0")})));
    EXPECT_TRUE(driver.tapRow(cart->tableView, ui::IndexPath::forRow(1, 0)));
    driver.runUntilIdle();
    auto accessory = std::dynamic_pointer_cast<KVRMerchandiseDetailViewController>(app->navigation->topViewController());
    ASSERT_TRUE(accessory);
    EXPECT_EQ(accessory->proID, "20001");
    EXPECT_TRUE(accessory->hidesBottomBarWhenPushed());
    app->navigation->popViewController(false);
    driver.runUntilIdle();
    EXPECT_TRUE(driver.tapRow(cart->tableView, ui::IndexPath::forRow(0, 0)));
    driver.runUntilIdle();
    auto glasses = std::dynamic_pointer_cast<KVRProductDetailViewController>(app->navigation->topViewController());
    ASSERT_TRUE(glasses);
    // The cast above would also accept an accessory page if that class derives from the glasses
    // page, so this rules it out.
    EXPECT_FALSE(std::dynamic_pointer_cast<KVRMerchandiseDetailViewController>(glasses));
    EXPECT_EQ(glasses->proID, "10001");
    app->navigation->popViewController(false);
    driver.runUntilIdle();
    // In edit mode a tap only remembers the row.
    tap(cart->editAllButton);
    EXPECT_TRUE(driver.tapRow(cart->tableView, ui::IndexPath::forRow(1, 0)));
    driver.runUntilIdle();
    EXPECT_EQ(app->navigation->topViewController(), cart);
    EXPECT_EQ(cart->selectedIndexPath->row, 1);
}

TEST_F(CartScreenTest, CheckoutTakesTheTickedLinesOnceAndNeedsAMember) {
    // 5001 is ticked and 5002 is not, so the checkout must receive one line, along with the total
    // of 376 and the delivery fee of 10 from the cart reply.
    const auto lines = base::Json::array({cartLine("5001", "10001", "1", "2", "601"), cartLine("5002", "10004", "2")});
    auto cart = openCart(cartData(lines, "376", "2", "10"));

    // Signed out: the login screen, and no checkout after it.
    tap(cart->balanceButton);
    ASSERT_TRUE(until([&] { return presentedLogin() != nullptr; }));
    EXPECT_EQ(app->navigation->topViewController(), cart);
    presentedLogin()->dismissViewController(false);
    driver.runUntilIdle();

    signIn();
    // The cart asks again when it shows after the login screen.
    ASSERT_TRUE(settled());
    // Read only after the reload that follows the login has settled, otherwise that request would
    // be counted as one of the button's.
    const auto asked = requestsTo("version_three/cart_detail");
    // A double tap: the second comes before the cart's reply can arrive.
    cart->balanceButton->sendActionsForControlEvents(ui::ControlEvent::TouchUpInside);
    cart->balanceButton->sendActionsForControlEvents(ui::ControlEvent::TouchUpInside);
    ASSERT_TRUE(until([&] { return std::dynamic_pointer_cast<Cart3OrderViewController>(
                                       app->navigation->topViewController()) != nullptr; }));
    ASSERT_TRUE(settled());
    // Two presses lead to one request and one push. The stack holds the cart, the checkout and the
    // screen below them; a second checkout would make it four.
    EXPECT_EQ(requestsTo("version_three/cart_detail"), asked + 1);
    EXPECT_EQ(app->navigation->viewControllers().size(), 3u);
    auto checkout = std::dynamic_pointer_cast<Cart3OrderViewController>(app->navigation->topViewController());
    ASSERT_EQ(checkout->orderArray().size(), 1u);
    EXPECT_EQ(checkout->orderArray()[0]->cart_item_id, "5001");
    EXPECT_EQ(checkout->totalPrice(), "376");
    EXPECT_EQ(checkout->deliveryFee(), "10");
    EXPECT_EQ(checkout->from(), 0u);
    EXPECT_TRUE(checkout->hidesBottomBarWhenPushed());
    app->navigation->popViewController(false);
    driver.runUntilIdle();

    // The server's fresh cart has nothing ticked: nothing to order, no push.
    server().replyJson("version_three/cart_detail",
                       cartData(base::Json::array({cartLine("5001", "10001", "2")}), "0", "1"));
    ASSERT_TRUE(settled());
    // The reply gives a total count of 1 while its only line is unticked, so a count above zero
    // does not by itself open the checkout.
    tap(cart->balanceButton);
    ASSERT_TRUE(settled());
    EXPECT_EQ(app->navigation->topViewController(), cart);
}

TEST_F(CartScreenTest, AnOlderCartAnsweredLateDoesNotReplaceANewerOne) {
    auto cart = openCart(cartData(base::Json::array({cartLine("5001", "10001", "1", "1")})));
    server().replyJson("version_three/cart_detail", cartData(base::Json::array({cartLine("5001", "10001", "1", "1")})));
    // Held only from here on, so the first load has gone through. From now on the server receives
    // requests but keeps the detail answers back until open() is called.
    const auto detail = server().holdReplies("version_three/cart_detail");
    server().replyJson("version_three/cart_update", cartData(base::Json::array({cartLine("5001", "10001", "1", "2")})));
    const auto asked = requestsTo("version_three/cart_detail");
    cart->requestCartDetail();
    // Makes sure that the detail request reached the server before the update is sent. What counts
    // is the order of asking: the update is asked later and answered first, so its count of 2 must
    // outlast the older answer with 1.
    ASSERT_TRUE(until([&] { return detail->held() == 1; }));
    EXPECT_EQ(requestsTo("version_three/cart_detail"), asked + 1);
    tap(row(*cart, 0)->plusButton);
    ASSERT_TRUE(until([&] { return cart->listArray.size() == 1 && cart->listArray[0]->count == "2"; }));
    detail->open();
    ASSERT_TRUE(settled());
    EXPECT_EQ(cart->listArray[0]->count, "2");
    // The late answer is dropped in silence; being out of date is not a failure to load.
    EXPECT_FALSE(driver.isShowing(Cart3ViewController::kLoadFailedText));
}

// A delete whose cart arrives after a newer cart is drawn was still done: it says so and drops its marks, and the
// newer cart stays on screen.
TEST_F(CartScreenTest, ADeleteAnsweredAfterANewerCartStillSaysItDeleted) {
    auto cart = openCart(cartData(base::Json::array({cartLine("5001", "10001", "1"), cartLine("5002", "10004", "1")})));
    tap(cart->editAllButton);
    tap(row(*cart, 0)->selectedButton);
    server().replyJson("version_three/cart_delete", cartData(base::Json::array({cartLine("5002", "10004", "1")})));
    const auto deleting = server().holdReplies("version_three/cart_delete");
    tap(cart->balanceButton);
    ASSERT_TRUE(until([&] { return deleting->held() == 1; }));
    // The count of 3 marks this cart as the newer one, since the delete's own reply has the same
    // line without it.
    server().replyJson("version_three/cart_detail",
                       cartData(base::Json::array({cartLine("5002", "10004", "1", "3")})));
    cart->requestCartDetail();
    ASSERT_TRUE(until([&] { return cart->listArray.size() == 1 && cart->listArray[0]->count == "3"; }));
    deleting->open();
    ASSERT_TRUE(settled());
    EXPECT_TRUE(driver.isShowing("删除成功"));
    EXPECT_FALSE(driver.isShowing("删除失败"));
    // The mark on 5001 is dropped although the cart in the delete's reply was not drawn, so the
    // next delete does not name that line again.
    EXPECT_TRUE(cart->deleteArray.empty());
    ASSERT_EQ(cart->listArray.size(), 1u);
    EXPECT_EQ(cart->listArray[0]->count, "3") << "the newer cart stays";
}

// The Cart tab while one member signs out and another signs in: the previous member's lines, ticks and marks leave
// the screen at once, an answer asked for that member before the change is dropped, and a reload that fails shows
// none of them again; the next cart drawn is the new shopper's.
TEST_F(CartScreenTest, AnotherShopperSeesNoneOfThePreviousShoppersCart) {
    auto cart = openCart(
        cartData(base::Json::array({cartLine("5001", "10001", "1"), cartLine("5002", "10004", "1")}), "256", "2"));
    tap(cart->editAllButton);
    tap(row(*cart, 0)->selectedButton);
    ASSERT_EQ(cart->deleteArray.size(), 1u);
    const auto asked = requestsTo("version_three/cart_detail");
    // Holds back the request made for the previous member, so that its answer can be let through
    // after the change of member.
    const auto late = server().holdReplies("version_three/cart_detail", 1);
    cart->requestCartDetail();
    ASSERT_TRUE(until([&] { return late->held() == 1; }));

    // The new shopper's cart cannot be loaded at first.
    server().reply("version_three/cart_detail", testing::ShopServer::raw("<html>down</html>", "text/html", 502));
    signIn(43);
    // Nothing is waited for between signing in and these checks: the old cart has to go with the
    // change of member, not with the next reply.
    EXPECT_TRUE(cart->listArray.empty());
    EXPECT_TRUE(cart->deleteArray.empty());
    EXPECT_EQ(cart->tableView->numberOfRows(0), 0);
    EXPECT_TRUE(cart->emptyView->isHidden()) << "not the new shopper's cart either: nothing says it is empty";
    EXPECT_FALSE(cart->balanceButton->isEnabled());
    // One of the two is the held request of the previous member, the other is the reload that
    // signing in sets off without a call from the test.
    ASSERT_TRUE(until([&] { return requestsTo("version_three/cart_detail") == asked + 2; }))
        << "the cart on screen asks for the new shopper's cart at once";
    // The old answer is released only after the new request has gone out, so it arrives when it no
    // longer belongs to the shopper on screen.
    late->open();
    ASSERT_TRUE(settled());
    EXPECT_TRUE(cart->listArray.empty()) << "neither the answer asked for the previous member nor a failed reload";
    EXPECT_TRUE(driver.isShowing(Cart3ViewController::kLoadFailedText));

    driver.advance(3);
    server().replyJson("version_three/cart_detail", cartData(base::Json::array({cartLine("7001", "10002", "1")})));
    cart->viewWillAppear(false);
    ASSERT_TRUE(until([&] { return requestsTo("version_three/cart_detail") == asked + 3; }));
    ASSERT_TRUE(settled());
    ASSERT_EQ(cart->listArray.size(), 1u);
    // The id 7001 was not in the first cart, so finding it shows that the line comes from the new
    // shopper's reply.
    EXPECT_EQ(cart->listArray[0]->cart_item_id, "7001");
}

} // namespace
