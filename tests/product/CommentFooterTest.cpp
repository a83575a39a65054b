/*
 * Checks the product page's comment footer: the title with its count, the tags, the first comment
 * with masked user name, star row and text, and the band at the bottom. The fixture creates and
 * shows a new footer for each of its tests, which feed JSON through Comment() and read texts and
 * frames back from the subviews. Several tests call Comment() more than once on one footer, so
 * they also check that a later call replaces what an earlier one left. Name masking is tested
 * without a view, through a static method.
 */
#include <nlohmann/json.hpp>

#include "app/product/detailCommentView.h"
#include "app/reviews/StartLevelView.h"
#include "app/kit/KVRCustomBtn.h"
#include "tests/product/PageViewTestApp.h"

namespace {

using Json = base::Json;

// Json::array makes the result a one-element list, the form Comment() takes as its second
// argument.
Json oneComment(Json comment) { return Json::array({std::move(comment)}); }

class CommentFooterTest : public PageViewTest {
protected:
    void SetUp() override {
        PageViewTest::SetUp();
        footer = detailCommentView::create();
        show(footer);
    }
    std::shared_ptr<detailCommentView> footer;
};

TEST(CommentFooterNames, UserNamesAreMaskedByTheirLength) {
    struct Case {
        // Missing and empty are different values here, and masking swaps them: a missing name
        // gives an empty string, an empty name gives no value.
        std::optional<std::string> name;
        std::optional<std::string> masked;
    };
    // The length picks the form. One character stays as it is, two keep the first plus one star,
    // and 3 to 10 or 12 keep the first and last around three stars. Eleven keep three in front and
    // four behind, so "13812345678" becomes "138****5678".
    const Case cases[] = {
        {std::nullopt, ""},
        {"", std::nullopt},
        {"a", "a"},
        {"张", "张"},
        {"张三", "张*"},
        {"abc", "a***c"},
        {"王小明", "王***明"},
        {"abcdefghij", "a***j"},
        {"abcdefghijk", "abc****hijk"},
        {"13812345678", "138****5678"},
        {"abcdefghijkl", "a***l"},
        {"😀", "😀*"}, // one character of two UTF-16 units is never split
    };
    for (const auto& c : cases) {
        EXPECT_EQ(detailCommentView::setUserNameWithString(c.name), c.masked) << c.name.value_or("(nil)");
    }
}

TEST_F(CommentFooterTest, TheStarRowShowsTheRateAndFiveForAnythingOutOfRange) {
    struct Case {
        Json rate;
        std::int64_t stars;
    };
    // Text is read as a number, so "2" gives 2. The missing rate runs straight after it, so its 0
    // also shows that the previous stars are cleared.
    for (const Case& c : {Case{3, 3}, Case{0, 0}, Case{4, 4}, Case{5, 5}, Case{6, 5}, Case{-1, 5}, Case{"2", 2},
                          Case{Json(), 0}}) {
        Json comment{{"user_name", "张三"}};
        // A null in the table means a comment without the key, not one with an explicit null.
        if (!c.rate.is_null()) comment["rate"] = c.rate;
        footer->Comment(Json{{"total_count", 1}}, oneComment(comment));
        EXPECT_EQ(footer->rateView()->getStartLevelCount(), c.stars) << c.rate.dump();
        EXPECT_FALSE(footer->rateView()->isEnabledForInput());
    }
}

TEST_F(CommentFooterTest, ACommentShowsItsPartsAndTheFooterEndsWithTheBand) {
    // The number 5 becomes the text "5" and the null is dropped, so four entries give three tags.
    footer->Comment(Json{{"total_count", 12}, {"tag", Json::array({"做工好", "很轻", 5, nullptr})}},
                    oneComment(Json{{"user_name", "abcdefghijk"}, {"rate", 3}, {"comment_content", "戴着很舒服"},
                                    {"product_image", "http://127.0.0.1:1/p.png"}}));
    EXPECT_EQ(footer->tittleLable()->text(), "商品评价(12)");
    EXPECT_EQ(footer->tagList()->tags(), (std::vector<std::string>{"做工好", "很轻", "5"}));
    EXPECT_EQ(footer->userName()->text(), "abc****hijk");
    EXPECT_EQ(footer->commentLable()->text(), "用户评论: 戴着很舒服");
    EXPECT_EQ(footer->headImage()->imageURL(), "http://127.0.0.1:1/p.png");
    for (const auto& part : {std::shared_ptr<ui::View>(footer->tagList()), std::shared_ptr<ui::View>(footer->headImage()),
                             std::shared_ptr<ui::View>(footer->userName()), std::shared_ptr<ui::View>(footer->rateView()),
                             std::shared_ptr<ui::View>(footer->commentLable()),
                             std::shared_ptr<ui::View>(footer->moreCommentBtn())}) {
        EXPECT_FALSE(part->isHidden()) << part->debugDescription();
    }
    // Each part is placed from the bottom edge of the one above it, so a taller comment pushes
    // down the button and the footer's end. The comment text starts 10 above the bottom of the
    // star row, so those two frames overlap.
    EXPECT_DOUBLE_EQ(footer->tagList()->frame().y(), footer->tittleLable()->frame().maxY());
    EXPECT_DOUBLE_EQ(footer->headImage()->frame().y(), footer->tagList()->frame().maxY() + 5);
    EXPECT_DOUBLE_EQ(footer->rateView()->frame().y(), footer->headImage()->frame().maxY());
    EXPECT_DOUBLE_EQ(footer->commentLable()->frame().y(), footer->rateView()->frame().maxY() - 10);
    EXPECT_DOUBLE_EQ(footer->moreCommentBtn()->frame().y(), footer->commentLable()->frame().maxY() + 5);
    EXPECT_DOUBLE_EQ(footer->frame().height(), footer->moreCommentBtn()->frame().maxY() + 5 + 33);
    EXPECT_EQ(footer->subviews().back(), footer->bgView()) << "the band is in front";
    EXPECT_DOUBLE_EQ(footer->bgView()->frame().maxY(), footer->frame().height());

    // Back to no comments: 80 high, and nothing of the comment stays visible.
    footer->Comment(Json{{"total_count", 12}}, Json::array());
    // The empty list decides, not the count: total_count is still 12 here.
    EXPECT_EQ(footer->tittleLable()->text(), "暂无评价");
    EXPECT_DOUBLE_EQ(footer->frame().height(), 80);
    EXPECT_DOUBLE_EQ(footer->bgView()->frame().maxY(), 80);
    EXPECT_FALSE(driver.find("abc****hijk"));
    EXPECT_FALSE(driver.find("用户评论: 戴着很舒服"));
    EXPECT_FALSE(driver.find("查看所有商品评价"));
    EXPECT_TRUE(driver.find("继续拖动，查看更多商品详情"));
}

TEST_F(CommentFooterTest, MissingValuesShowAsZeroOrEmptyAndOnlyTheFirstCommentShows) {
    Json comments = Json::array({Json{{"comment_content", nullptr}}});
    // All 19 later names end in 位, so the single search for it below would find any of them that
    // was shown.
    for (int i = 1; i < 20; ++i) comments.push_back(Json{{"user_name", "第" + std::to_string(i) + "位"}});
    // Without header data the count reads as 0, yet the title keeps its count form because the
    // list is not empty.
    footer->Comment(Json(), comments);
    EXPECT_EQ(footer->tittleLable()->text(), "商品评价(0)");
    EXPECT_EQ(footer->commentLable()->text(), "用户评论: ") << "no null marker";
    EXPECT_EQ(footer->userName()->text(), "");
    EXPECT_EQ(footer->rateView()->getStartLevelCount(), 0);
    EXPECT_TRUE(driver.findContaining("位").empty());

    // An object in place of the list counts as no comments, even with a total_count of 3.
    footer->Comment(Json{{"total_count", 3}}, Json{{"not", "a list"}});
    EXPECT_EQ(footer->tittleLable()->text(), "暂无评价");
}

TEST_F(CommentFooterTest, ALongerCommentAfterAShorterOneIsMeasuredInFull) {
    footer->Comment(Json{{"total_count", 2}}, oneComment(Json{{"comment_content", "好"}}));
    const double shortHeight = footer->commentLable()->frame().height();
    std::string longText;
    // Forty times eight characters make 320, enough to need many lines.
    for (int i = 0; i < 40; ++i) longText += "镜框很轻戴着舒服";
    footer->Comment(Json{{"total_count", 2}}, oneComment(Json{{"comment_content", longText}}));
    const double longHeight = footer->commentLable()->frame().height();
    EXPECT_GT(longHeight, 90) << "not cut to the construction height either";
    EXPECT_GT(longHeight, shortHeight);
    EXPECT_FALSE(footer->commentLable()->textLayout().truncated);
    EXPECT_DOUBLE_EQ(footer->frame().height(), footer->moreCommentBtn()->frame().maxY() + 5 + 33);
}

} // namespace
