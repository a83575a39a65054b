/*
 * Drives the voucher screen against a loopback shop server, both as a plain list and as a chooser
 * for an order. A test sets the server's reply first and opens the screen through the shared tool
 * afterwards, because opening it already sends the list request. It then runs the driver until the
 * rows or messages appear, and checks what was asked as well as what is shown. Replies and the
 * signed-in user stay in force until they are set again, so tests with several steps change them
 * between steps.
 */
#include <memory>

#include "MineTestApp.h"
#include "app/account/KVRPromotionCodeCell.h"
#include "app/account/KVRPromotionInstructionViewController.h"
#include "app/account/MyPromotionCodeViewController.h"
#include "app/account/TTPromotionCodeTool.h"
#include "app/api/records/KVRPromotionCode.h"
#include "platform/ui/Button.h"
#include "platform/ui/CustomAlertView.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TextField.h"
#include "platform/ui/WebView.h"

namespace {

// The amount is passed as JSON, so a test can send it as text or as a number. The name and the end
// date are the same for each voucher.
base::Json voucher(const std::string& code, const base::Json& amount, int status) {
    return {{"promotion_code", code}, {"amount", amount},          {"status", status},
            {"promotion_name", "新人券"}, {"end_time", "2027-01-31"}};
}

class VoucherTest : public MineScreenTest {
protected:
    // Opens the list in select mode with the fixed price 199.00, which a test can look for in the
    // request. The block may be empty when the test never confirms a choice. The result is null if
    // another kind of screen is on top.
    std::shared_ptr<MyPromotionCodeViewController> openSelect(std::vector<std::string> ids,
                                                              std::function<void(std::shared_ptr<KVRPromotionCode>)> block) {
        TTPromotionCodeTool::sharedtool().goSelectPromotionCodeActionWithViewController(app->root, std::move(ids),
                                                                                        "199.00", std::move(block));
        driver.runUntilIdle();
        return std::dynamic_pointer_cast<MyPromotionCodeViewController>(app->navigation->topViewController());
    }
};

TEST_F(VoucherTest, InstructionsShowTheShippedPage) {
    // An empty list is enough here, since the instructions are reached from the list screen
    // whether or not it has rows.
    server().replyJson("promotion_code/listPromotion", base::Json::array());
    TTPromotionCodeTool::sharedtool().goMyPromotionCodeActionViewController(app->root);
    driver.runUntilIdle();
    ASSERT_TRUE(settled());
    ASSERT_TRUE(driver.tap("使用说明"));
    driver.runUntilIdle();
    auto page = std::dynamic_pointer_cast<KVRPromotionInstructionViewController>(app->navigation->topViewController());
    ASSERT_TRUE(page);
    EXPECT_EQ(page->title(), "使用说明");
    ASSERT_TRUE(page->webView);
    EXPECT_NE(page->webView->loadedHTML().find("代金券使用说明"), std::string::npos);
}

// The comma stands only between ids: one id has none and an empty list gives an empty text.
TEST_F(VoucherTest, MerchantIdsJoinWithOneComma) {
    EXPECT_EQ(MyPromotionCodeViewController::joinedMerchantIds({}), "");
    EXPECT_EQ(MyPromotionCodeViewController::joinedMerchantIds({"9"}), "9");
    EXPECT_EQ(MyPromotionCodeViewController::joinedMerchantIds({"9", "12"}), "9,12");
}

TEST_F(VoucherTest, AmountsReachTheCheckoutAsExactMoney) {
    auto fromText = KVRPromotionCode::codeWithDict(voucher("A", "10.05", 0));
    auto fromNumber = KVRPromotionCode::codeWithDict(voucher("B", 0.1, 0));
    auto bad = KVRPromotionCode::codeWithDict(voucher("C", "ten", 0));
    EXPECT_EQ(TTPromotionCodeTool::amountOf(*fromText), KVRMoney::fromFen(1005));
    EXPECT_EQ(TTPromotionCodeTool::amountOf(*fromNumber), KVRMoney::fromFen(10));
    EXPECT_EQ(TTPromotionCodeTool::amountOf(*bad), std::nullopt);
}

TEST_F(VoucherTest, PlainListAsksWithoutMerchantAndShowsStatusLooks) {
    server().replyJson("promotion_code/listPromotion",
                       base::Json::array({voucher("A", "10", 0), voucher("B", "20", 40), voucher("C", "5", 80)}));
    TTPromotionCodeTool::sharedtool().goMyPromotionCodeActionViewController(app->root);
    driver.runUntilIdle();
    auto screen = std::dynamic_pointer_cast<MyPromotionCodeViewController>(app->navigation->topViewController());
    ASSERT_TRUE(screen);
    // The rows arrive with the server's reply, so the test waits for all three before it reads the
    // request or any cell.
    ASSERT_TRUE(until([&] { return screen->promotionCodes.size() == 3; }));
    auto request = server().lastRequest("promotion_code/listPromotion");
    EXPECT_EQ(request->field("merchant_id"), "");
    EXPECT_EQ(request->field("version"), "3.1.0");
    // nullopt means that the field was not in the request at all. A plain list has no order, so it
    // names no price.
    EXPECT_EQ(request->field("order_price"), std::nullopt);
    // Plain mode: the confirm button is out of sight and the table reaches the bottom.
    EXPECT_FALSE(driver.isOnScreen(screen->confirmButton));
    EXPECT_DOUBLE_EQ(screen->tableView->frame().maxY(), screen->promotionCodeView->bounds().height());
    // Signed out: the redeem button ignores touches and the empty view asks for sign-in.
    EXPECT_EQ(screen->userState, 0);
    EXPECT_FALSE(screen->convertButton->isUserInteractionEnabled());
    // Rows count from 0, so row 1 is voucher B with status 40, and row 2 below is voucher C with
    // status 80.
    auto used = std::dynamic_pointer_cast<KVRPromotionCodeCell>(screen->tableView->cellForRow(ui::IndexPath::forRow(1, 0)));
    ASSERT_TRUE(used);
    EXPECT_EQ(used->backgroundImageName, "mine_promotion_code_used_bg");
    EXPECT_EQ(used->priceLabel->text(), "￥20");
    auto invalid =
        std::dynamic_pointer_cast<KVRPromotionCodeCell>(screen->tableView->cellForRow(ui::IndexPath::forRow(2, 0)));
    EXPECT_EQ(invalid->backgroundImageName, "mine_promotion_code_invalid_bg");
}

// Select mode asks a different endpoint from the plain list, and adds the joined merchant ids and
// the order price. Confirming hands the chosen record to the block and closes the screen.
TEST_F(VoucherTest, SelectModeSendsMerchantsAndPriceAndHandsOverTheChosenVoucher) {
    server().replyJson("promotion_code/listPromotion_merchant",
                       base::Json::array({voucher("A", "10.50", 20), voucher("B", "20", 40)}));
    std::shared_ptr<KVRPromotionCode> chosen;
    // Counting the calls shows that the block runs once, which the stored voucher alone could not
    // tell.
    int calls = 0;
    auto screen = openSelect({"9", "12"}, [&](std::shared_ptr<KVRPromotionCode> code) {
        ++calls;
        chosen = code;
    });
    ASSERT_TRUE(screen);
    ASSERT_TRUE(until([&] { return screen->promotionCodes.size() == 2; }));
    auto request = server().lastRequest("promotion_code/listPromotion_merchant");
    EXPECT_TRUE(driver.isOnScreen(screen->confirmButton));
    EXPECT_EQ(request->field("merchant_id"), "9,12");
    EXPECT_EQ(request->field("order_price"), "199.00");
    EXPECT_EQ(request->field("version"), "3.1.0");
    // A used voucher has the active look in select mode, and is chosen like any other.
    auto used = std::dynamic_pointer_cast<KVRPromotionCodeCell>(screen->tableView->cellForRow(ui::IndexPath::forRow(1, 0)));
    EXPECT_EQ(used->backgroundImageName, "mine_promotion_code_active_short_bg");
    ASSERT_TRUE(driver.tapRow(screen->tableView, ui::IndexPath::forRow(1, 0)));
    EXPECT_EQ(screen->selectedIndexPath, 1);
    driver.advance(1);
    // Another row moves the mark; the same row again keeps it.
    ASSERT_TRUE(driver.tapRow(screen->tableView, ui::IndexPath::forRow(0, 0)));
    driver.advance(1); // a second click, not a double click
    ASSERT_TRUE(driver.tapRow(screen->tableView, ui::IndexPath::forRow(0, 0)));
    EXPECT_EQ(screen->selectedIndexPath, 0);
    // The choice stands on row 0 by now, so the block must get voucher A, worth 10.50 or 1050 fen,
    // and not B, which was marked first. Afterwards the stack holds only the first screen.
    screen->confirmButtonClicked();
    driver.runUntilIdle();
    EXPECT_EQ(calls, 1);
    ASSERT_TRUE(chosen);
    EXPECT_EQ(TTPromotionCodeTool::amountOf(*chosen), KVRMoney::fromFen(1050));
    EXPECT_EQ(driver.navigationStack().size(), 1u);
}

// Four attempts on one screen, each building on the state the last one left: a blank code, a good
// one, a refused one, and one accepted without a list.
TEST_F(VoucherTest, RedeemSendsTheTrimmedCodeAndShowsTheVouchersItsReplyCarries) {
    signIn(42, "林晓", "13812345678");
    server().replyJson("promotion_code/listPromotion_merchant", base::Json::array({voucher("A", "10", 0)}));
    auto screen = openSelect({"9"}, {});
    ASSERT_TRUE(until([&] { return requestsTo("promotion_code/listPromotion_merchant") == 1; }));
    EXPECT_EQ(screen->userState, 1);

    // Spaces alone trim to nothing, so the screen asks for a code and sends no request.
    screen->promotionCodeTextField->setText("   ");
    screen->exchangePromotionCodeAction();
    driver.runUntilIdle();
    EXPECT_TRUE(driver.isShowing("请输入兑换码"));
    EXPECT_EQ(requestsTo("promotion_code/exchange"), 0u);
    driver.advance(2);

    ASSERT_TRUE(until([&] { return screen->promotionCodes.size() == 1; }));
    // A row is chosen first, because the check that redeeming clears the choice would otherwise
    // prove nothing.
    ASSERT_TRUE(driver.tapRow(screen->tableView, ui::IndexPath::forRow(0, 0)));
    ASSERT_EQ(screen->selectedIndexPath, 0);

    // The reply's list replaces the rows, what is no voucher in it skipped, and the choice is cleared.
    server().replyJson("promotion_code/exchange",
                       base::Json::array({voucher("A", "10", 0), "bad", voucher("D", "8", 0)}));
    // The spaces in front and the newline behind are there to be trimmed; the request must carry
    // KV-2027 alone.
    screen->promotionCodeTextField->setText("  KV-2027\n");
    screen->exchangePromotionCodeAction();
    screen->exchangePromotionCodeAction(); // ignored while the first one runs
    // Going from one row to two marks the moment the reply has been taken in. It holds three
    // entries, and the text among them is dropped, so D ends up at index 1.
    ASSERT_TRUE(until([&] { return screen->promotionCodes.size() == 2; }));
    EXPECT_EQ(screen->promotionCodes[1]->promotionCodeString, "D");
    EXPECT_FALSE(screen->selectedIndexPath);
    EXPECT_EQ(requestsTo("promotion_code/exchange"), 1u);
    // The list endpoint still has its one request from opening, so the new rows came from the
    // redeem reply and not from a reload.
    EXPECT_EQ(requestsTo("promotion_code/listPromotion_merchant"), 1u);
    auto request = server().lastRequest("promotion_code/exchange");
    EXPECT_EQ(request->field("promotion_code"), "KV-2027");
    // Redeeming sends -1 as the price, not the 199.00 the screen was opened with, while the
    // merchant id is the one given at opening.
    EXPECT_EQ(request->field("order_price"), "-1");
    EXPECT_EQ(request->field("merchant_id"), "9");
    ASSERT_TRUE(until([&] { return driver.isShowing("兑换码兑换成功!"); }));
    EXPECT_EQ(screen->promotionCodeTextField->text(), "");
    // Closes the message, so that the next one looked for belongs to the next attempt.
    ASSERT_TRUE(driver.tap("我知道了"));

    // A refused code keeps the list and the field.
    server().replyJson("promotion_code/exchange", nullptr, 1005, "无效");
    // Success cleared the field, a refusal must not, so the user can correct the code. The reply
    // differs from the accepted one further down by its error code and message, not by its data,
    // which is null in both.
    screen->promotionCodeTextField->setText("WRONG");
    screen->exchangePromotionCodeAction();
    ASSERT_TRUE(until([&] { return driver.isShowing("兑换码兑换失败!"); }));
    EXPECT_EQ(screen->promotionCodeTextField->text(), "WRONG");
    EXPECT_EQ(screen->promotionCodes.size(), 2u);
    ASSERT_TRUE(driver.tap("我知道了"));

    // Redeemed with a reply that carries no list: the success stands and the list shows what it carried, nothing.
    server().replyJson("promotion_code/exchange", nullptr);
    screen->promotionCodeTextField->setText("KV-2028");
    screen->exchangePromotionCodeAction();
    ASSERT_TRUE(until([&] { return driver.isShowing("兑换码兑换成功!"); }));
    EXPECT_TRUE(screen->promotionCodes.empty());
    // With no rows left, the empty view takes the place of the list.
    EXPECT_FALSE(screen->promotionCodeEmptyView->isHidden());
    EXPECT_EQ(requestsTo("promotion_code/listPromotion_merchant"), 1u);
}

TEST_F(VoucherTest, ATouchOutsideTheCodeFieldHidesTheKeyboard) {
    signIn(42, "林晓", "13812345678");
    server().replyJson("promotion_code/listPromotion_merchant", base::Json::array({voucher("A", "10", 0)}));
    auto screen = openSelect({"9"}, {});
    auto field = screen->promotionCodeTextField;
    ASSERT_TRUE(driver.tap(field));
    ASSERT_TRUE(field->isFirstResponder());

    // A point of the bar around the field that no control covers.
    auto bar = field->superview();
    ASSERT_TRUE(bar);
    // Tries points four apart, starting two in from the corner, and both loops stop at the first
    // hit. Nothing here depends on where the controls are laid out.
    std::optional<ui::Point> outside;
    for (double x = 2; x < bar->bounds().size.width && !outside; x += 4) {
        for (double y = 2; y < bar->bounds().size.height && !outside; y += 4) {
            // The point is converted out of the bar's own coordinates, and the same converted
            // point is then used for the lookup and for the tap. If the lookup gives the bar
            // itself, no child view covers the spot.
            const ui::Point point = bar->convertPointTo({x, y}, nullptr);
            if (driver.viewAt(point) == bar) outside = point;
        }
    }
    ASSERT_TRUE(outside) << "the bar is all controls";
    ASSERT_TRUE(driver.tapAt(*outside));
    EXPECT_FALSE(field->isFirstResponder());
}

// A reply whose data is no array counts as a failed load and leaves the rows alone. An array is
// accepted, and entries in it that are no vouchers are passed over.
TEST_F(VoucherTest, ListRepliesThatAreNoListKeepTheRowsAndOddEntriesAreSkipped) {
    server().replyJson("promotion_code/listPromotion", base::Json::array({voucher("A", "10", 0)}));
    TTPromotionCodeTool::sharedtool().goMyPromotionCodeActionViewController(app->root);
    driver.runUntilIdle();
    auto screen = std::dynamic_pointer_cast<MyPromotionCodeViewController>(app->navigation->topViewController());
    ASSERT_TRUE(screen);
    // The first load must be over, its progress display included, before the test starts loads of
    // its own.
    ASSERT_TRUE(until([&] { return screen->promotionCodes.size() == 1 && driver.progressHuds().empty(); }));
    const base::Json bad[] = {base::Json::object(), nullptr, "text", 12};
    for (const auto& data : bad) {
        server().replyJson("promotion_code/listPromotion", data);
        // Counted before the load, so the wait below sees the request of this round. The row count
        // cannot serve as a signal, because it is 1 before and after.
        const auto asked = requestsTo("promotion_code/listPromotion");
        screen->loadPromotions();
        ASSERT_TRUE(until([&] { return requestsTo("promotion_code/listPromotion") > asked; }));
        ASSERT_TRUE(settled());
        EXPECT_EQ(screen->promotionCodes.size(), 1u) << data.dump();
    }
    EXPECT_TRUE(driver.isShowing("加载失败，请稍后重试"));

    server().replyJson("promotion_code/listPromotion", base::Json::array({1, voucher("B", "20", 0), nullptr}));
    screen->loadPromotions();
    // There was one row before this load and there is one after it, so the wait also looks at the
    // code: A has to give way to B.
    ASSERT_TRUE(until([&] {
        return screen->promotionCodes.size() == 1 && screen->promotionCodes[0]->promotionCodeString == "B";
    }));
}

// The button's title depends on the user: one title when signed out, one when signed in with a
// mobile number, and another when signed in without one. The list is empty in each case, so the
// empty view with the button is visible.
TEST_F(VoucherTest, EmptyStateButtonFollowsTheUsersState) {
    server().replyJson("promotion_code/listPromotion", base::Json::array());
    struct Case {
        bool signedIn;
        std::string mobile;
        std::string title;
    };
    for (const auto& c : {Case{false, "", "请先登录"}, Case{true, "13812345678", "确定"}, Case{true, "", "绑定手机号"}}) {
        if (c.signedIn) {
            signIn(42, "林晓", c.mobile);
        } else {
            signOut();
        }
        TTPromotionCodeTool::sharedtool().goMyPromotionCodeActionViewController(app->root);
        driver.runUntilIdle();
        auto screen = std::dynamic_pointer_cast<MyPromotionCodeViewController>(app->navigation->topViewController());
        ASSERT_TRUE(screen);
        EXPECT_EQ(screen->emptyComfirmButton->title(), c.title);
        EXPECT_FALSE(screen->promotionCodeEmptyView->isHidden());
        // Leaves the list before the user changes, so the next case opens a screen of its own from
        // the first one.
        app->navigation->popToRootViewController(false);
        driver.runUntilIdle();
    }
}

} // namespace
