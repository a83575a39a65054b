/*
 * Runs the product review page, the order item's review page and the quick review form against a
 * scripted shop server, and checks both what they show and what they send. The server's reply is
 * set before the page or button that asks for it, because opening a page or sending a form starts
 * the request. The tests then wait with settled() before they read rows, toasts or recorded
 * requests. Replies stay in force until replaced, so a later step on the same page sets a new one
 * first. After a toast is checked the clock is moved on, so that an old message cannot stand for
 * the next.
 */
#include "tests/reviews/ReviewTestSupport.h"

#include "app/cart/MyOrderController.h"
#include "app/api/records/KVROrder.h"
#include "app/cart/NewOrderCell.h"
#include "app/kit/DateHelp.h"
#include "app/reviews/CommentCell.h"
#include "app/reviews/CommentDetailCell.h"
#include "app/reviews/CommentHeadView.h"
#include "app/reviews/KVRAddCommentController.h"
#include "app/reviews/KVRDTopView.h"
#include "app/reviews/KVRNoneStyleView.h"
#include "app/reviews/KVRProCommentViewController.h"
#include "app/reviews/KVRProductCommentViewController.h"
#include "app/reviews/StartLevelView.h"
#include "platform/base/DateFormatter.h"
#include "platform/ui/CollectionView.h"

namespace {

using reviewtest::ReviewScreenTest;

// Builds one entry of a comment_list. The rate is taken as JSON, so a test can later replace or
// erase it. Photos left at null add no image_urls key at all, while an empty array adds the key
// with nothing in it; RowsGrowWithTheirPhotos relies on the two being different.
base::Json review(const std::string& name, base::Json rate, base::Json photos = nullptr) {
    base::Json entry = {{"user_name", name},
                        {"user_headImage", "http://127.0.0.1:1/head.png"},
                        {"rate", rate},
                        {"comment_content", name + "的评价"},
                        {"comment_createtime", "1765500000000"},
                        {"product_image", "http://127.0.0.1:1/p.png"}};
    if (!photos.is_null()) entry["image_urls"] = photos;
    return entry;
}

// Gives distinct photo addresses, numbered from 0: urls(3) ends in 0.png, 1.png and 2.png.
base::Json urls(int count) {
    base::Json list = base::Json::array();
    for (int i = 0; i < count; ++i) list.push_back("http://127.0.0.1:1/" + std::to_string(i) + ".png");
    return list;
}

// --- A product's reviews.

class ProductReviewsTest : public ReviewScreenTest {
protected:
    // The id must be set before the push, since the page's first request carries it. The reply for
    // comment/list has to be in place before this call, because it returns only after that request
    // has run.
    std::shared_ptr<KVRProCommentViewController> open(const std::string& productId) {
        auto page = std::make_shared<KVRProCommentViewController>();
        page->setProId(productId);
        push(page);
        EXPECT_TRUE(settled());
        return page;
    }
    std::shared_ptr<CommentCell> row(KVRProCommentViewController& page, int index) {
        return shownCell<CommentCell>(*page.commentList, index);
    }
};

// The loop gives rates 1 to 5 in turn (i % 5 + 1), and then five of the twelve entries are
// spoiled, each in its own way. The page must still show one row for each, in the order of the
// reply, so the row numbers below match the indexes changed here.
TEST_F(ProductReviewsTest, TitleRatingAndOneRowPerReview) {
    base::Json list = base::Json::array();
    for (int i = 0; i < 12; ++i) list.push_back(review("用户" + std::to_string(i), i % 5 + 1));
    list[1]["rate"] = 7;
    list[2]["rate"] = -2;
    list[3].erase("rate");
    list[4].erase("comment_createtime");
    list[5]["comment_createtime"] = nullptr;
    // The list now has 13 entries, of which 12 are objects; the row count below must be 12.
    list.push_back("not a review");
    server().replyJson("comment/list", {{"product_name", "钛架眼镜"}, {"comment_count", 12}, {"rate", "4.6"}, {"comment_list", list}});
    auto page = open("1024");
    EXPECT_EQ(server().lastRequest("comment/list")->field("product_id"), "1024");
    EXPECT_EQ(page->topView->tittleLable->text(), "钛架眼镜(12)");
    // The average comes as the text "4.6" and is cut to a whole number, not rounded: both the
    // label and the stars show 4.
    EXPECT_EQ(page->headView->starLable->text(), "4分");
    EXPECT_EQ(page->headView->starLevel->getStartLevelCount(), 4);
    ASSERT_EQ(page->commentList->numberOfRows(0), 12) << "entries that are no reviews are skipped";
    const double W = ui::Screen::main().size().width;
    // The row height follows the screen width in the ratio 430 to 640, so a width of 320 gives
    // 215.
    EXPECT_DOUBLE_EQ(page->commentList->rectForRow({0, 0}).height(), W * 430 / 640);
    auto first = row(*page, 0);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->userName->text(), "用户0");
    EXPECT_EQ(first->commentContent->text(), "用户评论: 用户0的评价");
    ASSERT_TRUE(first->commentContent->attributedText());
    // Only the label in front of the review is coloured. Its four characters and the colon are
    // indexes 0 to 4; index 5 is the space after them, where the colour must have ended.
    EXPECT_EQ(first->commentContent->attributedText()->attributesAt(0).foregroundColor,
              ui::Color::fromRGB255(253, 98, 98));
    EXPECT_NE(first->commentContent->attributedText()->attributesAt(5).foregroundColor,
              ui::Color::fromRGB255(253, 98, 98));
    // The entry holds milliseconds as text, 1765500000000; the expected date is formatted from the
    // same moment in seconds, 1765500000.
    EXPECT_EQ(first->commentTime->text(), base::formatDate(1765500000, "yyyy-MM-dd"));
    // "%ld分" shows the rating itself; a rating outside 0 to 5 shows five stars, a missing one none.
    struct Rate {
        int row;
        long long stars;
        const char* text;
    };
    // Row 0 keeps its rate from the loop, 0 % 5 + 1 = 1, as the ordinary case beside the three
    // altered ones. The text and the stars part ways for 7 and -2: the text keeps the number, the
    // stars go to five.
    for (const Rate& rate : {Rate{0, 1, "1分"}, Rate{1, 5, "7分"}, Rate{2, 5, "-2分"}, Rate{3, 0, "0分"}}) {
        SCOPED_TRACE(rate.row);
        auto cell = row(*page, rate.row);
        ASSERT_TRUE(cell);
        EXPECT_EQ(cell->rateView->getStartLevelCount(), rate.stars);
        EXPECT_EQ(cell->starLable->text(), rate.text);
    }
    // A review without its time (absent or null) shows no date rather than one of 1970.
    for (int without : {4, 5}) {
        auto cell = row(*page, without);
        ASSERT_TRUE(cell);
        EXPECT_EQ(cell->commentTime->text(), "") << without;
    }
    EXPECT_TRUE(page->commentList->visibleCells().size() < 12u) << "rows are made for what shows";
}

TEST_F(ProductReviewsTest, NoReviewsHideTheTableAndFailuresKeepThePage) {
    server().replyJson("comment/list", {{"product_name", "镜布"}, {"comment_count", 0}, {"rate", 0},
                                        {"comment_list", base::Json::array()}});
    auto page = open("7");
    EXPECT_TRUE(page->commentList->isHidden());
    EXPECT_EQ(page->topView->tittleLable->text(), "镜布(0)");

    // Before any reply the table shows the placeholder row.
    server().reply("comment/list", testing::ShopServer::raw("oops", "text/plain"));
    // A second page is needed here, since the first has already taken a reply and hidden its
    // table.
    auto fresh = open("8");
    EXPECT_TRUE(toastShown("网络异常，请检查网络后重试"));
    EXPECT_FALSE(fresh->commentList->isHidden());
    ASSERT_EQ(fresh->commentList->numberOfRows(0), 1);
    auto placeholder = row(*fresh, 0);
    ASSERT_TRUE(placeholder && placeholder->bgView);
    EXPECT_FALSE(placeholder->bgView->isHidden());
    driver.advance(3);

    // Both replies can be read but have the wrong shape: the first is no object, the second has a
    // comment_list that is no list. They give the loading message, not the network message that
    // the unreadable text above gave, and the placeholder row stays.
    for (const base::Json& data : {base::Json("x"), base::Json{{"comment_list", 5}}}) {
        server().replyJson("comment/list", data);
        fresh->getCommentData();
        ASSERT_TRUE(settled());
        EXPECT_TRUE(toastShown("加载失败，请稍后重试")) << data.dump();
        EXPECT_EQ(fresh->commentList->numberOfRows(0), 1);
        // Both rounds expect the same text, so a toast left over from the first could answer for
        // the second.
        driver.advance(3);
    }
}

// --- An order item's reviews with photos.

class ItemReviewsTest : public ReviewScreenTest {
protected:
    // Takes the whole order item, because the request needs its product_id and its order_no.
    // Either may be a number or text; the number 77 is sent as "77".
    std::shared_ptr<KVRProductCommentViewController> open(const base::Json& item) {
        auto page = std::make_shared<KVRProductCommentViewController>();
        page->setProId(item);
        push(page);
        EXPECT_TRUE(settled());
        return page;
    }
    std::shared_ptr<CommentDetailCell> row(KVRProductCommentViewController& page, int index) {
        return shownCell<CommentDetailCell>(*page.commentList, index);
    }
};

// The row height depends on how many lines of photos the grid needs: none, one for up to three
// photos, or two for the four and eight tried here. The trailing 42 is no review and gets no row.
TEST_F(ItemReviewsTest, RowsGrowWithTheirPhotos) {
    server().replyJson("comment/order_comment_list",
                       {{"comment_list", base::Json::array({review("甲", 4), review("乙", 9, urls(3)),
                                                            review("丙", 3, urls(4)), review("丁", 2, urls(8)),
                                                            review("戊", 1, base::Json::array()), 42})}});
    auto page = open({{"product_id", "1003"}, {"order_no", 77}, {"product_name", "x"}});
    auto request = server().lastRequest("comment/order_comment_list");
    EXPECT_EQ(request->field("product_id"), "1003");
    EXPECT_EQ(request->field("order_no"), "77");
    EXPECT_EQ(page->topView->tittleLable->text(), "查看评价");
    ASSERT_EQ(page->commentList->numberOfRows(0), 5);
    // The side of one photo: three share the width after 50 points of margins and gaps, so a width
    // of 320 gives 90.
    const double P = (ui::Screen::main().size().width - 50) / 3;
    struct Row {
        double height;
        int photos;
        bool gridShown;
        long long stars;
    };
    // With P = 90 the heights are 147, 267, 367, 367 and 147. The first and last rows are equally
    // high, but the last has an empty photo list, so its grid is shown with no items, while the
    // first has no list and hides it. The rate 9 of the second row becomes five stars.
    const Row expected[] = {{147, 0, false, 4}, {147 + 30 + P, 3, true, 5}, {147 + 40 + 2 * P, 4, true, 3},
                            {147 + 40 + 2 * P, 8, true, 2}, {147, 0, true, 1}};
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        EXPECT_DOUBLE_EQ(page->commentList->rectForRow({0, i}).height(), expected[i].height);
        auto cell = row(*page, i);
        ASSERT_TRUE(cell);
        EXPECT_EQ(cell->orderImages->numberOfItems(0), expected[i].photos);
        EXPECT_EQ(!cell->orderImages->isHidden(), expected[i].gridShown);
        EXPECT_DOUBLE_EQ(cell->bgView->frame().height(), expected[i].height - 10);
        EXPECT_EQ(cell->rateView->getStartLevelCount(), expected[i].stars);
        EXPECT_FALSE(cell->rateView->isEnabledForInput());
    }
    auto three = row(*page, 1);
    EXPECT_EQ(three->commentTime->text(), DateHelp::getFormateDateToSecond(base::Json("1765500000000")));
    // The label called productname holds the review's text in this row, not the product's name.
    EXPECT_EQ(three->productname->text(), "乙的评价");
    // Four photos stand two to a column: photos 1 and 2 in the first column.
    auto four = row(*page, 2);
    auto first = four->orderImages->layoutAttributesForItem(ui::IndexPath::forItem(0, 0));
    auto second = four->orderImages->layoutAttributesForItem(ui::IndexPath::forItem(1, 0));
    auto third = four->orderImages->layoutAttributesForItem(ui::IndexPath::forItem(2, 0));
    ASSERT_TRUE(first && second && third);
    EXPECT_DOUBLE_EQ(first->frame.x(), second->frame.x());
    EXPECT_GT(third->frame.x(), first->frame.x());
}

// A reply that fails or has the wrong shape leaves the row already loaded in place. A proper list
// without a single usable entry is different: it counts as an answer, replaces the old row and
// brings up the placeholder.
TEST_F(ItemReviewsTest, MalformedRepliesKeepTheRowsOrShowThePlaceholder) {
    server().replyJson("comment/order_comment_list", {{"comment_list", base::Json::array({review("甲", 4)})}});
    auto page = open({{"product_id", 1}, {"order_no", "KV1"}});
    ASSERT_EQ(page->commentList->numberOfRows(0), 1);
    EXPECT_TRUE(row(*page, 0)->noneStyleView->isHidden());
    struct Case {
        testing::ShopServer::Reply reply;
        const char* message;
    };
    // The first three replies can be read and give the loading message; the last is broken JSON
    // and gives the network message. The third brings its own text "x", which is not what the
    // toast shows.
    const Case cases[] = {{testing::ShopServer::envelope({{"comment_list", "x"}}), "加载失败，请稍后重试"},
                          {testing::ShopServer::envelope(base::Json::array()), "加载失败，请稍后重试"},
                          {testing::ShopServer::envelope(nullptr, 2, "x"), "加载失败，请稍后重试"},
                          {testing::ShopServer::raw("{", "application/json"), "网络异常，请检查网络后重试"}};
    for (const auto& c : cases) {
        server().reply("comment/order_comment_list", c.reply);
        page->loadComments();
        ASSERT_TRUE(settled());
        EXPECT_TRUE(toastShown(c.message)) << c.message;
        EXPECT_EQ(page->commentArr.size(), 1u);
        driver.advance(3);
    }
    server().replyJson("comment/order_comment_list", {{"comment_list", base::Json::array({1, "x"})}});
    page->loadComments();
    ASSERT_TRUE(settled());
    ASSERT_EQ(page->commentList->numberOfRows(0), 1);
    auto empty = row(*page, 0);
    EXPECT_FALSE(empty->noneStyleView->isHidden());
    // The placeholder row fills the whole table instead of taking the height of a review.
    EXPECT_DOUBLE_EQ(page->commentList->rectForRow({0, 0}).height(), page->commentList->frame().height());
}

// --- The quick review of the order list.

base::Json completedOrder() {
    // Two items with different ids, so that a post made from the wrong one would show: the quick
    // review must send 1024 and 5511, not 2048 and 5512.
    return {{"order_id", 31},
            {"order_no", "KV31"},
            {"total_price", "99.00"},
            {"total_count", 1},
            {"status", 30},
            {"create_time", "1700000000000"},
            {"items", base::Json::array({{{"product_id", 1024}, {"order_item_id", 5511}, {"product_name", "镜架"},
                                          {"thumbnail", "http://127.0.0.1:1/p.png"}, {"comment_status", 0}},
                                         {{"product_id", 2048}, {"order_item_id", 5512}, {"product_name", "镜布"}}})}};
}

class QuickReviewTest : public ReviewScreenTest {
protected:
    // Loads the order list with one order and calls the card's review action directly, without a
    // touch. Returns the form that the list then opened, or null if the card or the form is not
    // there, so callers assert on the result.
    std::shared_ptr<KVRAddCommentController> openFromOrderList() {
        server().replyJson("order/list", base::Json::array({completedOrder()}));
        list = instantiate<MyOrderController>("MyOrder", "MyOrderController");
        EXPECT_TRUE(list);
        push(list);
        EXPECT_TRUE(settled());
        auto card = std::dynamic_pointer_cast<NewOrderCell>(list->tableView()->cellForRow(ui::IndexPath::forRow(0, 0)));
        EXPECT_TRUE(card);
        // EXPECT_TRUE notes the failure but goes on, and ASSERT_TRUE cannot be used in a function
        // that returns a value, so this line keeps a null card from being used below.
        if (!card) return nullptr;
        list->NewOrderCellCorrectAction(*card);
        driver.runUntilIdle();
        return top<KVRAddCommentController>();
    }
    std::shared_ptr<MyOrderController> list;
};

TEST_F(QuickReviewTest, AReviewFromTheOrderListOpensTheProductsReviews) {
    auto quick = openFromOrderList();
    ASSERT_TRUE(quick);
    EXPECT_EQ(quick->topView->tittleLable->text(), "评价");
    EXPECT_EQ(quick->textView->text(), "说说你和这件小礼物的故事吧（限100字评论）") << "the placeholder stands in the text";
    EXPECT_EQ(quick->rateView->getStartLevelCount(), 0);
    ASSERT_TRUE(driver.typeText(quick->textView, "镜框很好看"));
    // Stars are counted from 0, so star(3) is the fourth and the post carries "4".
    quick->rateView->startClick(*quick->rateView->star(3));
    // Both replies are set before the form is sent, because a successful post leads straight on to
    // the product's reviews and their own request.
    server().replyJson("comment/comment_add", base::Json::object());
    server().replyJson("comment/list", {{"product_name", "镜架"}, {"comment_count", 1}, {"rate", 4},
                                        {"comment_list", base::Json::array({review("我", 4)})}});
    quick->donePress();
    quick->donePress(); // a second tap before the answer
    ASSERT_TRUE(settled());
    const auto posts = server().requestsTo("comment/comment_add");
    ASSERT_EQ(posts.size(), 1u) << "one post per review";
    EXPECT_EQ(posts[0].field("product_id"), "1024") << "the first item only";
    EXPECT_EQ(posts[0].field("order_item_id"), "5511");
    EXPECT_EQ(posts[0].field("comment_content"), "镜框很好看");
    EXPECT_EQ(posts[0].field("comment_star"), "4");
    auto reviews = top<KVRProCommentViewController>();
    ASSERT_TRUE(reviews) << "the order list opens the product's reviews";
    EXPECT_EQ(reviews->proId(), "1024");
    EXPECT_EQ(server().lastRequest("comment/list")->field("product_id"), "1024");
    // The root, the order list and the reviews page make three; a quick review left on the stack
    // would make four.
    EXPECT_EQ(app->navigation->viewControllers().size(), 3u) << "the quick review is gone";
}

TEST_F(QuickReviewTest, ChecksAndFailuresKeepTheForm) {
    auto quick = openFromOrderList();
    ASSERT_TRUE(quick);
    quick->donePress();
    EXPECT_TRUE(toastShown("说说你和这件小礼物的故事吧（限100字评论）")) << "the text check comes first";
    driver.advance(2);
    ASSERT_TRUE(driver.typeText(quick->textView, "好"));
    // Now there is text but still no star, so the second check is the one that answers.
    quick->donePress();
    EXPECT_TRUE(toastShown("好歹给评点分儿呗～ ^V^ "));
    driver.advance(2);
    EXPECT_TRUE(server().requestsTo("comment/comment_add").empty());

    // Ending the edit with nothing typed puts the placeholder back.
    quick->textView->setText("");
    quick->view()->endEditing(true);
    driver.runUntilIdle();
    EXPECT_EQ(quick->textView->text(), quick->placeHolder);
    ASSERT_TRUE(driver.typeText(quick->textView, quick->placeHolder));
    // One star satisfies the rating check, so only the text can hold back the post. The last check
    // of this test finds the star still set after both failed posts.
    quick->rateView->startClick(*quick->rateView->star(0));
    quick->donePress();
    EXPECT_TRUE(server().requestsTo("comment/comment_add").empty()) << "typing the placeholder counts as no text";
    driver.advance(2);

    quick->textView->setText("很好");
    // The server refuses with its own message, but the toast shows the general loading text. The
    // form keeps what was written, so it can be sent again.
    server().replyJson("comment/comment_add", nullptr, 1001, "已评价");
    quick->donePress();
    ASSERT_TRUE(settled());
    EXPECT_TRUE(toastShown("加载失败，请稍后重试"));
    EXPECT_EQ(top<KVRAddCommentController>(), quick);
    EXPECT_EQ(quick->textView->text(), "很好");
    driver.advance(3);
    server().reply("comment/comment_add", testing::ShopServer::raw("", "text/plain", 500));
    quick->donePress();
    ASSERT_TRUE(settled());
    EXPECT_TRUE(toastShown("网络异常，请检查网络后重试"));
    EXPECT_EQ(quick->rateView->getStartLevelCount(), 1);
}

// An order without items has nothing to review: the form says the load failed and posts nothing, rather than a
// review of product 0.
TEST_F(QuickReviewTest, AnOrderWithoutItemsPostsNothing) {
    // Items are tried as an empty list and as something that is no list. Text and stars are filled
    // in first, so both form checks pass and only the missing item can stop the post.
    for (const base::Json& items : {base::Json::array(), base::Json("x")}) {
        SCOPED_TRACE(items.dump());
        base::Json bare = completedOrder();
        bare["items"] = items;
        auto quick = std::make_shared<KVRAddCommentController>();
        // The order is handed to the form directly, without passing through the order list.
        quick->setOrder(KVROrder::orderWithDict(bare));
        push(quick);
        ASSERT_TRUE(driver.typeText(quick->textView, "很好"));
        quick->rateView->startClick(*quick->rateView->star(4));
        quick->donePress();
        ASSERT_TRUE(settled());
        EXPECT_TRUE(toastShown("加载失败，请稍后重试"));
        EXPECT_TRUE(server().requestsTo("comment/comment_add").empty());
        EXPECT_EQ(top<KVRAddCommentController>(), quick) << "the form stays";
        // Takes this round's form off the stack, so the next round starts from the same screen.
        app->navigation->popViewController(false);
        driver.advance(3);
    }
}

} // namespace
