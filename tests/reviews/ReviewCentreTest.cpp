/*
 * Opens the review centre against a scripted shop server and checks what it shows and what it
 * sends. A list reply is set first, opening the centre loads it, and the items are split between a
 * left page of items to review and a right page of reviewed ones. From the rows the tests go on to
 * the review form, the list of reviews and the WeChat share, whose outcome is reported to the
 * server. Because the centre loads when it opens and again when it reappears, a reply has to be in
 * place before either happens.
 */
#include "tests/reviews/ReviewTestSupport.h"

#include "app/account/KVRShareMaster.h"
#include "app/account/KVRWeChatConfig.h"
#include "app/account/ShareView.h"
#include "app/kit/KVRBuildSettings.h"
#include "app/reviews/HadCommentCell.h"
#include "app/reviews/KVRCommentAddViewController.h"
#include "app/reviews/KVRDTopView.h"
#include "app/reviews/KVRImageStripView.h"
#include "app/reviews/KVRNoneStyleView.h"
#include "app/reviews/KVRProductCommentViewController.h"
#include "app/reviews/KVRWaitCommentScrollView.h"
#include "app/reviews/KVRWaitCommentTopBar.h"
#include "app/reviews/KVRWaitCommentViewController.h"
#include "app/reviews/WaitCommentLeftCell.h"
#include "platform/sdk/wechat/Api.h"
#include "platform/sdk/wechat/Partner.h"
#include "platform/sdk/wechat/Request.h"
#include "platform/ui/Image.h"

namespace {

using reviewtest::ReviewScreenTest;

// Builds an item whose values all follow from the id: 12 gives order "KV12", product 1012, item
// 9012 and the name "镜架12", so a mixed-up row shows at once. The flag takes any JSON value, since
// the server may send it as a number or as text.
base::Json orderItem(int id, base::Json commented = 0) {
    base::Json item = {{"order_no", "KV" + std::to_string(id)},
                       {"product_id", 1000 + id},
                       {"order_item_id", 9000 + id},
                       {"product_name", "镜架" + std::to_string(id)},
                       {"products", base::Json::array({"http://127.0.0.1:1/a.png", "http://127.0.0.1:1/b.png"})}};
    // Null leaves the key out altogether, which is a different case from an item marked 0.
    if (!commented.is_null()) item["is_commented"] = commented;
    return item;
}

class ReviewCentreTest : public ReviewScreenTest {
protected:
    // The list reply must be set before this is called, as pushing the centre starts the loading
    // and settled() waits for it to finish.
    std::shared_ptr<KVRWaitCommentViewController> openCentre() {
        auto centre = instantiate<KVRWaitCommentViewController>("Mine", "KVRWaitCommentViewController");
        EXPECT_TRUE(centre);
        push(centre);
        EXPECT_TRUE(settled());
        return centre;
    }
    void replyItems(const base::Json& items) { server().replyJson("order/uncommented_list", {{"order_item_list", items}}); }
    // Asks the table for the cell that shows the row at this moment. Fetch it again after a scroll
    // or reload rather than keeping an old one.
    std::shared_ptr<WaitCommentLeftCell> leftCell(KVRWaitCommentViewController& centre, int row) {
        return shownCell<WaitCommentLeftCell>(*centre.scrollView->leftView, row);
    }
    std::shared_ptr<HadCommentCell> rightCell(KVRWaitCommentViewController& centre, int row) {
        return shownCell<HadCommentCell>(*centre.scrollView->rightView, row);
    }
};

TEST_F(ReviewCentreTest, ItemsSplitIntoThePagesWithTheirCountsAndShareButtons) {
    auto shared = orderItem(5);
    // The value 0 is chosen on purpose, to tell a check for the key from a check for a true value.
    shared["is_shared"] = 0;
    // Items 2 and 6 go right, for the text "1" and the number 1 both mean reviewed. Items 1, 3, 4
    // and 5 go left, so a flag of 2 and a missing flag count as not reviewed. The 7, the "x" and
    // the null are no objects and are dropped, which gives the counts 4 and 2.
    replyItems(base::Json::array({orderItem(1), orderItem(2, "1"), orderItem(3, 2), orderItem(4, nullptr), shared, 7,
                                  "x", nullptr, orderItem(6, 1)}));
    auto centre = openCentre();
    EXPECT_EQ(centre->topView->tittleLable->text(), "评论中心");
    EXPECT_TRUE(centre->topView->historyBtn->isHidden());
    EXPECT_TRUE(app->navigation->isNavigationBarHidden());
    EXPECT_EQ(centre->commentBar->leftBtn->title().value_or(""), "商品评价(4)");
    EXPECT_EQ(centre->commentBar->rightBtn->title().value_or(""), "晒单完成(2)");
    auto& left = *centre->scrollView->leftView;
    auto& right = *centre->scrollView->rightView;
    ASSERT_EQ(left.numberOfRows(0), 4);
    ASSERT_EQ(right.numberOfRows(0), 2);
    EXPECT_DOUBLE_EQ(left.rectForRow({0, 0}).height(), 196);
    EXPECT_DOUBLE_EQ(right.rectForRow({0, 0}).height(), 146);
    // The left page keeps the order of the reply, with the reviewed item 2 and the dropped entries
    // simply gone.
    const char* names[] = {"镜架1", "镜架3", "镜架4", "镜架5"};
    for (int row = 0; row < 4; ++row) {
        SCOPED_TRACE(row);
        auto cell = leftCell(*centre, row);
        ASSERT_TRUE(cell);
        EXPECT_EQ(cell->productname->text(), names[row]);
        EXPECT_EQ(cell->orderImages->numberOfItems(0), 2);
        EXPECT_TRUE(cell->noneStyleView->isHidden());
        // "is_shared" hides the share button by its presence, even with the value 0.
        EXPECT_EQ(cell->shareBtn->isHidden(), row == 3);
    }
    EXPECT_EQ(rightCell(*centre, 0)->productname->text(), "镜架2");
    EXPECT_EQ(rightCell(*centre, 1)->serviceBtn->title().value_or(""), "查看评论");
}

TEST_F(ReviewCentreTest, EmptyAndMalformedRepliesShowTheEmptyRowsOrKeepTheLists) {
    // A reply with no list, with a null list and with an empty one all mean "no items" and are not
    // failures.
    for (const base::Json& data : {base::Json::object(), base::Json{{"order_item_list", nullptr}},
                                   base::Json{{"order_item_list", base::Json::array()}}}) {
        SCOPED_TRACE(data.dump());
        server().replyJson("order/uncommented_list", data);
        auto centre = openCentre();
        EXPECT_EQ(centre->commentBar->leftBtn->title().value_or(""), "商品评价(0)");
        EXPECT_EQ(centre->commentBar->rightBtn->title().value_or(""), "晒单完成(0)");
        auto& left = *centre->scrollView->leftView;
        // An empty list still has one row, the one saying there is no data, so a row count of 1
        // does not prove there is an item.
        ASSERT_EQ(left.numberOfRows(0), 1);
        EXPECT_DOUBLE_EQ(left.rectForRow({0, 0}).height(), left.frame().height()) << "the empty row fills the page";
        auto empty = leftCell(*centre, 0);
        ASSERT_TRUE(empty);
        EXPECT_FALSE(empty->noneStyleView->isHidden());
        EXPECT_EQ(empty->noneStyleView->textLabel->text(), "暂无数据");
        ASSERT_EQ(centre->scrollView->rightView->numberOfRows(0), 1);
        EXPECT_FALSE(rightCell(*centre, 0)->noneStyleView->isHidden());
        app->navigation->popToRootViewController(false);
        driver.runUntilIdle();
    }

    // One item on each page, so that a failed load which emptied or replaced either list would
    // show in the checks below.
    replyItems(base::Json::array({orderItem(1), orderItem(2, 1)}));
    auto centre = openCentre();
    struct Failure {
        testing::ShopServer::Reply reply;
        const char* message;
    };
    // The first three replies can be read but not used: a list of the wrong type, data of the
    // wrong type and a refusal, whose own message is not the one shown. The last is not JSON at
    // all and gives the network message.
    const Failure failures[] = {
        {testing::ShopServer::envelope({{"order_item_list", "x"}}), "加载失败，请稍后重试"},
        {testing::ShopServer::envelope("oops"), "加载失败，请稍后重试"},
        {testing::ShopServer::envelope(nullptr, 1001, "服务繁忙"), "加载失败，请稍后重试"},
        {testing::ShopServer::raw("<html>", "text/html"), "网络异常，请检查网络后重试"},
    };
    for (const auto& failure : failures) {
        SCOPED_TRACE(failure.message);
        server().reply("order/uncommented_list", failure.reply);
        centre->loadLists();
        ASSERT_TRUE(settled());
        EXPECT_TRUE(toastShown(failure.message));
        // The items themselves are counted, because the table would also report one row if the
        // list had been emptied.
        EXPECT_EQ(centre->scrollView->leftView->dataArr.size(), 1u) << "the lists stay";
        EXPECT_EQ(centre->commentBar->rightBtn->title().value_or(""), "晒单完成(1)");
        // Three of the failures share a message, so the toast must be gone before the next pass or
        // it would be taken for the new one.
        driver.advance(3);
    }
}

TEST_F(ReviewCentreTest, RowButtonsOpenTheItemTheRowShowsNow) {
    base::Json items = base::Json::array();
    // At 196 a row, 15 rows are 2940 high, far more than one screen, so the twelfth row appears
    // only after scrolling. A button still tied to a row shown earlier would open the wrong item.
    for (int id = 1; id <= 15; ++id) items.push_back(orderItem(id));
    items.push_back(orderItem(40, 1));
    replyItems(items);
    auto centre = openCentre();
    auto& left = *centre->scrollView->leftView;
    // Rows count from 0, so row 11 is the item with id 12.
    left.scrollToRow(ui::IndexPath::forRow(11, 0), ui::TableViewScrollPosition::Top, false);
    driver.runUntilIdle();
    auto twelfth = leftCell(*centre, 11);
    ASSERT_TRUE(twelfth);
    EXPECT_EQ(twelfth->productname->text(), "镜架12");
    ASSERT_TRUE(driver.tap(twelfth->serviceBtn));
    driver.runUntilIdle();
    auto form = top<KVRCommentAddViewController>();
    ASSERT_TRUE(form);
    // The form gets the whole item unchanged, not just its ids.
    EXPECT_EQ(form->commentDict, orderItem(12));
    app->navigation->popViewController(false);
    ASSERT_TRUE(settled());

    server().replyJson("comment/order_comment_list", {{"comment_list", base::Json::array()}});
    // The right page has to be brought into view before a button on it can be tapped.
    centre->rightTabPress();
    driver.runUntilIdle();
    auto reviewed = rightCell(*centre, 0);
    ASSERT_TRUE(reviewed);
    ASSERT_TRUE(driver.tap(reviewed->serviceBtn));
    ASSERT_TRUE(settled());
    auto reviews = top<KVRProductCommentViewController>();
    ASSERT_TRUE(reviews);
    // Despite its name, this member holds the whole item. The request then takes its two fields
    // from it: id 40 gives product 1040 and order "KV40".
    EXPECT_EQ(reviews->proId, orderItem(40, 1));
    auto request = server().lastRequest("comment/order_comment_list");
    ASSERT_TRUE(request);
    EXPECT_EQ(request->field("product_id"), "1040");
    EXPECT_EQ(request->field("order_no"), "KV40");
}

TEST_F(ReviewCentreTest, TabsJumpToTheirPagesAndAPageAtRestMarksItsTab) {
    replyItems(base::Json::array({orderItem(1), orderItem(2, 1)}));
    auto centre = openCentre();
    auto& pages = *centre->scrollView;
    const double W = ui::Screen::main().size().width;
    // Two pages side by side, so the offset is 0 for the left one and W for the right one.
    EXPECT_DOUBLE_EQ(pages.contentSize().width, 2 * W);
    EXPECT_TRUE(pages.isPagingEnabled());
    EXPECT_DOUBLE_EQ(pages.frame().y(), 20 + 44 + 40);
    ASSERT_TRUE(driver.tap(centre->commentBar->rightBtn));
    EXPECT_DOUBLE_EQ(pages.contentOffset().x, W);
    EXPECT_FALSE(centre->commentBar->isLeftSelected());
    ASSERT_TRUE(driver.tap(centre->commentBar->leftBtn));
    EXPECT_DOUBLE_EQ(pages.contentOffset().x, 0);
    EXPECT_TRUE(centre->commentBar->isLeftSelected());

    // A page that comes to rest half-way changes nothing; a swipe to the second page marks its tab.
    pages.setContentOffset({W / 2, 0});
    // False says that the page does not glide on after the finger lifts, so it rests where it is,
    // at half a width. That is not a whole page, and the marked tab must stay.
    centre->scrollViewDidEndDragging(pages, false);
    EXPECT_TRUE(centre->commentBar->isLeftSelected());
    // Back to the first page, so that the swipe starts from a page at rest.
    pages.setContentOffset({0, 0});
    // The swipe covers 0.6 of the width, more than half, so paging settles on the second page. It
    // starts on the table inside the page, which must let a sideways drag through to the pages.
    ASSERT_TRUE(driver.swipe(centre->scrollView->leftView, {-W * 0.6, 0}));
    pages.finishScrolling();
    driver.runUntilIdle();
    EXPECT_DOUBLE_EQ(pages.contentOffset().x, W);
    EXPECT_FALSE(centre->commentBar->isLeftSelected());
}

// Calls shareResult directly in place of WeChat's answer, to check when a report is sent, what it
// carries and what a refused one shows.
TEST_F(ReviewCentreTest, ASharedItemIsReportedOnceWithItsOrderNumber) {
    auto withoutNumber = orderItem(2);
    // The key is removed, not emptied, to see that the report then leaves the field out as well.
    withoutNumber.erase("order_no");
    replyItems(base::Json::array({orderItem(1), withoutNumber}));
    auto centre = openCentre();
    server().replyJson("order/share_success", base::Json::object());
    ASSERT_TRUE(driver.tap(leftCell(*centre, 1)->shareBtn));
    ASSERT_TRUE(centre->shareMaster);
    // The item is remembered when the button is tapped, because the share's result arrives later
    // and carries no item.
    EXPECT_EQ(centre->shareproDict, withoutNumber);
    centre->shareResult(false);
    ASSERT_TRUE(settled());
    EXPECT_TRUE(server().requestsTo("order/share_success").empty()) << "a cancelled share reports nothing";
    centre->shareResult(true);
    // Called a second time before anything settles, while the first report is still under way, so
    // it must not send another.
    centre->shareResult(true);
    ASSERT_TRUE(settled());
    auto reports = server().requestsTo("order/share_success");
    ASSERT_EQ(reports.size(), 1u) << "one report while it runs";
    EXPECT_FALSE(reports[0].field("order_no")) << "an item without a number is reported without one";

    // With the first report finished, a new share is reported again, now with its order number.
    centre->leftToShare(orderItem(1));
    // Code 0 is a refusal, and its message is empty, so the general failure message is expected.
    server().replyJson("order/share_success", nullptr, 0, "");
    centre->shareResult(true);
    ASSERT_TRUE(settled());
    EXPECT_EQ(server().lastRequest("order/share_success")->field("order_no"), "KV1");
    EXPECT_TRUE(toastShown("加载失败，请稍后重试"));
}

// Taps both targets of the share sheet and compares the request that reaches WeChat, field by
// field, with what is expected for each.
TEST_F(ReviewCentreTest, TheSheetsTwoTargetsShareThePurchaseAsType99) {
    replyItems(base::Json::array({orderItem(1)}));
    auto centre = openCentre();
    server().replyJson("order/share_success", base::Json::object());
    const std::string title = "最低69块9起包邮送近视镜片！还能轻松拿海量手机流量！";
    const std::string description =
        "你与完美只差一副合适的眼镜，优惠等人，机遇不等人！下载KelvoraAPP，你配眼镜我贴流量！";
    // The expected thumbnail is made from the app's own picture. It must not be empty, or two
    // missing pictures would compare as equal.
    const auto picture = KVRShareMaster::thumbnailData(ui::Image::named("share_order.jpg"));
    ASSERT_TRUE(picture);
    ASSERT_FALSE(picture->empty()) << "the order picture is a resource of the app";
    struct Target {
        bool moments;
        sdk::wechat::Scene scene;
        std::string title;       // share type 99: Moments carry the description as their title
        std::string description; // and no description of their own
    };
    // For Moments the long description is the title and the description is empty; for a friend
    // both keep their own places.
    const Target targets[] = {{true, sdk::wechat::Scene::Timeline, description, ""},
                              {false, sdk::wechat::Scene::Session, title, description}};
    // The WeChat API keeps its state between tests, so it is reset and the app registered before
    // anything is sent. The reset at the end leaves no registration behind for the next test.
    sdk::wechat::Api::resetForTesting();
    sdk::wechat::Api::registerApp(KVRWeChatConfig::kAppId);
    auto& partner = sdk::wechat::Partner::shared();
    for (const auto& target : targets) {
        SCOPED_TRACE(target.moments ? "moments" : "friend");
        // The partner is shared and may hold earlier requests, so the test counts from here and
        // reads the last one.
        const auto before = partner.receivedRequests().size();
        ASSERT_TRUE(driver.tap(leftCell(*centre, 0)->shareBtn));
        driver.runUntilIdle();
        ASSERT_TRUE(centre->shareMaster);
        const auto view = centre->shareMaster->shareView();
        ASSERT_TRUE(driver.tap(target.moments ? view->circleBtn() : view->friendsBtn()));
        ASSERT_TRUE(settled());
        ASSERT_EQ(partner.receivedRequests().size(), before + 1);
        // The partner stores requests by their base type; the cast gives null, and the test stops,
        // if something other than a message was sent.
        const auto* share = dynamic_cast<const sdk::wechat::SendMessageToWXReq*>(partner.receivedRequests().back().get());
        ASSERT_TRUE(share);
        EXPECT_FALSE(share->bText);
        EXPECT_EQ(share->scene, target.scene);
        EXPECT_EQ(share->message.title, target.title);
        EXPECT_EQ(share->message.description, target.description);
        EXPECT_EQ(share->message.thumbData, *picture);
        // The message can carry several kinds of media; get_if gives null unless it is a web page.
        const auto* page = std::get_if<sdk::wechat::WebpageObject>(&share->message.mediaObject);
        ASSERT_TRUE(page);
        EXPECT_EQ(page->webpageUrl, KVRBuildSettings::staticWebHost());
        EXPECT_FALSE(page->webpageUrl.empty());
        EXPECT_TRUE(view->isHidden());
    }
    // The loop makes one share for each of the two targets, and no result is passed in by hand
    // here, so both reports come from the share itself.
    EXPECT_EQ(server().requestsTo("order/share_success").size(), 2u) << "each share handed to WeChat is reported";
    sdk::wechat::Api::resetForTesting();
}

// Covers the centre with another screen, changes the server's list meanwhile and returns, so that
// only a second load can show the change.
TEST_F(ReviewCentreTest, EveryAppearanceLoadsTheListsAgain) {
    replyItems(base::Json::array({orderItem(1)}));
    auto centre = openCentre();
    // The screen pushed next asks for this list, so its reply has to be ready first.
    server().replyJson("comment/order_comment_list", {{"comment_list", base::Json::array()}});
    centre->rightToComment(orderItem(9, 1));
    ASSERT_TRUE(settled());
    // The same item is now reviewed, which should move it from the left page to the right: counts
    // of 1 and 0 become 0 and 1.
    replyItems(base::Json::array({orderItem(1, 1)}));
    app->navigation->popViewController(false);
    ASSERT_TRUE(settled());
    // One request for the opening and one for the return; covering the centre sends none.
    EXPECT_EQ(server().requestsTo("order/uncommented_list").size(), 2u);
    EXPECT_EQ(centre->commentBar->leftBtn->title().value_or(""), "商品评价(0)");
    EXPECT_EQ(centre->commentBar->rightBtn->title().value_or(""), "晒单完成(1)");
}

} // namespace
