#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/testing/UiDriver.h"
#include "platform/ui/CollectionView.h"
#include "platform/ui/CollectionViewCell.h"
#include "platform/ui/CollectionViewFlowLayout.h"
#include "platform/ui/LoadMoreFooter.h"
#include "platform/ui/RefreshHeader.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TableViewCell.h"

// A table or grid whose content becomes shorter than the offset it was scrolled to keeps showing what is left:
// the offset comes back within the content (insets included) when the content or the view's size changes, except
// while a finger holds the content, which comes back when it is let go.
namespace {

using ui::IndexPath;

constexpr double kRowHeight = 100;
constexpr double kListHeight = 400;

class TableRows : public ui::TableViewDataSource, public ui::TableViewDelegate {
public:
    int numberOfRows(ui::TableView&, int) override { return count; }
    std::shared_ptr<ui::TableViewCell> cellForRow(ui::TableView& table, const IndexPath&) override {
        return table.dequeueReusableCell("Cell");
    }
    std::optional<double> heightForRow(ui::TableView&, const IndexPath&) override { return kRowHeight; }
    int count = 10;
};

class GridItems : public ui::CollectionViewDataSource, public ui::CollectionViewDelegateFlowLayout {
public:
    int numberOfItems(ui::CollectionView&, int) override { return count; }
    std::shared_ptr<ui::CollectionViewCell> cellForItem(ui::CollectionView& grid, const IndexPath& p) override {
        return grid.dequeueReusableCell("Item", p);
    }
    int count = 10;
};

// One list under test, table or grid, behind the same few operations.
struct List {
    std::shared_ptr<ui::ScrollView> view;
    // The data source now answers `rows`, and the list is told to reload.
    std::function<void(int rows)> reload;
    // The rows that have a cell after the pending layout.
    std::function<std::vector<int>()> shownRows;
    std::shared_ptr<void> source;
};

List makeTable() {
    auto rows = std::make_shared<TableRows>();
    auto table = ui::TableView::create({0, 0, 320, kListHeight});
    table->registerCell("Cell", [](const std::string& id) {
        return ui::TableViewCell::create(ui::TableViewCellStyle::Default, id);
    });
    table->setDataSource(rows);
    table->setDelegate(rows);
    std::weak_ptr<ui::TableView> weak = table;
    return {table,
            [rows, weak](int count) {
                rows->count = count;
                if (auto t = weak.lock()) t->reloadData();
            },
            [weak] {
                std::vector<int> shown;
                if (auto t = weak.lock()) {
                    for (const auto& p : t->indexPathsForVisibleRows()) shown.push_back(p.row);
                }
                return shown;
            },
            rows};
}

List makeGrid() {
    auto items = std::make_shared<GridItems>();
    auto layout = std::make_shared<ui::CollectionViewFlowLayout>();
    layout->setItemSize({320, kRowHeight});
    layout->setMinimumLineSpacing(0);
    layout->setMinimumInteritemSpacing(0);
    auto grid = ui::CollectionView::create({0, 0, 320, kListHeight}, layout);
    grid->registerCell("Item", [](const std::string&) { return ui::CollectionViewCell::create(); });
    grid->setDataSource(items);
    grid->setDelegate(items);
    std::weak_ptr<ui::CollectionView> weak = grid;
    return {grid,
            [items, weak](int count) {
                items->count = count;
                if (auto g = weak.lock()) g->reloadData();
            },
            [weak] {
                std::vector<int> shown;
                if (auto g = weak.lock()) {
                    for (const auto& p : g->indexPathsForVisibleItems()) shown.push_back(p.row);
                }
                return shown;
            },
            items};
}

class ShrinkingListTest : public ::testing::TestWithParam<const char*> {
protected:
    List make() const { return std::string(GetParam()) == "table" ? makeTable() : makeGrid(); }
    testing::UiDriver driver;
};

// Ten rows of 100 in a 400-point list, scrolled to the end (offset 600), then reloaded shorter.
TEST_P(ShrinkingListTest, ReloadedShorterItKeepsItsOffsetWithinTheContentAndShowsTheRowsLeft) {
    struct Case {
        const char* what;
        int rowsAfter;
        ui::EdgeInsets inset;
        double expectedOffset;
        std::vector<int> expectedRows;
    };
    const Case cases[] = {
        {"one row left: back at the top", 1, {}, 0, {0}},
        {"five rows left: the last four in view", 5, {}, 100, {1, 2, 3, 4}},
        {"no row left", 0, {}, 0, {}},
        // The inset counts as content: at the top the offset is minus the top inset.
        {"one row left under a top inset", 1, {20, 0, 50, 0}, -20, {0}},
        {"five rows left above a bottom inset", 5, {20, 0, 50, 0}, 150, {1, 2, 3, 4}},
        {"more rows: the offset stays", 12, {}, 600, {6, 7, 8, 9}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto list = make();
        list.view->setContentInset(c.inset);
        auto header = ui::RefreshHeader::attach(*list.view, [] {});
        auto footer = ui::LoadMoreFooter::attach(*list.view, [] {});
        list.shownRows();
        list.view->setContentOffset(list.view->maximumContentOffset());
        EXPECT_EQ(list.view->contentOffset().y, 600 + c.inset.bottom);
        ASSERT_EQ(list.shownRows(), (std::vector<int>{6, 7, 8, 9}));

        list.reload(c.rowsAfter);
        EXPECT_EQ(list.shownRows(), c.expectedRows);
        EXPECT_EQ(list.view->contentOffset().y, c.expectedOffset);
        EXPECT_EQ(list.view->contentSize().height, c.rowsAfter * kRowHeight);
        // The pull-to-refresh header stays above the content, the load-more footer follows its end.
        EXPECT_EQ(header->frame().maxY(), 0);
        EXPECT_EQ(footer->frame().minY(), c.rowsAfter * kRowHeight);
    }
}

TEST_P(ShrinkingListTest, AFingerHoldingTheContentKeepsItUntilItLetsGo) {
    auto list = make();
    list.shownRows();
    list.view->setContentOffset(list.view->maximumContentOffset());
    list.view->beginDragging();
    list.view->dragTo({0, -30}); // pulled 30 past the end
    list.reload(1);
    list.shownRows();
    EXPECT_EQ(list.view->contentOffset().y, 630) << "the finger still holds the content";
    list.view->endDragging({0, 0});
    EXPECT_EQ(list.view->contentOffset().y, 0);
    EXPECT_EQ(list.shownRows(), (std::vector<int>{0}));
}

TEST_P(ShrinkingListTest, ALoadMoreThatBringsFewerRowsEndsWithTheRowsInView) {
    // A pull past the end whose action reloads the list with the first page only (the data was refreshed).
    auto list = make();
    auto reload = list.reload;
    int loads = 0;
    auto footer = ui::LoadMoreFooter::attach(*list.view, [&loads, reload] {
        ++loads;
        reload(2);
    });
    list.shownRows();
    list.view->setContentOffset(list.view->maximumContentOffset());
    list.view->simulateDrag({0, -80});
    EXPECT_EQ(loads, 1);
    list.view->finishScrolling();
    EXPECT_EQ(list.shownRows(), (std::vector<int>{0, 1}));
    EXPECT_EQ(list.view->contentOffset().y, 0);
    EXPECT_EQ(footer->frame().minY(), 2 * kRowHeight);
}

TEST_P(ShrinkingListTest, AListThatGrowsTallerAtItsEndShowsMoreRowsAbove) {
    auto list = make();
    list.shownRows();
    list.view->setContentOffset(list.view->maximumContentOffset());
    // The bar below goes away: the list gets 200 points taller.
    list.view->setFrame({0, 0, 320, kListHeight + 200});
    EXPECT_EQ(list.view->contentOffset().y, 400);
    EXPECT_EQ(list.shownRows(), (std::vector<int>{4, 5, 6, 7, 8, 9}));
    // A bottom inset given back (a keyboard that went down) has the same effect.
    list.view->setContentInset({0, 0, 300, 0});
    list.view->setContentOffset(list.view->maximumContentOffset());
    EXPECT_EQ(list.view->contentOffset().y, 700);
    list.view->setContentInset({});
    EXPECT_EQ(list.view->contentOffset().y, 400);
    EXPECT_EQ(list.shownRows(), (std::vector<int>{4, 5, 6, 7, 8, 9}));
}

INSTANTIATE_TEST_SUITE_P(TableAndGrid, ShrinkingListTest, ::testing::Values("table", "grid"));

} // namespace
