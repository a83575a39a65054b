/*
 * These tests drive a table view through its public calls and compare cells, positions, offsets
 * and delegate events with hand-computed values. A scripted object acts as both data source and
 * delegate, and the fixture builds the table around it with a cell factory that counts what it
 * makes. Counts and heights are read lazily, so a query such as the visible cells is what brings
 * the first layout about. Every change of data follows one order: the scripted counts are altered
 * first, then the table is told through a reload, insert or delete.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>

#include "platform/testing/UiDriver.h"
#include "platform/ui/Label.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TableViewCell.h"
#include "platform/ui/Window.h"

namespace {

using ui::IndexPath;

// Rows named "section.row"; heights, titles and editing as each test sets them.
class Rows : public ui::TableViewDataSource, public ui::TableViewDelegate {
public:
    // One entry per section, so {3, 4} means two sections of three and four rows.
    explicit Rows(std::vector<int> counts) : counts(std::move(counts)) {}

    int numberOfSections(ui::TableView&) override { return static_cast<int>(counts.size()); }
    int numberOfRows(ui::TableView&, int section) override { return counts[section]; }
    // The label is the row's name, which equals its index until a deletion fills `names` for that
    // section. Looking up `names[p.section]` adds an empty list for a new section, and an empty
    // list stands for "not renamed yet".
    std::shared_ptr<ui::TableViewCell> cellForRow(ui::TableView& table, const IndexPath& p) override {
        auto cell = table.dequeueReusableCell("Cell");
        cell->textLabel()->setText(std::to_string(p.section) + "." + std::to_string(names[p.section].empty() ? p.row : names[p.section][p.row]));
        return cell;
    }
    std::optional<std::string> titleForHeader(ui::TableView&, int section) override {
        auto it = headers.find(section);
        return it == headers.end() ? std::nullopt : std::optional<std::string>(it->second);
    }
    // With no height function set the answer is nullopt and the table uses its own height, 44 in
    // these tests.
    std::optional<double> heightForRow(ui::TableView&, const IndexPath& p) override {
        return height ? std::optional<double>(height(p)) : std::nullopt;
    }
    void didSelectRow(ui::TableView&, const IndexPath& p) override { events.push_back("select " + p.toString()); }
    void didDeselectRow(ui::TableView&, const IndexPath& p) override { events.push_back("deselect " + p.toString()); }
    // Even rows can be edited and odd ones cannot, which gives the swipe test one of each.
    bool canEditRow(ui::TableView&, const IndexPath& p) override { return p.row % 2 == 0; }
    std::optional<std::string> titleForDeleteConfirmationButton(ui::TableView&, const IndexPath&) override {
        return "删除";
    }
    // The names are written out before the first removal, while the count still covers all rows.
    // Deleting row 2 of six leaves {0, 1, 3, 4, 5}, so the new row 2 is still called 3. The count
    // has to drop before deleteRows, because the table must find its data already matching the
    // update.
    void commitEditingStyle(ui::TableView& table, ui::TableViewCellEditingStyle, const IndexPath& p) override {
        events.push_back("delete " + p.toString());
        if (names[p.section].empty()) {
            for (int i = 0; i < counts[p.section]; ++i) names[p.section].push_back(i);
        }
        names[p.section].erase(names[p.section].begin() + p.row);
        --counts[p.section];
        table.deleteRows({p});
    }

    std::vector<int> counts;
    std::map<int, std::vector<int>> names; // stable row names once rows were deleted
    std::map<int, std::string> headers;
    std::function<double(const IndexPath&)> height;
    std::vector<std::string> events;
};

// `created` rises when the factory runs, not when a cell is dequeued, so it tells new cells from
// reused ones.
class TableViewTest : public ::testing::Test {
protected:
    // The default height of 440 fits exactly ten rows of 44. The factory captures `this`, so a
    // table must not outlive its test.
    std::shared_ptr<ui::TableView> makeTable(const std::shared_ptr<Rows>& rows, ui::Rect frame = {0, 0, 320, 440}) {
        auto table = ui::TableView::create(frame);
        table->registerCell("Cell", [this](const std::string& id) {
            ++created;
            return ui::TableViewCell::create(ui::TableViewCellStyle::Default, id);
        });
        table->setDelegate(rows);
        table->setDataSource(rows);
        return table;
    }
    static std::string text(const std::shared_ptr<ui::TableViewCell>& cell) { return cell->textLabel()->text(); }

    testing::UiDriver driver;
    int created = 0;
};

TEST_F(TableViewTest, OnlyVisibleRowsHaveCellsAndCellsAliveStayBoundedOver10000Rows) {
    auto rows = std::make_shared<Rows>(std::vector<int>{10'000});
    auto table = makeTable(rows);
    EXPECT_EQ(table->visibleCells().size(), 10u);
    EXPECT_EQ(table->contentSize().height, 10'000 * 44.0);

    // A step of 37 is shorter than a row, so no row is skipped and most offsets cut a row at the
    // edges. At 37 the view covers 37 to 477, which touches rows 0 to 10: eleven cells instead of
    // ten.
    for (double y = 0; y <= table->maximumContentOffset().y; y += 37) {
        table->setContentOffset({0, y});
        for (const auto& indexPath : table->indexPathsForVisibleRows()) {
            auto cell = table->cellForRow(indexPath);
            ASSERT_EQ(cell->frame(), table->rectForRow(indexPath));
            ASSERT_EQ(text(cell), "0." + std::to_string(indexPath.row)) << "a reused cell shows its new row";
        }
        // Eleven cells can be in view at once, so the bound leaves room for one spare in the pool.
        ASSERT_LE(table->visibleCells().size() + table->pooledCellCount(), 12u);
    }
    table->setContentOffset(table->maximumContentOffset());
    EXPECT_EQ(table->indexPathsForVisibleRows().back(), IndexPath::forRow(9'999, 0));
    EXPECT_LE(created, 12);
    EXPECT_EQ(table->cellForRow(IndexPath::forRow(0, 0)), nullptr) << "rows off screen have no cell";
}

TEST_F(TableViewTest, RowPositionsComeFromHeightsHeadersAndTheTableHeader) {
    auto rows = std::make_shared<Rows>(std::vector<int>{3, 4});
    // Rows are 10, 20, 30 and 40 high by index, so a position computed from a uniform height would
    // be wrong.
    rows->height = [](const IndexPath& p) { return 10.0 + 10.0 * p.row; };
    rows->headers = {{1, "Second"}};
    auto tableHeader = ui::View::create({0, 0, 1, 50});
    auto table = makeTable(rows);
    table->setTableHeaderView(tableHeader);

    // Section 0: no title, so no header in a plain table; rows 10, 20, 30 high. Section 1: 22-point header.
    struct Case {
        IndexPath row;
        double y;
        double height;
    };
    // Below the 50-point table header, section 0 has rows at 50, 60 and 80 and ends at 110. The
    // section header takes 110 to 132, and section 1 has rows at 132, 142, 162 and 192, ending at
    // 232.
    for (const Case& c : {Case{{0, 0}, 50, 10}, Case{{0, 2}, 80, 30}, Case{{1, 0}, 132, 10}, Case{{1, 3}, 192, 40}}) {
        EXPECT_EQ(table->rectForRow(c.row), (ui::Rect{0, c.y, 320, c.height})) << c.row.toString();
    }
    EXPECT_EQ(table->rectForRow({2, 0}), ui::Rect{}) << "no such section";
    EXPECT_EQ(table->rectForHeader(1), (ui::Rect{0, 110, 320, 22}));
    EXPECT_EQ(table->contentSize().height, 232);

    struct Hit {
        double y;
        std::optional<IndexPath> row;
    };
    // The points at 49 and 120 fall on the table header and the section header, and 500 lies past
    // the end, so none has a row. A row owns its top edge: 50 is already row 0, while 191.9 still
    // belongs to the row that ends at 192.
    for (const Hit& h : {Hit{49, std::nullopt}, Hit{50, IndexPath{0, 0}}, Hit{79.5, IndexPath{0, 1}},
                         Hit{120, std::nullopt}, Hit{191.9, IndexPath{1, 2}}, Hit{500, std::nullopt}}) {
        EXPECT_EQ(table->indexPathForRowAtPoint({10, h.y}), h.row) << "y = " << h.y;
    }
    ASSERT_TRUE(table->headerViewForSection(1));
    EXPECT_EQ(table->headerViewForSection(1)->subviews().front()->displayedText(), "Second");
    // The table stretches its header from width 1 to its own 320 and keeps the height of 50.
    EXPECT_EQ(tableHeader->frame(), (ui::Rect{0, 0, 320, 50}));
}

TEST_F(TableViewTest, ScrollToRowPlacesTheRowAndClampsAtTheEnds) {
    auto rows = std::make_shared<Rows>(std::vector<int>{100});
    auto table = makeTable(rows);
    struct Case {
        int row;
        ui::TableViewScrollPosition position;
        double offset;
    };
    // Middle puts the row's centre, 2222, at half the view's height: 2222 - 220 = 2002. The last
    // two cases are clamped: row 1 at the bottom would need 88 - 440 = -352 and becomes 0, and row
    // 99 at the top would need 4356 but the content ends at 3960.
    const Case cases[] = {
        {50, ui::TableViewScrollPosition::Top, 50 * 44},
        {50, ui::TableViewScrollPosition::Middle, 50 * 44 + 22 - 220},
        {50, ui::TableViewScrollPosition::Bottom, 51 * 44 - 440},
        {1, ui::TableViewScrollPosition::Bottom, 0},
        {99, ui::TableViewScrollPosition::Top, 100 * 44 - 440},
    };
    for (const auto& c : cases) {
        table->setContentOffset({0, 0});
        table->scrollToRow({0, c.row}, c.position, false);
        EXPECT_EQ(table->contentOffset().y, c.offset) << "row " << c.row;
        EXPECT_TRUE(table->cellForRow({0, c.row}));
    }
    table->setContentOffset({0, 0});
    // Row 60 spans 2640 to 2684, below the view at offset 0, so its bottom edge is brought to the
    // view's bottom: 2684 - 440 = 2244.
    table->scrollToRow({0, 60}, ui::TableViewScrollPosition::None, false);
    EXPECT_EQ(table->contentOffset().y, 61 * 44 - 440) << "just enough to show the row";
    table->scrollToRow({0, 500}, ui::TableViewScrollPosition::Top, false);
    EXPECT_EQ(table->contentOffset().y, 61 * 44 - 440) << "an unknown row changes nothing";
}

TEST_F(TableViewTest, UserTapsSelectRowsAndSelectionFollowsInsertsAndDeletes) {
    auto rows = std::make_shared<Rows>(std::vector<int>{20});
    auto table = makeTable(rows);
    table->userTapRow({0, 3});
    table->userTapRow({0, 5});
    // Selection is single here: the second tap deselects row 3 before it reports row 5.
    EXPECT_EQ(rows->events, (std::vector<std::string>{"select [0, 3]", "deselect [0, 3]", "select [0, 5]"}));
    EXPECT_TRUE(table->cellForRow({0, 5})->isSelected());
    EXPECT_FALSE(table->cellForRow({0, 3})->isSelected());

    // The inserted row pushes the selection from 5 to 6. The data source would now name that row
    // "0.6", so the text "0.5" below shows that the cell was moved and not filled again.
    rows->counts[0] = 21;
    table->insertRows({{0, 0}});
    EXPECT_EQ(table->indexPathForSelectedRow(), IndexPath::forRow(6, 0));
    EXPECT_TRUE(table->cellForRow({0, 6})->isSelected());
    EXPECT_EQ(text(table->cellForRow({0, 6})), "0.5") << "the cell kept its content and moved";

    rows->counts[0] = 19;
    // Both paths count from before the update. Taken one after the other, deleting row 1 would
    // move the selection to 5 and the second path would miss it.
    table->deleteRows({{0, 1}, {0, 6}});
    EXPECT_EQ(table->indexPathForSelectedRow(), std::nullopt) << "the selected row was deleted";

    table->selectRow({0, 2}, false);
    EXPECT_TRUE(table->cellForRow({0, 2})->isSelected());
    EXPECT_EQ(rows->events.size(), 3u) << "programmatic selection tells no delegate";
    table->reloadData();
    EXPECT_TRUE(table->indexPathsForSelectedRows().empty());
}

TEST_F(TableViewTest, SwipeToDeleteOffersTheCustomTitleAndCommitsOnlyEditableRows) {
    auto rows = std::make_shared<Rows>(std::vector<int>{6});
    auto table = makeTable(rows);
    EXPECT_EQ(table->deleteConfirmationTitle({0, 1}), std::nullopt);
    EXPECT_FALSE(table->userCommitDelete({0, 1}));
    EXPECT_EQ(table->deleteConfirmationTitle({0, 2}), "删除");
    // Committing calls the data source, which removes the row and calls deleteRows itself. The
    // refused row 1 leaves no event.
    EXPECT_TRUE(table->userCommitDelete({0, 2}));
    EXPECT_EQ(rows->events, (std::vector<std::string>{"delete [0, 2]"}));
    EXPECT_EQ(table->numberOfRows(0), 5);
    EXPECT_EQ(text(table->cellForRow({0, 2})), "0.3");
}

TEST_F(TableViewTest, ReloadReusesCellsAndBadCountsAndHeightsShowNothing) {
    auto rows = std::make_shared<Rows>(std::vector<int>{30});
    auto table = makeTable(rows);
    EXPECT_EQ(created, 0) << "data is read at the first layout or query";
    EXPECT_EQ(table->visibleCells().size(), 10u);
    // Taken after the first layout, so the ten cells already exist and any further factory call
    // would show up.
    const int before = created;
    table->reloadData();
    table->reloadRows({{0, 1}});
    table->reloadSections({0});
    EXPECT_EQ(created, before) << "reloads reuse the pooled cells";

    // A negative count becomes an empty section. In section 1, row 0 answers a height of -1, which
    // becomes 0, and the rows after it answer infinity, which must not reach the content height.
    rows->counts = {-5, 3};
    rows->height = [](const IndexPath& p) { return p.row == 0 ? -1.0 : std::numeric_limits<double>::infinity(); };
    table->reloadData();
    EXPECT_EQ(table->numberOfRows(0), 0);
    EXPECT_EQ(table->numberOfRows(1), 3);
    EXPECT_EQ(table->rectForRow({1, 0}).height(), 0);
    EXPECT_TRUE(std::isfinite(table->contentSize().height));
}

TEST_F(TableViewTest, CallbacksThatReloadAndAbsurdCountsAreSurvived) {
    struct Reloading : Rows {
        using Rows::Rows;
        void willDisplayCell(ui::TableView& table, ui::TableViewCell&, const IndexPath&) override {
            // The counter drops before reloadData, so a callback raised by that reload finds it
            // used up and the reloads end after one.
            if (reloads-- > 0) {
                counts[0] = 15;
                table.reloadData();
            }
        }
        int reloads = 1;
    };
    auto rows = std::make_shared<Reloading>(std::vector<int>{3});
    auto table = makeTable(rows);
    // Ten cells can come only from the 15 rows set in the callback, as the original count was
    // three.
    EXPECT_EQ(table->visibleCells().size(), 10u) << "the reload from the callback was laid out";
    EXPECT_EQ(table->numberOfRows(0), 15);

    // The callback's counter is spent by now, so it does not put the count back to 15. The table
    // cuts the huge count to its own limit.
    rows->counts = {std::numeric_limits<int>::max()};
    table->reloadData();
    EXPECT_EQ(table->numberOfRows(0), ui::TableView::kMaxRows);
    EXPECT_EQ(table->visibleCells().size(), 10u);
}

TEST_F(TableViewTest, TappingARowThroughTheDriverSelectsIt) {
    auto rows = std::make_shared<Rows>(std::vector<int>{30});
    // At 667 points the view reaches into row 15, so row 4 can be tapped and row 25, at 1100 to
    // 1144, has no cell yet. Moved up by 500, the view covers 500 to 1167 and includes it.
    auto table = makeTable(rows, {0, 0, 375, 667});
    auto window = ui::Window::create();
    window->addSubview(table);
    window->makeKeyAndVisible();
    EXPECT_TRUE(driver.tap("0.4"));
    EXPECT_EQ(rows->events, (std::vector<std::string>{"select [0, 4]"}));
    EXPECT_FALSE(driver.find("0.25")) << "off-screen rows have no cells to find";
    driver.drag(table, {0, -500});
    EXPECT_TRUE(driver.find("0.25"));
}

} // namespace
