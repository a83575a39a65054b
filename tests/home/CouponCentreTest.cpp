// The coupon centre against the loopback shop: the list request, the cards' texts, taking a coupon, the empty
// state and every malformed reply.

#include "tests/home/PromotionTestApp.h"

#include "app/home/KVRCouponListViewController.h"
#include "app/home/couponCell.h"
#include "platform/base/Bitmap.h"
#include "platform/base/TimeZone.h"
#include "platform/render/Renderer.h"
#include "platform/ui/Screen.h"
#include "platform/ui/Label.h"
#include "platform/ui/Storyboard.h"
#include "platform/ui/TextHud.h"

namespace {

// Each test puts its replies on the loopback server by path, opens the real screen with
// openCentre, then acts and reads through cellAt and tapRow, which count rows after the screen has
// dropped bad entries. Opening the screen is what sends the list request, so the list reply has to
// be set before openCentre. The server's recorded requests then show what was posted, and how
// often.
class CouponCentreTest : public PromotionScreenTest {
protected:
    // The default zone is set through a static call and would outlive the test that changed it, so
    // it is reset after every test, including those that never set it.
    void TearDown() override {
        base::TimeZone::resetDefault();
        PromotionScreenTest::TearDown();
    }
    // Opens the centre and waits for the list; HUDs are left to time out unless `keepHuds`.
    std::shared_ptr<KVRCouponListViewController> openCentre(bool keepHuds = false) {
        // Built from the storyboard; the cast gives null if the identifier yields a screen of
        // another class.
        auto screen = std::dynamic_pointer_cast<KVRCouponListViewController>(
            ui::Storyboard::named("Home_Dec")->instantiate("KVRCouponListViewController"));
        EXPECT_TRUE(screen);
        push(screen);
        EXPECT_TRUE(settled());
        driver.settle();
        // Tests that check a HUD's text pass keepHuds, because this second of waiting is there to
        // let the texts go.
        if (!keepHuds) driver.advance(1.0);
        return screen;
    }
    // Null when the table has no cell for the row or the cell is of another class, so callers
    // assert on it before reading labels that may be missing.
    std::shared_ptr<couponCell> cellAt(KVRCouponListViewController& screen, int row) {
        return std::dynamic_pointer_cast<couponCell>(
            screen.couponTableView()->cellForRow(ui::IndexPath::forRow(row, 0)));
    }
    // A failed ASSERT here leaves only this helper: the failure is recorded, but the calling test
    // goes on.
    void tapRow(KVRCouponListViewController& screen, int row) {
        ASSERT_TRUE(driver.tapRow(screen.couponTableView(), ui::IndexPath::forRow(row, 0)));
    }
};

// Two good coupons around entries of the wrong kind.
base::Json couponList() {
    // Coupon 71 becomes row 0 and "c-72" row 1 once the text and the null are dropped. Between
    // them they cover an id and a price sent as number and as text; the second also has no times
    // and a description that is a number.
    return base::Json::array({
        {{"coupon_id", 71}, {"title", "满199减20"}, {"price", 12}, {"desc", "全场通用"},
         {"start_time", 1717171440123LL}, {"end_time", 1719763199999LL}},
        "not a coupon",
        {{"coupon_id", "c-72"}, {"title", "镜片券"}, {"price", "9.95"}, {"desc", 5}},
        nullptr,
    });
}

// The upright "立即领取" (and "已领取") stands on the card's right end, which the card picture keeps plain for it: as
// drawn, no pixel under the label is the red of the validity strip, taken or not.
TEST_F(CouponCentreTest, TheUprightStateTextStandsClearOfTheRedValidityStrip) {
    replyData("version_three/coupon/list", couponList());
    replyData("version_three/coupon/receive", base::Json::object());
    auto screen = openCentre();
    // The untaken pass must come first: both passes share one screen, and the tap in the second
    // leaves the coupon taken.
    for (bool taken : {false, true}) {
        SCOPED_TRACE(taken ? "taken" : "not taken");
        if (taken) {
            tapRow(*screen, 0);
            // The whole window is rendered below, so the take must be answered and its success
            // text gone before the picture is made.
            driver.advance(3);
        }
        auto cell = cellAt(*screen, 0);
        ASSERT_TRUE(cell);
        const auto& state = cell->stateLable();
        // The line breaks between the characters are what make the text upright.
        EXPECT_NE(state->text().find('\n'), std::string::npos);
        const auto& strip = cell->workingLifeLable();
        // A null target converts to window coordinates, the space of the rendered picture. Cutting
        // the label to the card keeps the count to what lies on the card.
        const ui::Rect card = state->superview()->convertRectTo(state->superview()->bounds(), nullptr);
        const ui::Rect under = state->convertRectTo(state->bounds(), nullptr).intersection(card);
        // An empty rectangle would count no red pixels and pass without checking anything.
        ASSERT_FALSE(under.isEmpty());
        const auto picture = render::renderToBitmap(*app->window());
        const double scale = ui::Screen::main().scale();
        auto isStripRed = [](std::uint32_t rgba) {
            // Pixels are packed with red in the top byte: 0xF86465FF gives 248, 100 and 101, the
            // exact strip colour.
            const int r = static_cast<int>(rgba >> 24 & 0xff), g = static_cast<int>(rgba >> 16 & 0xff),
                      b = static_cast<int>(rgba >> 8 & 0xff);
            // The margins allow for blended edges. White passes the red test (255 is 7 away) but
            // fails on green, 155 away from 100.
            return std::abs(r - 248) <= 12 && std::abs(g - 100) <= 24 && std::abs(b - 101) <= 24;
        };
        // Takes a rectangle in points and scans pixels: at scale 2, x from 10 to 12 covers columns
        // 20 to 23, the end being left out.
        auto countRed = [&](const ui::Rect& rect) {
            int found = 0;
            for (int y = static_cast<int>(rect.minY() * scale); y < static_cast<int>(rect.maxY() * scale); ++y) {
                for (int x = static_cast<int>(rect.minX() * scale); x < static_cast<int>(rect.maxX() * scale); ++x) {
                    // A rectangle may reach past the window, so the bounds are checked before the
                    // pixel is read.
                    const bool inside = x >= 0 && y >= 0 && x < picture.width() && y < picture.height();
                    if (inside && isStripRed(picture.pixelAt(x, y))) ++found;
                }
            }
            return found;
        };
        // The control for the next line: it proves that the colour match and the coordinates do
        // find the strip, without which a count of zero would mean nothing.
        EXPECT_GT(countRed(strip->convertRectTo(strip->bounds(), nullptr)), 0) << "the strip itself is red";
        EXPECT_EQ(countRed(under), 0) << "red under the upright text";
    }
}

TEST_F(CouponCentreTest, ListsTheCouponsWithTheirTexts) {
    base::TimeZone::setDefault("Asia/Shanghai");
    replyData("version_three/coupon/list", couponList());
    auto screen = openCentre();
    ASSERT_EQ(requestsTo("version_three/coupon/list"), 1u);
    // The at() call throws if the field was not sent, which also fails the test.
    EXPECT_EQ(server().lastRequest("version_three/coupon/list")->form.at("version"), "3.1.0");
    ASSERT_EQ(screen->dataArr().size(), 2u) << "entries that are no objects are skipped";
    EXPECT_EQ(screen->numberOfRows(*screen->couponTableView(), 0), 2);

    auto first = cellAt(*screen, 0);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->titleLable()->text(), "满199减20");
    // A whole price gains one decimal, 12 to "12.0", while the text "9.95" below keeps both of its
    // own.
    EXPECT_EQ(first->priceLable()->text(), "12.0");
    EXPECT_EQ(first->descLable()->text(), "全场通用");
    // 2024-05-31 16:04:00.123 UTC is already 1 June in Shanghai; the end is 30 June 23:59:59.999 there.
    EXPECT_EQ(first->workingLifeLable()->text(), "2024.06.01-2024.06.30");
    EXPECT_EQ(first->stateLable()->text(), "立\n即\n领\n取");
    EXPECT_TRUE(first->couponCellSelectV()->isHidden());
    auto second = cellAt(*screen, 1);
    EXPECT_EQ(second->priceLable()->text(), "9.95") << "single fen are never cut off";
    EXPECT_EQ(second->descLable()->text(), "") << "a description of the wrong kind shows nothing";
    // This coupon has neither time, so only the dash between the two dates is left.
    EXPECT_EQ(second->workingLifeLable()->text(), "-");
    EXPECT_EQ(couponCell::priceText({{"price", "9.9"}}), "9.9");
}

// A taken card reads whole: the currency sign and every one-line text fit their labels, and the taken mark sits on
// the card's top band, clear of the description beneath it.
TEST_F(CouponCentreTest, ATakenCardShowsItsSignAndDescriptionWhole) {
    // The cell is filled by hand, with no table or server, so the layout has to be asked for
    // before any frame is read.
    auto cell = couponCell::create(ui::TableViewCellStyle::Default, couponCell::kReuseIdentifier);
    cell->loadSpikeCellData({{"title", "满299减50"}, {"price", 50}, {"desc", "镜框镜片满299可用"},
                             {"start_time", 1717171440123LL}, {"end_time", 1719763199999LL}});
    cell->loadSelectStyle();
    cell->layoutIfNeeded();
    const auto card = cell->couponCellSelectV()->superview();
    ASSERT_TRUE(card);
    int signs = 0;
    for (const auto& view : card->subviews()) {
        auto label = std::dynamic_pointer_cast<ui::Label>(view);
        // Leaves out the upright state text, which takes several lines, and labels with nothing to
        // show.
        if (!label || label->numberOfLines() != 1 || label->text().empty()) continue;
        signs += label->text() == "¥" ? 1 : 0;
        const ui::TextLayout shown = label->textLayout();
        EXPECT_FALSE(shown.truncated) << label->text();
        ASSERT_EQ(shown.lines.size(), 1u) << label->text();
        // The laid-out line must equal the full text, so a shortened one fails even if it is not
        // flagged as truncated.
        EXPECT_EQ(shown.lines[0].text, label->text());
    }
    EXPECT_EQ(signs, 1);
    const auto& desc = *cell->descLable();
    // Measures the text itself, as the label may be wider than its words, and converts it to the
    // card's coordinates, in which the mark's frame is given.
    const ui::Rect text = desc.convertRectTo(desc.textRectForBounds(desc.bounds(), 1), card.get());
    EXPECT_FALSE(cell->couponCellSelectV()->frame().intersects(text)) << "the taken mark lies over the description";
    EXPECT_EQ(cell->couponCellSelectV()->frame().minY(), 0);
    // The mark is centred at 0.618 of the card's width, for example at 185.4 on a card 300 wide.
    EXPECT_NEAR(cell->couponCellSelectV()->frame().midX(), 0.618 * card->bounds().width(), 1e-9);
}

TEST_F(CouponCentreTest, TakingACouponMarksItAndASecondTapSendsNothing) {
    replyData("version_three/coupon/list", couponList());
    replyData("version_three/coupon/receive", base::Json::object());
    auto screen = openCentre();
    tapRow(*screen, 1);
    ASSERT_TRUE(settled());
    auto sent = server().lastRequest("version_three/coupon/receive");
    ASSERT_TRUE(sent);
    // An id sent as text goes back unchanged.
    EXPECT_EQ(sent->form.at("coupon_id"), "c-72");
    EXPECT_EQ(sent->form.at("version"), "3.1.0");
    EXPECT_TRUE(driver.showsTransientText("领取成功！"));
    auto cell = cellAt(*screen, 1);
    EXPECT_EQ(cell->stateLable()->text(), "已\n领\n取");
    EXPECT_FALSE(cell->couponCellSelectV()->isHidden());
    // Taking row 1 must leave row 0 as it was.
    EXPECT_EQ(cellAt(*screen, 0)->stateLable()->text(), "立\n即\n领\n取");
    driver.advance(2); // the success text goes; it holds back touches while it shows
    tapRow(*screen, 1);
    // Called directly, since there is no eighth row on screen to tap.
    screen->didSelectRow(*screen->couponTableView(), ui::IndexPath::forRow(7, 0)); // beyond the list: nothing
    ASSERT_TRUE(settled());
    // Still one request, which covers both the second tap and the row beyond the list.
    EXPECT_EQ(requestsTo("version_three/coupon/receive"), 1u);
    // A new visit shows every coupon as not taken again.
    app->navigation->popViewController(false);
    // The taken marks belong to the screen object, so a new one starts with none although the
    // server was told of the take.
    auto again = openCentre();
    EXPECT_TRUE(again->selectArr().empty());
}

TEST_F(CouponCentreTest, FailedTakesLeaveTheCouponToTakeAgain) {
    replyData("version_three/coupon/list", couponList());
    auto screen = openCentre();
    struct Case {
        const char* label;
        std::function<void()> reply;
        const char* text;
    };
    // A code-1 reply takes the coupon whatever its data (DonePostsTest); a refusal does not.
    const std::vector<Case> cases = {
        {"refused without a message",
         [&] { server().replyEnvelope("version_three/coupon/receive", {{"code", 0}, {"data", {{"ok", 1}}}}); },
         "加载失败，请稍后重试"},
        {"refused", [&] { server().replyJson("version_three/coupon/receive", {{"ok", 1}}, 1002, "已领完"); },
         "加载失败，请稍后重试"},
        {"not JSON",
         [&] {
             // A body that cannot be parsed counts as a network failure, not as a refusal by the
             // shop.
             testing::ShopServer::Reply broken;
             broken.body = "<html>";
             server().reply("version_three/coupon/receive", broken);
         },
         "网络异常，请检查网络后重试"},
    };
    // All cases tap the same coupon on one screen, which works only because a failed take leaves
    // it untaken.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        c.reply();
        // Requests add up over the cases, so each compares with the count before its own tap.
        const auto before = requestsTo("version_three/coupon/receive");
        tapRow(*screen, 0);
        ASSERT_TRUE(settled());
        EXPECT_EQ(requestsTo("version_three/coupon/receive"), before + 1);
        EXPECT_TRUE(driver.showsTransientText(c.text)) << testing::ScreenDriver::visibleText(*driver.textHuds().back());
        EXPECT_FALSE(screen->isTaken(screen->dataArr()[0]));
        EXPECT_FALSE(driver.showsTransientText("领取成功！"));
        // The first two cases expect the same text, so the old one must be gone or it could
        // satisfy the next check.
        driver.advance(2);
    }
}

TEST_F(CouponCentreTest, EmptyAndMalformedListsShowTheEmptyRow) {
    struct Case {
        const char* label;
        std::function<void()> reply;
        const char* text; // nothing for a good empty list
    };
    // A good empty list and each failure must end in the same empty row; they differ only in the
    // text shown.
    const std::vector<Case> cases = {
        {"empty list", [&] { replyData("version_three/coupon/list", base::Json::array()); }, nullptr},
        {"null data",
         [&] { server().replyEnvelope("version_three/coupon/list", {{"code", 1}, {"data", nullptr}}); },
         "加载失败，请稍后重试"},
        {"an object for the list", [&] { replyData("version_three/coupon/list", {{"title", "x"}}); },
         "加载失败，请稍后重试"},
        {"refused", [&] { server().replyJson("version_three/coupon/list", base::Json::array(), 0); },
         "加载失败，请稍后重试"},
        {"connection dropped",
         [&] {
             testing::ShopServer::Reply dropped;
             dropped.closeConnection = true;
             server().reply("version_three/coupon/list", dropped);
         },
         "网络异常，请检查网络后重试"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        c.reply();
        // The HUDs are kept because the failure text is read straight after opening.
        auto screen = openCentre(true);
        if (c.text) {
            EXPECT_TRUE(driver.showsTransientText(c.text));
        }
        // With no coupons the table still reports one row, the empty notice, which is as high as
        // the table itself.
        ASSERT_EQ(screen->numberOfRows(*screen->couponTableView(), 0), 1);
        EXPECT_EQ(screen->heightForRow(*screen->couponTableView(), ui::IndexPath::forRow(0, 0)),
                  screen->couponTableView()->frame().height());
        auto cell = cellAt(*screen, 0);
        ASSERT_TRUE(cell);
        EXPECT_FALSE(cell->noneStyleView()->isHidden());
        EXPECT_TRUE(driver.find("暂无代金券可领，敬请期待"));
        driver.advance(2); // a failure text holds back touches while it shows
        // The empty row stands for no coupon, so tapping it must post nothing.
        tapRow(*screen, 0);
        ASSERT_TRUE(settled());
        EXPECT_EQ(requestsTo("version_three/coupon/receive"), 0u);
        app->navigation->popViewController(false);
        driver.advance(2);
    }
}

} // namespace
