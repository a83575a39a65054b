/*
 * Checks the star row and the small review views around it: the rating header, the review cell,
 * the review label, the two top bars and the photo thumbnail. The tests share a fixture that
 * launches the kit's test app on a 320 by 568 screen with one star row in it, and the expected
 * frames are worked out from that width. Ratings are set in code or tapped through the driver,
 * then read back from the stars' selected state, the texts and a recording delegate. Odd data,
 * such as null, wrong types and ratings out of range, runs through several of the tests.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "app/reviews/CommentDetailCell.h"
#include "app/reviews/CommentHeadView.h"
#include "app/reviews/KVRDTopView.h"
#include "app/reviews/KVRWaitCommentTopBar.h"
#include "app/reviews/OrderImageCell.h"
#include "app/reviews/StartLevelView.h"
#include "app/reviews/commentLable.h"
#include "platform/ui/Font.h"
#include "platform/ui/Screen.h"
#include "tests/kit/KitTestApp.h"

namespace {

// Keeps every reported count in order, repeats included, so a test can tell a second report of the
// same rating from none.
class CountRecorder : public StartLevelViewDelegate {
public:
    void startLevelViewDidSelectDelegate(std::int64_t count) override { counts.push_back(count); }
    std::vector<std::int64_t> counts;
};

// A fresh row, listener and screen for each test. The row keeps the size it gave itself and is
// only moved to (20, 100), which lets the size tests read the frame unchanged.
class StartLevelViewTest : public ::testing::Test {
protected:
    void SetUp() override {
        KitTestApp::launch(driver, screen);
        stars = StartLevelView::create();
        stars->setFrame({20, 100, stars->frame().width(), stars->frame().height()});
        stars->setDelegate(listener);
        screen->view()->addSubview(stars);
    }
    // The stars' selected flags from left to right; a rating of 3 reads as true, true, true,
    // false, false.
    std::vector<bool> selected() const {
        std::vector<bool> flags;
        for (int k = 0; k < StartLevelView::kStarCount; ++k) flags.push_back(stars->star(k)->isSelected());
        return flags;
    }

    // Declared first, so the driver is built before the screen and the row and destroyed after
    // them. The lambda sets the screen size as the driver is made, before any view measures
    // itself.
    testing::UiDriver driver{[] {
        testing::UiDriver::Options options;
        options.screenSize = {320, 568};
        return options;
    }()};
    std::shared_ptr<ui::ViewController> screen = std::make_shared<ui::ViewController>();
    std::shared_ptr<StartLevelView> stars;
    std::shared_ptr<CountRecorder> listener = std::make_shared<CountRecorder>();
};

// The 130-point row splits into five stars of 26, so star 3 starts at 78. The tags run from 1000
// to 1004.
TEST_F(StartLevelViewTest, NewRowIsAnEmptyInputOfFiveEqualStars) {
    EXPECT_EQ(stars->getStartLevelCount(), 0);
    EXPECT_TRUE(stars->isEnabledForInput());
    EXPECT_EQ(stars->frame().size, (ui::Size{130, 40}));
    for (int k = 0; k < StartLevelView::kStarCount; ++k) {
        EXPECT_EQ(stars->star(k)->frame(), (ui::Rect{26.0 * k, 0, 26, 40}));
        EXPECT_EQ(stars->star(k)->tag(), 1000 + k);
    }
}

// The size is read from the main screen when a row is created: 130 by 40 at a width of 320, 120 by
// 80 at 640. The main screen is shared, so its size is put back at the end; the check is an
// EXPECT, which lets that line run even when it fails.
TEST_F(StartLevelViewTest, RowSizeFollowsTheScreenWidth) {
    ui::Screen::main().setSize({640, 1136});
    auto wide = StartLevelView::create();
    EXPECT_EQ(wide->frame().size, (ui::Size{120, 80}));
    ui::Screen::main().setSize({320, 568});
}

TEST_F(StartLevelViewTest, SetCountShowsAPrefixAndFullRowForOutOfRangeValues) {
    struct Case {
        std::int64_t value;
        std::int64_t shown;
    };
    // Anything outside 0 to 5 fills the row, negative values too: 6 and -1 both read back as 5.
    // The two 64-bit limits would catch a count cut down to a narrower type.
    const Case cases[] = {{0, 0}, {1, 1}, {2, 2}, {3, 3}, {4, 4}, {5, 5}, {6, 5}, {7, 5}, {-1, 5},
                          {std::numeric_limits<std::int64_t>::max(), 5}, {std::numeric_limits<std::int64_t>::min(), 5}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        stars->setStartLevelCount(c.value);
        EXPECT_EQ(stars->getStartLevelCount(), c.shown);
        std::vector<bool> expected(5, false);
        // Builds the expected prefix: for a value of 7, shown is 5 and all five flags are set; for
        // 2 only the first two are.
        for (std::int64_t k = 0; k < c.shown; ++k) expected[static_cast<std::size_t>(k)] = true;
        EXPECT_EQ(selected(), expected);
    }
    EXPECT_TRUE(listener->counts.empty()) << "showing a rating tells nobody";
}

TEST_F(StartLevelViewTest, TapsSetTheCountAndAlwaysTellTheDelegate) {
    // Starts from a full row, so the first tap has to lower the rating. Tapping star k gives k +
    // 1, hence star 2 gives 3.
    stars->setStartLevelCount(5);
    ASSERT_TRUE(driver.tap(stars->star(2)));
    EXPECT_EQ(stars->getStartLevelCount(), 3);
    // The same star again: the count stays 3, yet the delegate hears 3 a second time.
    ASSERT_TRUE(driver.tap(stars->star(2)));
    ASSERT_TRUE(driver.tap(stars->star(0)));
    EXPECT_EQ(listener->counts, (std::vector<std::int64_t>{3, 3, 1}));
    EXPECT_EQ(selected(), (std::vector<bool>{true, false, false, false, false})) << "a tap never clears the row";

    stars->startLevelEnable(false);
    // The result of the tap is not asserted; what counts is that neither the rating nor the
    // listener changes.
    driver.tap(stars->star(4));
    EXPECT_EQ(stars->getStartLevelCount(), 1);
    EXPECT_EQ(listener->counts.size(), 3u) << "a display-only row ignores taps";
    stars->setStartLevelCount(4);
    EXPECT_EQ(stars->getStartLevelCount(), 4) << "display mode still shows ratings";
}

// A star can outlive its row when someone else holds it. The first part sends the touch from a
// detached star while the row lives, the second after the row is gone.
TEST_F(StartLevelViewTest, StarThatLeftTheRowNoLongerReachesIt) {
    auto star = stars->star(3);
    star->removeFromSuperview();
    star->sendActionsForControlEvents(ui::ControlEvent::TouchUpInside);
    EXPECT_EQ(stars->getStartLevelCount(), 0);
    std::weak_ptr<StartLevelView> row = stars;
    stars->removeFromSuperview();
    stars.reset();
    // The fixture's pointer and the superview were the row's last owners here. Were the star or
    // the listener to own the row as well, it would live on and the final touch would prove
    // nothing.
    ASSERT_TRUE(row.expired());
    star->sendActionsForControlEvents(ui::ControlEvent::TouchUpInside); // must not reach the destroyed row
    EXPECT_TRUE(listener->counts.empty());
}

// The header lays its parts out from the right edge: the text ends 5 points before the screen's
// edge and the stars end where the text begins. A new header already reads five points, before any
// rate is set, and its stars take no input.
TEST_F(StartLevelViewTest, HeaderShowsTheRateAsStarsAndText) {
    auto head = CommentHeadView::create();
    screen->view()->addSubview(head);
    EXPECT_EQ(head->starLable->text(), "5分");
    EXPECT_DOUBLE_EQ(head->frame().height(), 41);
    EXPECT_DOUBLE_EQ(head->starLable->frame().maxX(), 320 - 5);
    EXPECT_DOUBLE_EQ(head->starLevel->frame().maxX(), head->starLable->frame().x());
    EXPECT_FALSE(head->starLevel->isEnabledForInput());
    // The text shows the rating itself; the stars show five for a value outside 0 to 5.
    struct Case {
        std::int64_t rate;
        const char* text;
        std::int64_t stars;
    };
    for (const Case& c : {Case{4, "4分", 4}, Case{0, "0分", 0}, Case{5, "5分", 5}, Case{7, "7分", 5},
                          Case{-3, "-3分", 5}, Case{-1, "-1分", 5}}) {
        head->setStarRate(c.rate);
        EXPECT_EQ(head->starLable->text(), c.text) << c.rate;
        EXPECT_EQ(head->starLevel->getStartLevelCount(), c.stars) << c.rate;
    }
}

TEST_F(StartLevelViewTest, ReviewRowHeightsFollowThePhotoCount) {
    // Three photos share the width left after 50 points of margins and gaps: (320 - 50) / 3 = 90.
    // One row of photos gives 147 + 90 + 30 = 267, two rows 147 + 180 + 40 = 367.
    const double side = (320 - 50) / 3.0;
    struct Case {
        const char* json;
        double height;
    };
    // One to three photos take one row and the fourth opens a second. A missing, null or empty
    // list, a list that is plain text and a review that is no object all give the bare 147.
    const Case cases[] = {
        {R"({})", 147},
        {R"({"image_urls":null})", 147},
        {R"({"image_urls":[]})", 147},
        {R"({"image_urls":["a"]})", 147 + side + 30},
        {R"({"image_urls":["a","b","c"]})", 147 + side + 30},
        {R"({"image_urls":["a","b","c","d"]})", 147 + 2 * side + 40},
        // Entries that are no address texts are skipped: three photos remain.
        {R"({"image_urls":[{"url":"a"},{"url":"b"},{"url":"c"},{"url":"d"},"e","f","g"]})", 147 + side + 30},
        {R"({"image_urls":"a"})", 147},
        {R"([1,2])", 147},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.json);
        EXPECT_DOUBLE_EQ(CommentDetailCell::CommentDetailCellHeightWithDict(base::Json::parse(c.json)), c.height);
    }
}

TEST_F(StartLevelViewTest, ReviewRowShowsItsTextsAndEmptyForMissingOnes) {
    auto cell = CommentDetailCell::create(ui::TableViewCellStyle::Default, "commentDetailCell");
    cell->loadDataWith(base::Json::parse(R"({"user_name":"小王","rate":3,"comment_content":"很清楚",
        "comment_createtime":0,"image_urls":["https://img.example/1.png","https://img.example/2.png"]})"));
    EXPECT_EQ(cell->userName->text(), "小王");
    EXPECT_EQ(cell->productname->text(), "很清楚");
    // The time sent is 0, which still counts as a time and gives a text. The missing time further
    // down must give none.
    EXPECT_FALSE(cell->commentTime->text().empty());
    EXPECT_EQ(cell->rateView->getStartLevelCount(), 3);
    EXPECT_EQ(cell->orderImages->numberOfItems(0), 2);
    EXPECT_FALSE(cell->orderImages->isHidden());
    // Layout on a 320-point screen: photos of 90 in a row 267 high, the white card ending at the grid's bottom.
    EXPECT_DOUBLE_EQ(cell->frame().height(), 267);
    EXPECT_DOUBLE_EQ(cell->orderImages->frame().maxY(), cell->bgView->frame().maxY());
    EXPECT_DOUBLE_EQ(cell->userHeadImage->frame().width(), 33);
    EXPECT_DOUBLE_EQ(cell->productname->frame().y(), 87);

    // Loads the same cell again, as a table does when it reuses one. Nulls and missing fields must
    // clear the name, text, time, stars and photos of the review before, and the height must fall
    // from 267 back to 147.
    cell->loadDataWith(base::Json::parse(R"({"user_name":null,"comment_content":null,"rate":null})"));
    EXPECT_EQ(cell->userName->text(), "");
    EXPECT_EQ(cell->productname->text(), "");
    EXPECT_EQ(cell->commentTime->text(), "") << "no time rather than 1970";
    EXPECT_EQ(cell->rateView->getStartLevelCount(), 0);
    EXPECT_TRUE(cell->orderImages->isHidden());
    EXPECT_DOUBLE_EQ(cell->frame().height(), 147);
    // A rating outside 0 to 5 shows the full row.
    for (const char* rate : {R"({"rate":-1})", R"({"rate":"6"})", R"({"rate":7})"}) {
        // The "6" arrives as text rather than a number and still ends at the full row.
        cell->loadDataWith(base::Json::parse(rate));
        EXPECT_EQ(cell->rateView->getStartLevelCount(), 5) << rate;
    }

    // The placeholder view is switched on and off by its own pair of calls, whatever review was
    // loaded before.
    cell->loadDataLessStyle();
    EXPECT_FALSE(cell->noneStyleView->isHidden());
    cell->loadDataLessStyleHidden();
    EXPECT_TRUE(cell->noneStyleView->isHidden());
}

TEST_F(StartLevelViewTest, TheReviewLabelDrawsItsOwnTextFromTheTopWithFourPointsBetweenLines) {
    const std::string review = "用户评论: 镜框轻巧，戴一整天鼻梁也不疼，镜片很清楚";
    auto label = commentLable::initWithStr(review);
    label->setFrame({0, 0, 100, 200});
    screen->view()->addSubview(label);
    ASSERT_TRUE(label->attributedText());
    const auto& text = *label->attributedText();
    EXPECT_EQ(text.text(), review) << "the text as given, nothing put before it";
    // Offsets count UTF-16 units. The four characters before the colon sit at 0 to 3 and are red;
    // the colon at 4 already has another colour.
    EXPECT_EQ(text.attributesAt(3).foregroundColor, ui::Color::fromRGB255(253, 98, 98));
    EXPECT_NE(text.attributesAt(4).foregroundColor, ui::Color::fromRGB255(253, 98, 98));
    EXPECT_EQ(text.attributesAt(text.utf16Length() - 1).font, ui::Font::systemFont(14));
    EXPECT_EQ(label->lineBreakMode(), ui::LineBreakMode::CharWrap);

    const ui::TextLayout layout = label->textLayout();
    // At least three lines are needed, so that the spacing is seen on more than one gap.
    ASSERT_GE(layout.lines.size(), 3u);
    double height = 0;
    for (std::size_t i = 0; i < layout.lines.size(); ++i) {
        EXPECT_EQ(layout.lines[i].spacingBefore, i == 0 ? 0 : 4) << i;
        height += layout.lines[i].height;
    }
    // Spacing lies between lines only: three lines have two gaps, so the total is the sum of the
    // line heights plus 8.
    EXPECT_DOUBLE_EQ(layout.size.height, height + 4 * static_cast<double>(layout.lines.size() - 1));
    // One frame filling the bounds: the first line at the top.
    EXPECT_EQ(label->textRectForBounds(label->bounds(), 0).y(), 0);

    // A new text replaces the old one whole. It is a single character, shorter than the
    // four-character range coloured above, so that range must not run past its end.
    label->setStr("好");
    EXPECT_EQ(label->attributedText()->text(), "好");
}

TEST_F(StartLevelViewTest, TopBarTabBarAndThumbnail) {
    auto bar = KVRDTopView::create();
    screen->view()->addSubview(bar);
    const auto arrow = ui::Image::named("tip_back.png");
    ASSERT_TRUE(arrow);
    const ui::Size image = arrow->size();
    // The back button's tap area is three times the arrow, which is drawn from x = 20 in the bar's middle.
    EXPECT_DOUBLE_EQ(bar->backBtn->frame().x(), 20 - image.width);
    EXPECT_DOUBLE_EQ(bar->backBtn->frame().width(), 3 * image.width);
    EXPECT_DOUBLE_EQ(bar->backBtn->frame().height(), 3 * image.height);
    EXPECT_DOUBLE_EQ(bar->backBtn->center().y, 22);
    EXPECT_DOUBLE_EQ(bar->tittleLable->frame().width(), 200);
    EXPECT_DOUBLE_EQ(bar->tittleLable->center().x, 160);
    EXPECT_DOUBLE_EQ(bar->historyBtn->frame().maxX(), 320);
    EXPECT_DOUBLE_EQ(bar->historyBtn->center().y, 17);
    EXPECT_EQ(bar->historyBtn->title().value_or(""), "历史浏览");

    auto tabs = KVRWaitCommentTopBar::create();
    EXPECT_DOUBLE_EQ(tabs->frame().height(), 40);
    EXPECT_TRUE(tabs->isLeftSelected());
    // Moves to the right tab first, so that the offset checks below start from a state they could
    // wrongly change.
    tabs->rightSelect();
    EXPECT_TRUE(tabs->leftLine->isHidden());
    EXPECT_FALSE(tabs->rightLine->isHidden());
    // Offset 100 on pages 320 wide is neither the first page nor the second, so the right tab
    // stays chosen. Offset 0 is exactly the first page and selects the left one.
    tabs->selectForPageOffset(100, 320);
    EXPECT_FALSE(tabs->isLeftSelected()) << "a page between pages changes nothing";
    tabs->selectForPageOffset(0, 320);
    EXPECT_TRUE(tabs->isLeftSelected());
    EXPECT_DOUBLE_EQ(tabs->leftLine->frame().width(), 75);
    // Each tab is half of 320, so the left tab's middle, and its line's, is at 80.
    EXPECT_DOUBLE_EQ(tabs->leftLine->center().x, 80);

    auto thumbnail = std::make_shared<OrderImageCell>();
    EXPECT_DOUBLE_EQ(thumbnail->frame().width(), 68);
    // The address is a number instead of text: the cell must take it without failing and show no
    // picture.
    thumbnail->loadData(base::Json{{"url", 5}});
    EXPECT_FALSE(thumbnail->imageView->image());
}

} // namespace
