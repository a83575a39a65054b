// The traffic history against the loopback shop: what a row shows for income, expense and other movements, page
// after page while the shop has more, and replies of the wrong kind.

#include "tests/rewards/RewardsTestApp.h"

#include "app/api/records/KVRFlowDetailModel.h"
#include "app/rewards/KVRFlowDetailHeaderTableViewCell.h"
#include "app/rewards/KVRFlowDetailTableViewCell.h"
#include "app/rewards/KVRFlowDetailViewController.h"
#include "platform/base/DateFormatter.h"
#include "platform/ui/Label.h"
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
    EXPECT_FALSE(server().lastRequest("version_three/flow_detail")->field("page_index"))
        << "the first page is the plain request";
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

TEST_F(FlowHistoryTest, PagesFollowWhileTheShopHasMore) {
    server().on("version_three/flow_detail", [](const testing::RecordedRequest& request) {
        const std::string page = request.field("page_index").value_or("1");
        base::Json rows = base::Json::array();
        for (int i = 0; i < (page == "3" ? 2 : 10); ++i)
            rows.push_back(movement(0, 0, page + "-" + std::to_string(i), 1, 1));
        return testing::ShopServer::envelope(rows, 1, "", page != "3");
    });
    auto history = openHistory();
    ASSERT_TRUE(history);
    EXPECT_EQ(history->flowDetailArray.size(), 10u);
    EXPECT_TRUE(history->hasMore());

    // Pulled up past the end: the next page.
    auto table = history->flowDetailtableView;
    ASSERT_TRUE(driver.drag(table, {0, -900}));
    settled();
    ASSERT_EQ(requestsTo("version_three/flow_detail"), 2u);
    EXPECT_EQ(server().lastRequest("version_three/flow_detail")->field("page_index"), "2");
    EXPECT_EQ(history->flowDetailArray.size(), 20u);

    history->loadMore();
    history->loadMore(); // while page 3 is on its way
    settled();
    EXPECT_EQ(requestsTo("version_three/flow_detail"), 3u);
    ASSERT_EQ(history->flowDetailArray.size(), 22u);
    EXPECT_EQ(actions(*history).front(), "1-0");
    EXPECT_EQ(actions(*history)[10], "2-0");
    EXPECT_EQ(actions(*history).back(), "3-1");
    EXPECT_FALSE(history->hasMore());

    // The shop has no more: pulling asks for nothing.
    history->loadMore();
    settled();
    EXPECT_EQ(requestsTo("version_three/flow_detail"), 3u);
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
