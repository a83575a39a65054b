// The traffic history against the loopback shop: what a row shows for income, expense and other movements, the whole
// list from one request (no paging, no retry, no pull-to-refresh), and replies of the wrong kind.

#include "tests/rewards/RewardsTestApp.h"

#include "app/api/records/KVRFlowDetailModel.h"
#include "app/rewards/KVRFlowDetailHeaderTableViewCell.h"
#include "app/rewards/KVRFlowDetailTableViewCell.h"
#include "app/rewards/KVRFlowDetailViewController.h"
#include "platform/base/DateFormatter.h"
#include "platform/ui/Label.h"
#include "platform/ui/LoadMoreFooter.h"
#include "platform/ui/RefreshHeader.h"
#include "platform/ui/TableView.h"

namespace rewardstest {
namespace {

base::Json movement(double time, int type, const std::string& action, long long count, long long total) {
    return {{"time", time}, {"type", type}, {"action", action}, {"count", count}, {"total_count", total}};
}

class FlowHistoryTest : public RewardsScreenTest {
protected:
    void SetUp() override {
        RewardsScreenTest::SetUp();
        signIn();
    }
    std::shared_ptr<KVRFlowDetailViewController> openHistory() {
        return open<KVRFlowDetailViewController>(KVRFlowDetailViewController::kIdentifier);
    }
    std::vector<std::string> actions(const KVRFlowDetailViewController& history) const {
        std::vector<std::string> texts;
        for (const auto& model : history.flowDetailArray) texts.push_back(model->flowAction.value_or(""));
        return texts;
    }
};

TEST_F(FlowHistoryTest, RowsShowIncomeInRedAndExpenseInBlack) {
    const double noon = *base::parseDate("2025-12-12 12:30:05", "yyyy-MM-dd HH:mm:ss") * 1000;
    server().replyJson("version_three/flow_detail",
                       base::Json::array({movement(noon, 1, "提取到138****8000", 20, 100),
                                          movement(noon + 999, 0, "每日签到", 20, 120), movement(0, 0, "活动", 0, 120),
                                          movement(noon, 5, "调整", 9, 111)}));
    auto history = openHistory();
    ASSERT_TRUE(history);
    EXPECT_EQ(history->title(), "流量明细");
    ASSERT_EQ(history->flowDetailtableView->numberOfRows(0), 4);
    EXPECT_TRUE(std::dynamic_pointer_cast<KVRFlowDetailHeaderTableViewCell>(
        history->flowDetailtableView->headerViewForSection(0)));
    EXPECT_DOUBLE_EQ(history->flowDetailtableView->rectForHeader(0).height(), 35);

    const auto cellAt = [&](int row) {
        return std::dynamic_pointer_cast<KVRFlowDetailTableViewCell>(
            history->flowDetailtableView->cellForRow(ui::IndexPath::forRow(row, 0)));
    };
    struct Expected {
        const char* time;
        const char* type;
        const char* count;
        ui::Color countColour;
        const char* total;
    };
    const ui::Color red = ui::Color::fromRGB255(217, 31, 46);
    const Expected rows[] = {
        {"2025-12-12 12:30:05", "支出", "-20", ui::Color::black(), "100"},
        {"2025-12-12 12:30:05", "收入", "+20", red, "120"},
        {nullptr, "收入", "+0", red, "120"},
        {"2025-12-12 12:30:05", "", "", ui::Color::black(), "111"},
    };
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        auto cell = cellAt(i);
        ASSERT_TRUE(cell);
        const auto& expected = rows[i];
        // Time 0 is the start of 1970 in the phone's own zone.
        EXPECT_EQ(cell->flowTimeLabel->text(),
                  expected.time ? expected.time : base::formatDate(0, "yyyy-MM-dd HH:mm:ss"));
        EXPECT_EQ(cell->flowTypeLabel->text(), expected.type);
        EXPECT_EQ(cell->flowCountLabel->text(), expected.count);
        if (*expected.count) {
            EXPECT_EQ(cell->flowCountLabel->textColor(), expected.countColour);
        }
        EXPECT_EQ(cell->flowTotalCountLabel->text(), expected.total);
        EXPECT_EQ(cell->selectionStyle(), ui::TableViewCellSelectionStyle::None);
    }
    EXPECT_EQ(cellAt(0)->flowActionLabel->text(), "提取到138****8000");
}

TEST_F(FlowHistoryTest, TheWholeListComesFromOneRequestWithoutPagingOrRetry) {
    // Even a reply that says it has more is the whole list.
    server().on("version_three/flow_detail", [](const testing::RecordedRequest&) {
        base::Json rows = base::Json::array();
        for (int i = 0; i < 25; ++i) rows.push_back(movement(0, 0, "动作" + std::to_string(i), 1, 1));
        return testing::ShopServer::envelope(rows, 1, "", true);
    });
    auto history = openHistory();
    ASSERT_TRUE(history);
    ASSERT_EQ(requestsTo("version_three/flow_detail"), 1u);
    auto request = server().lastRequest("version_three/flow_detail");
    ASSERT_TRUE(request);
    EXPECT_FALSE(request->field("page_index")) << "the request names no page";
    ASSERT_EQ(history->flowDetailArray.size(), 25u);
    EXPECT_EQ(actions(*history).front(), "动作0");
    EXPECT_EQ(actions(*history).back(), "动作24");
    EXPECT_TRUE(driver.findAllOfType<ui::LoadMoreFooter>().empty()) << "no load-more footer";
    EXPECT_TRUE(driver.findAllOfType<ui::RefreshHeader>().empty()) << "no pull-to-refresh";

    // Pulling up past the end and down past the top asks for nothing more.
    auto table = history->flowDetailtableView;
    ASSERT_TRUE(driver.drag(table, {0, -2000}));
    settled();
    ASSERT_TRUE(driver.drag(table, {0, 2400}));
    settled();
    EXPECT_EQ(requestsTo("version_three/flow_detail"), 1u);
    EXPECT_EQ(history->flowDetailArray.size(), 25u);

    // A failed load is not tried again.
    app->navigation->popToRootViewController(false);
    driver.settle();
    testing::ShopServer::Reply dropped;
    dropped.closeConnection = true;
    server().reply("version_three/flow_detail", dropped);
    auto failed = openHistory();
    ASSERT_TRUE(failed);
    driver.advance(30);
    settled();
    ASSERT_TRUE(driver.drag(failed->flowDetailtableView, {0, 400}));
    settled();
    EXPECT_EQ(requestsTo("version_three/flow_detail"), 2u);
    EXPECT_TRUE(failed->flowDetailArray.empty());
}

TEST_F(FlowHistoryTest, RepliesOfTheWrongKindShowNoRows) {
    const base::Json replies[] = {
        {{"code", 1}, {"data", {{"time", 1}}}},
        {{"code", 1}, {"data", nullptr}},
        {{"code", 1}, {"data", base::Json::array({"x", 3, nullptr, movement(0, 1, "提取", 5, 5)})}},
        {{"code", 7}, {"message", "系统维护"}, {"data", base::Json::array({movement(0, 1, "提取", 5, 5)})}},
    };
    const std::size_t expectedRows[] = {0, 0, 1, 0};
    for (std::size_t i = 0; i < std::size(replies); ++i) {
        SCOPED_TRACE(replies[i].dump());
        server().replyEnvelope("version_three/flow_detail", replies[i]);
        auto history = openHistory();
        ASSERT_TRUE(history);
        EXPECT_EQ(history->flowDetailArray.size(), expectedRows[i]);
        EXPECT_EQ(history->flowDetailtableView->numberOfRows(0), static_cast<int>(expectedRows[i]));
        app->navigation->popToRootViewController(false);
        driver.settle();
    }
}

} // namespace
} // namespace rewardstest
