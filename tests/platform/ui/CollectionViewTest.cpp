/*
 * Checks a grid view against a fake data source: where the layout puts items and headers, which
 * cells exist while scrolling, how taps select, and how controls attached to the top and bottom
 * edges react to drags. The fake supplies counts, tagged cells and optional sizes, and notes
 * selections; the fixture owns the flow layout and builds the view around it. A test sets up the
 * layout, builds the view, then moves the offset or simulates a gesture and reads back frames,
 * cells or counters. One test brings its own layout and therefore builds its view by hand.
 */
#include <gtest/gtest.h>

#include "platform/testing/UiDriver.h"
#include "platform/ui/CollectionView.h"
#include "platform/ui/CollectionViewCell.h"
#include "platform/ui/CollectionViewFlowLayout.h"
#include "platform/ui/LoadMoreFooter.h"
#include "platform/ui/RefreshHeader.h"

namespace {

using ui::IndexPath;

// Data source and delegate in one object, so the same instance feeds the view and hears its taps.
// The fields are public because tests set them directly; a change to counts on a live view is
// followed by reloadData.
class Grid : public ui::CollectionViewDataSource, public ui::CollectionViewDelegateFlowLayout {
public:
    // Inside the parentheses counts is the parameter, outside it is the member, so the argument is
    // moved into the field.
    explicit Grid(std::vector<int> counts) : counts(std::move(counts)) {}
    int numberOfSections(ui::CollectionView&) override { return static_cast<int>(counts.size()); }
    // The index is not range-checked: section must be at least 0 and below numberOfSections.
    int numberOfItems(ui::CollectionView&, int section) override { return counts[section]; }
    std::shared_ptr<ui::CollectionViewCell> cellForItem(ui::CollectionView& grid, const IndexPath& p) override {
        // The identifier has to match the one registered in makeGrid.
        auto cell = grid.dequeueReusableCell("Item", p);
        // The tag encodes the index path, so a test can tell which item a recycled cell now shows:
        // section 0, row 21 gives 21. Rows from 1000 up overlap the next section's numbers, so
        // tags are unique only for smaller sections.
        cell->setTag(p.section * 1000 + p.row);
        return cell;
    }
    std::shared_ptr<ui::CollectionReusableView> viewForSupplementaryElement(ui::CollectionView& grid,
                                                                            const std::string& kind,
                                                                            const IndexPath& p) override {
        return grid.dequeueReusableSupplementaryView(kind, "Header", p);
    }
    std::optional<ui::Size> sizeForItem(ui::CollectionView&, const IndexPath& p) override {
        // With no sizes function set, nullopt leaves the size to the layout's setItemSize. The
        // check is also needed because calling an empty std::function throws.
        return sizes ? std::optional<ui::Size>(sizes(p)) : std::nullopt;
    }
    void didSelectItem(ui::CollectionView&, const IndexPath& p) override { selected.push_back(p); }

    std::vector<int> counts;
    std::function<ui::Size(const IndexPath&)> sizes;
    std::vector<IndexPath> selected;
};

class CollectionViewTest : public ::testing::Test {
protected:
    // Builds the view around the fixture's layout, so a test adjusts that layout rather than
    // passing one in. The cell and header factories are registered before the data source is set,
    // since the source dequeues by those identifiers.
    std::shared_ptr<ui::CollectionView> makeGrid(const std::shared_ptr<Grid>& grid, ui::Rect frame = {0, 0, 320, 480}) {
        auto view = ui::CollectionView::create(frame, layout);
        view->registerCell("Item", [this](const std::string&) {
            // Counts cells built by the factory, not cells shown, which is how a test can see that
            // scrolling recycles them.
            ++created;
            return ui::CollectionViewCell::create();
        });
        view->registerSupplementaryView(ui::CollectionViewFlowLayout::kSectionHeader, "Header",
                                        [](const std::string&, const std::string&) {
                                            return std::make_shared<ui::CollectionReusableView>();
                                        });
        view->setDelegate(grid);
        view->setDataSource(grid);
        return view;
    }
    // An item the layout does not know yields default attributes, so a comparison fails with a
    // readable mismatch instead of reading an empty optional.
    ui::Rect frameOf(const std::shared_ptr<ui::CollectionView>& view, IndexPath p) {
        return view->layoutAttributesForItem(p).value_or(ui::CollectionViewLayoutAttributes{}).frame;
    }

    // Declared first, so it is constructed before the layout and destroyed after it.
    testing::UiDriver driver;
    std::shared_ptr<ui::CollectionViewFlowLayout> layout = std::make_shared<ui::CollectionViewFlowLayout>();
    int created = 0;
};

TEST_F(CollectionViewTest, FlowLayoutFillsLinesWithSpacingInsetsAndHeaders) {
    layout->setItemSize({100, 50});
    layout->setMinimumInteritemSpacing(5);
    layout->setMinimumLineSpacing(8);
    // The insets run top, left, bottom, right, so the usable width is 320 - 5 - 5 = 310.
    layout->setSectionInset({10, 5, 12, 5});
    layout->setHeaderReferenceSize({0, 30});
    auto grid = std::make_shared<Grid>(std::vector<int>{4, 1});
    auto view = makeGrid(grid);
    // Three items and two gaps fill the 310 points between the insets exactly.
    struct Case {
        IndexPath item;
        ui::Rect frame;
    };
    // Section 0 starts with a 30 point header and a 10 point top inset, so its first line is at y
    // 40. The fourth item wraps to 40 + 50 + 8 = 98 and ends at 148. Adding the bottom inset gives
    // 160, where the second header starts, and its item follows at 160 + 30 + 10 = 200.
    for (const Case& c : {Case{{0, 0}, {5, 40, 100, 50}}, Case{{0, 2}, {215, 40, 100, 50}},
                          Case{{0, 3}, {5, 98, 100, 50}}, Case{{1, 0}, {5, 148 + 12 + 30 + 10, 100, 50}}}) {
        EXPECT_EQ(frameOf(view, c.item), c.frame) << c.item.toString();
    }
    EXPECT_EQ(view->contentSize(), (ui::Size{320, 250 + 12}));
    ASSERT_TRUE(view->supplementaryView(ui::CollectionViewFlowLayout::kSectionHeader, {1, 0}));
    EXPECT_EQ(view->supplementaryView(ui::CollectionViewFlowLayout::kSectionHeader, {1, 0})->frame(),
              (ui::Rect{0, 160, 320, 30}));
    // Section 0 has rows 0 to 3, so row 4 is just past the end and has no attributes.
    EXPECT_FALSE(view->layoutAttributesForItem({0, 4}));
}

TEST_F(CollectionViewTest, HorizontalFlowUsesColumnsAndPerItemSizes) {
    layout->setScrollDirection(ui::ScrollDirection::Horizontal);
    layout->setMinimumInteritemSpacing(0);
    layout->setMinimumLineSpacing(0);
    auto grid = std::make_shared<Grid>(std::vector<int>{5});
    // In a 400 point high view the first column holds 300 + 100 exactly. Items 2 to 4 go into a
    // second column at x 60, which puts item 4 at y 200 and makes the content 2 * 60 wide.
    grid->sizes = [](const IndexPath& p) { return ui::Size{60, p.row == 0 ? 300.0 : 100.0}; };
    auto view = makeGrid(grid, {0, 0, 320, 400});
    EXPECT_EQ(frameOf(view, {0, 0}), (ui::Rect{0, 0, 60, 300}));
    EXPECT_EQ(frameOf(view, {0, 1}), (ui::Rect{0, 300, 60, 100}));
    EXPECT_EQ(frameOf(view, {0, 4}), (ui::Rect{60, 200, 60, 100}));
    EXPECT_EQ(view->contentSize(), (ui::Size{120, 400}));
}

TEST_F(CollectionViewTest, OnlyVisibleItemsHaveCellsAndTapsSelect) {
    layout->setItemSize({160, 100});
    layout->setMinimumInteritemSpacing(0);
    layout->setMinimumLineSpacing(0);
    auto grid = std::make_shared<Grid>(std::vector<int>{20'000});
    auto view = makeGrid(grid);
    // Two items per row and 480 / 100 rows, the fifth one cut off, make ten cells.
    EXPECT_EQ(view->visibleCells().size(), 10u);
    // A step of 77 does not divide the row height, so the offsets cut rows at varying places. A
    // 480 point window can touch at most six rows of 100, hence twelve cells.
    for (double y = 0; y < 20'000; y += 77) {
        view->setContentOffset({0, y});
        ASSERT_LE(view->visibleCells().size(), 12u);
    }
    // About 260 offsets were visited, so a count this low is only possible if cells are reused.
    EXPECT_LE(created, 14);
    view->setContentOffset({0, 1000});
    // At offset 1000 the top row is row 10, which holds items 20 and 21. Item 21 is the right-hand
    // one, so the point (170, 1050) below falls into it as well.
    auto cell = view->cellForItem({0, 21});
    ASSERT_TRUE(cell);
    EXPECT_EQ(cell->tag(), 21);
    view->userTapItem({0, 21});
    EXPECT_TRUE(cell->isSelected());
    EXPECT_EQ(grid->selected, (std::vector<IndexPath>{{0, 21}}));
    // Note the argument order: forItem takes the item first and the section second, while the
    // braces used elsewhere give section, then row.
    EXPECT_EQ(view->indexPathForItemAtPoint({170, 1050}), IndexPath::forItem(21, 0));
}

TEST_F(CollectionViewTest, ACustomLayoutDecidesWhatIsVisible) {
    // Every item on one diagonal, 50 points apart.
    struct Diagonal : ui::CollectionViewLayout {
        ui::Size collectionViewContentSize() const override { return {50.0 * count(), 50.0 * count()}; }
        std::vector<ui::CollectionViewLayoutAttributes> layoutAttributesForElementsInRect(const ui::Rect& r) const override {
            std::vector<ui::CollectionViewLayoutAttributes> found;
            for (int i = 0; i < count(); ++i) {
                // Filters by plain intersection over all items; the view shows what this returns
                // and nothing else.
                if (auto a = layoutAttributesForItem({0, i}); a && a->frame.intersects(r)) found.push_back(*a);
            }
            return found;
        }
        std::optional<ui::CollectionViewLayoutAttributes> layoutAttributesForItem(const IndexPath& p) const override {
            ui::CollectionViewLayoutAttributes a;
            a.indexPath = p;
            a.frame = {50.0 * p.row, 50.0 * p.row, 50, 50};
            return a;
        }
        // A layout not yet attached to a view has no items, so the null check gives 0.
        int count() const { return collectionView() ? collectionView()->numberOfItems(0) : 0; }
    };
    auto grid = std::make_shared<Grid>(std::vector<int>{40});
    auto view = ui::CollectionView::create({0, 0, 200, 200}, std::make_shared<Diagonal>());
    view->registerCell("Item", [](const std::string&) { return ui::CollectionViewCell::create(); });
    view->setDataSource(grid);
    // Items 0 to 3 cover 0 to 200. Item 4 starts at 200 and only touches the visible area, which
    // does not count as overlap.
    EXPECT_EQ(view->indexPathsForVisibleItems().size(), 4u);
    view->setContentOffset({500, 500});
    // Item 9 ends at 500, again only touching, so item 10 comes first.
    EXPECT_EQ(view->indexPathsForVisibleItems().front(), IndexPath::forItem(10, 0));
    EXPECT_EQ(view->contentSize(), (ui::Size{2000, 2000}));
}


// The grid screens' pull-to-refresh header and load-more footer: each fires once per pull past its edge while idle,
// the footer follows the content's end, and a footer with no more data stays quiet until it is reset.
TEST_F(CollectionViewTest, EdgeControlsFireOnPullsPastTheirEdge) {
    layout->setItemSize({160, 100});
    layout->setMinimumInteritemSpacing(0);
    layout->setMinimumLineSpacing(0);
    auto grid = std::make_shared<Grid>(std::vector<int>{20});
    auto view = makeGrid(grid);
    int refreshes = 0;
    int loads = 0;
    auto header = ui::RefreshHeader::attach(*view, [&] { ++refreshes; });
    auto footer = ui::LoadMoreFooter::attach(*view, [&] { ++loads; });
    // The returned cells are dropped; the footer's frame is read after this call, both here and
    // after the reload below.
    view->visibleCells();
    EXPECT_EQ(footer->frame().origin.y, 1000) << "ten rows of 100";
    EXPECT_EQ(footer->frame().width(), 320);
    EXPECT_EQ(header->frame().maxY(), 0);

    view->simulateDrag({0, 40});
    EXPECT_EQ(refreshes, 0) << "not pulled far enough";
    view->simulateDrag({0, 70});
    EXPECT_EQ(refreshes, 1);
    EXPECT_EQ(header->state(), ui::RefreshState::Refreshing);
    EXPECT_EQ(header->stateText(), "正在刷新…");
    view->simulateDrag({0, 70});
    EXPECT_EQ(refreshes, 1) << "already refreshing";
    header->endRefreshing();
    EXPECT_EQ(header->state(), ui::RefreshState::Idle);
    view->finishScrolling();

    // Scrolling to the end is not enough; pulling past it is.
    view->simulateDrag({0, -520});
    EXPECT_EQ(loads, 0);
    view->finishScrolling();
    view->simulateDrag({0, -50});
    EXPECT_EQ(loads, 1);
    EXPECT_TRUE(footer->isRefreshing());
    footer->endRefreshingWithNoMoreData();
    EXPECT_EQ(footer->stateText(), "没有更多了");
    footer->endRefreshing();
    EXPECT_EQ(footer->state(), ui::RefreshState::NoMoreData) << "ending a load keeps the no-more-data state";
    view->finishScrolling();
    view->simulateDrag({0, -80});
    EXPECT_EQ(loads, 1) << "no more data";

    // More rows move the footer; after a reset it fires again, also on a fling off the end.
    grid->counts = {30};
    view->reloadData();
    view->visibleCells();
    EXPECT_EQ(footer->frame().origin.y, 1500);
    footer->resetNoMoreData();
    view->finishScrolling();
    view->setContentOffset(view->maximumContentOffset());
    view->simulateFling({0, -400});
    EXPECT_EQ(loads, 2);
}

// A short list still bounces, so an empty grid can be pulled to refresh.
TEST_F(CollectionViewTest, AnEmptyGridCanBePulledToRefresh) {
    // One section with no items, which is not the same as no sections.
    auto grid = std::make_shared<Grid>(std::vector<int>{0});
    auto view = makeGrid(grid);
    int refreshes = 0;
    int loads = 0;
    // Both returned pointers are dropped and the callbacks still run, so the view itself keeps the
    // controls alive.
    ui::RefreshHeader::attach(*view, [&] { ++refreshes; });
    ui::LoadMoreFooter::attach(*view, [&] { ++loads; });
    view->simulateDrag({0, 80});
    EXPECT_EQ(refreshes, 1);
    view->finishScrolling();
    // The header was never told to end its refresh, so this also shows that a running refresh does
    // not hold back the footer.
    view->simulateDrag({0, -60});
    EXPECT_EQ(loads, 1);
}

} // namespace
