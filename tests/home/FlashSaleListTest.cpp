// The flash-sale list against the loopback shop: bringing a product's row to the top, the row's price, stock bar
// and button states, start dates in the device's zone, and its failure texts.

#include "tests/home/FunctionMarketTestSupport.h"

#include "app/home/KVRSpikeListViewController.h"
#include "app/home/SpikeListCell.h"
#include "app/home/spikeProgressBar.h"
#include "app/product/KVRProductDetailViewController.h"
#include "platform/base/TimeZone.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/TableView.h"

namespace {

using SpikeScreen = KVRSpikeListViewController;
constexpr const char* kSpikePath = "version_three/spike/list";

// A running sale with 30 of 100 left, a stock ratio of 0.3. One price is a number and the other a
// text, so each row reads both kinds.
base::Json spikeItem(int id) {
    return {{"product_id", id},         {"product_tittle", "秒杀商品" + std::to_string(id)},
            {"spike_price", 59.9},      {"price", "99"},
            {"is_start", 1},            {"start_time", 1700000000000LL},
            {"count", 100},             {"surplus_count", 30}};
}

// Tests set a reply and open the screen with open(), or with openOnReply() when the reply is
// already on the server. Both return once the screen has its answer and its rows are laid out.
// TearDown resets the default time zone, which would otherwise carry over into later tests.
class FlashSaleListTest : public FunctionMarketTest {
protected:
    void TearDown() override {
        base::TimeZone::resetDefault();
        FunctionMarketTest::TearDown();
    }
    std::shared_ptr<SpikeScreen> open(const base::Json& items, std::optional<base::Json> id = std::nullopt) {
        server().replyJson(kSpikePath, {{"spike", items}});
        return openOnReply(id);
    }
    std::shared_ptr<SpikeScreen> openOnReply(std::optional<base::Json> id = std::nullopt) {
        auto screen = std::make_shared<SpikeScreen>();
        // The id is set before the push, so the screen has it when the list arrives.
        if (id) screen->setMainSpikeProId(*id);
        push(screen);
        // Waits for an answer of any kind; the failure tests rely on this too.
        EXPECT_TRUE(until([&] { return screen->hasAnswer(); }));
        driver.runUntilIdle();
        screen->spikeTableView()->layoutSubviews();
        return screen;
    }
    // The scroll offset in rows: 400 points down with rows 100 high gives 4. It divides by the
    // first row's height, so it holds only while all rows are equally high.
    static double topRow(const SpikeScreen& screen) {
        auto table = screen.spikeTableView();
        return table->contentOffset().y / table->rectForRow(ui::IndexPath::forRow(0, 0)).size.height;
    }
    // Scrolls the row to the top and lays the table out first, so that a cell exists for it. The
    // table stays scrolled there afterwards.
    static std::shared_ptr<SpikeListCell> cellAt(const SpikeScreen& screen, int row) {
        screen.spikeTableView()->scrollToRow(ui::IndexPath::forRow(row, 0), ui::TableViewScrollPosition::Top, false);
        screen.spikeTableView()->layoutSubviews();
        return std::dynamic_pointer_cast<SpikeListCell>(screen.spikeTableView()->cellForRow(ui::IndexPath::forRow(row, 0)));
    }
};

TEST_F(FlashSaleListTest, BringsTheFirstRowOfTheGivenProductToTheTop) {
    base::Json items = base::Json::array();
    // The ids run from 52030 to 52039, so row 4 is 52034. The changes below give row 6 the id of
    // row 2 and row 3 an id of its own as text.
    for (int i = 0; i < 10; ++i) items.push_back(spikeItem(52030 + i));
    items[6]["product_id"] = 52032;           // a second row of the third product
    items[3]["product_id"] = "52099";         // an id sent as text

    auto plain = open(items);
    EXPECT_EQ(requestsTo(kSpikePath), 1u);
    EXPECT_EQ(plain->spikeTableView()->numberOfRows(0), 10);
    EXPECT_DOUBLE_EQ(plain->spikeTableView()->contentOffset().y, 0) << "without an id the list shows from the top";

    struct Case {
        const char* name;
        base::Json id;
        double row;
    };
    // Ids match by value across numbers and texts: "0052034" finds 52034 in row 4, and the number
    // 52099 finds the text in row 3. An unknown id or an object leaves the list at the top.
    const std::vector<Case> cases = {
        {"the fifth item", "52034", 4},
        {"duplicate ids: the first row", "52032", 2},
        {"a number from a web page", 52034, 4},
        {"a text item id", 52099, 3},
        {"leading zeros", "0052034", 4},
        {"no such product", "1", 0},
        {"not an id", base::Json::object(), 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto screen = open(items, c.id);
        // Gives the scrolling time to end before the offset is read.
        driver.advance(1);
        EXPECT_NEAR(topRow(*screen), c.row, 1e-9);
    }
}

TEST_F(FlashSaleListTest, RowsShowPricesStockAndTheButtonState) {
    ASSERT_TRUE(base::TimeZone::setDefault("Asia/Shanghai"));
    base::Json notStarted = spikeItem(1);
    notStarted["is_start"] = 0;
    base::Json soldOutRunning = spikeItem(2);
    soldOutRunning["surplus_count"] = 0;
    // Copied after is_start was cleared, so this one is both sold out and not yet started.
    base::Json soldOutWaiting = notStarted;
    soldOutWaiting["product_id"] = 3;
    soldOutWaiting["surplus_count"] = 0;
    base::Json noCount = spikeItem(4);
    noCount["count"] = 0;
    base::Json noSurplus = spikeItem(5);
    noSurplus.erase("surplus_count");
    base::Json tooMany = spikeItem(6);
    tooMany["surplus_count"] = 300;
    base::Json negative = spikeItem(7);
    negative["surplus_count"] = -5;

    struct Case {
        base::Json item;
        std::string button;
        bool interactive;
        double ratio;
        std::string stock;
    };
    // The bar is held between empty and full while the text shows the number as sent: 300 of 100
    // fills it, -5 empties it, and a count of 0 fills it. A missing surplus reads as 0, and sold
    // out wins over not started. The start, 1700000000000 ms, is 14 November 22:13 UTC, hence
    // 06:13 on the 15th in Shanghai.
    const std::vector<Case> cases = {
        {spikeItem(8), "去抢购", true, 0.3, "剩余30件"},
        {notStarted, "11月15日 06:13开始", false, 0.3, "剩余30件"},
        {soldOutRunning, "已抢完", false, 0, "剩余0件"},
        {soldOutWaiting, "已抢完", false, 0, "剩余0件"},
        {noCount, "去抢购", true, 1, "剩余30件"},
        {noSurplus, "已抢完", false, 0, "剩余0件"},
        {tooMany, "去抢购", true, 1, "剩余300件"},
        {negative, "去抢购", true, 0, "剩余-5件"},
    };
    base::Json items = base::Json::array();
    for (const auto& c : cases) items.push_back(c.item);
    auto screen = open(items);
    // Sizes are given for a screen 320 wide and scaled up: at 375, k is 1.171875, so a full bar of
    // 75 is about 87.9 wide and 0.3 of it about 26.4.
    const double k = ui::Screen::main().size().width / 320;
    for (std::size_t row = 0; row < cases.size(); ++row) {
        SCOPED_TRACE(row);
        auto cell = cellAt(*screen, static_cast<int>(row));
        ASSERT_TRUE(cell);
        EXPECT_EQ(cell->priceLable()->text(), "¥59.9");
        EXPECT_EQ(cell->discountPrice()->text(), "¥99.0");
        EXPECT_EQ(cell->spikeBtn()->title(), cases[row].button);
        EXPECT_EQ(cell->spikeBtn()->isUserInteractionEnabled(), cases[row].interactive);
        EXPECT_NEAR(cell->progressBar()->progressBar()->frame().size.width, 75 * k * cases[row].ratio, 1e-9);
        // The stock text stands in two labels, which must agree.
        EXPECT_EQ(cell->progressBar()->tittleLableLeft()->text(), cases[row].stock);
        EXPECT_EQ(cell->progressBar()->tittleLableRight()->text(), cases[row].stock);
    }

    // A grey button passes the tap to its row, which opens the product page like the red one.
    auto cell = cellAt(*screen, 1);
    EXPECT_TRUE(driver.tap(cell->spikeBtn()));
    driver.runUntilIdle();
    auto product = std::dynamic_pointer_cast<KVRProductDetailViewController>(top());
    ASSERT_TRUE(product);
    // Row 1 holds the item made with id 1 and row 0 the one with id 8, so the id shows which row
    // was opened.
    EXPECT_EQ(product->proID, "1");
    app->navigation->popViewController(false);
    driver.runUntilIdle();
    // Fetched again because this also scrolls the table back to the first row.
    cell = cellAt(*screen, 0);
    EXPECT_TRUE(driver.tap(cell->spikeBtn()));
    driver.runUntilIdle();
    product = std::dynamic_pointer_cast<KVRProductDetailViewController>(top());
    ASSERT_TRUE(product);
    EXPECT_EQ(product->proID, "8");
}

TEST_F(FlashSaleListTest, FailuresShowTheirTextAndBadEntriesAreLeftOut) {
    struct Case {
        const char* name;
        testing::ShopServer::Reply reply;
        std::optional<std::string> message;
        int rows;
    };
    // A refusal or data that is no object gives the load text; a failed transfer or a body that is
    // not JSON gives the network text. An object without a usable "spike" list is simply an empty
    // list with no message. In the mixed list only the object counts, which leaves one row.
    const std::vector<Case> cases = {
        {"refused", testing::ShopServer::envelope(nullptr, 0, "x"), SpikeScreen::kLoadFailureText, 0},
        {"transport", testing::ShopServer::raw("", "text/plain", 500), SpikeScreen::kNetworkFailureText, 0},
        {"not JSON", testing::ShopServer::raw("<html>", "text/html"), SpikeScreen::kNetworkFailureText, 0},
        {"data a list", testing::ShopServer::envelope(base::Json::array({1})), SpikeScreen::kLoadFailureText, 0},
        {"data null", testing::ShopServer::envelope(nullptr), SpikeScreen::kLoadFailureText, 0},
        {"no spike", testing::ShopServer::envelope(base::Json::object()), std::nullopt, 0},
        {"spike not a list", testing::ShopServer::envelope({{"spike", {{"product_id", 1}}}}), std::nullopt, 0},
        {"entries of every kind",
         testing::ShopServer::envelope({{"spike", {1, "x", nullptr, {{"product_id", 5}}, base::Json::array()}}}),
         std::nullopt, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        server().reply(kSpikePath, c.reply);
        auto screen = openOnReply();
        EXPECT_EQ(screen->spikeTableView()->numberOfRows(0), c.rows);
        if (c.message) {
            EXPECT_TRUE(showsMessage(*c.message));
        } else {
            // No expected message means that none at all may show, not just neither of the two
            // texts.
            EXPECT_TRUE(messages().empty());
        }
        // The message is checked before this wait, which then has to clear both it and the loading
        // HUD.
        driver.advance(1);
        EXPECT_TRUE(driver.progressHuds().empty()) << "the loading HUD goes";
        EXPECT_TRUE(messages().empty()) << "the message times out";
        EXPECT_TRUE(driver.tapById("backBtn"));
        driver.runUntilIdle();
        // The screen is still held here, so comparing pointers shows that the back button really
        // left it.
        EXPECT_NE(top(), screen);
    }
}

} // namespace
