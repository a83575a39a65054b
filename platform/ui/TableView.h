#pragma once

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/ui/IndexPath.h"
#include "platform/ui/ReusePool.h"
#include "platform/ui/TilePasses.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/TableViewDataSource.h"
#include "platform/ui/TableViewDelegate.h"

namespace ui {

class TableViewCell;
class TableRowDeleteSwipe;

enum class TableViewStyle { Plain, Grouped };
enum class TableViewScrollPosition { None, Top, Middle, Bottom };
enum class TableViewCellSeparatorStyle { None, SingleLine };
enum class TableViewRowAnimation { None, Fade, Right, Left, Top, Bottom, Middle, Automatic };

// A vertical list of sections and rows fed by a data source. Row positions come from prefix sums of the heights,
// so finding what is visible is a binary search; only visible rows hold cells, and cells that scroll away wait
// in a reuse pool keyed by reuse identifier. The number of cells alive depends on the visible height, never on
// the number of rows.
class TableView : public ScrollView {
public:
    using CellFactory = std::function<std::shared_ptr<TableViewCell>(const std::string& reuseIdentifier)>;
    // A data source answering absurd counts must not exhaust memory: rows and sections beyond these are not shown.
    static constexpr int kMaxRows = 1'000'000;
    static constexpr int kMaxSections = 100'000;

    explicit TableView(const Rect& frame = {}, TableViewStyle style = TableViewStyle::Plain);
    ~TableView() override;
    static std::shared_ptr<TableView> create(const Rect& frame = {}, TableViewStyle style = TableViewStyle::Plain);
    std::string typeName() const override { return "TableView"; }

    TableViewStyle style() const { return style_; }

    // Data is first read at the next layout or query, so cells can be registered after the data source is set.
    void setDataSource(std::weak_ptr<TableViewDataSource> dataSource);
    std::shared_ptr<TableViewDataSource> dataSource() const { return dataSource_.lock(); }
    // Also the table's scroll delegate.
    void setDelegate(std::weak_ptr<TableViewDelegate> delegate);
    std::shared_ptr<TableViewDelegate> delegate() const { return delegate_.lock(); }

    // Hairlines under the rows (drawn by the renderer); SingleLine unless a table turns them off.
    TableViewCellSeparatorStyle separatorStyle() const { return separatorStyle_; }
    void setSeparatorStyle(TableViewCellSeparatorStyle style) { separatorStyle_ = style; }

    double rowHeight() const { return rowHeight_; }
    void setRowHeight(double height);
    double sectionHeaderHeight() const { return sectionHeaderHeight_; }
    void setSectionHeaderHeight(double height);
    double sectionFooterHeight() const { return sectionFooterHeight_; }
    void setSectionFooterHeight(double height);

    // Views above the first and below the last section; their own frame height is kept, width follows the table.
    std::shared_ptr<View> tableHeaderView() const { return tableHeaderView_; }
    void setTableHeaderView(std::shared_ptr<View> view);
    std::shared_ptr<View> tableFooterView() const { return tableFooterView_; }
    void setTableFooterView(std::shared_ptr<View> view);

    // --- Cells.
    void registerCell(const std::string& reuseIdentifier, CellFactory factory);
    // A pooled cell (after its prepareForReuse), a new one from the registered factory, or nullptr when the
    // identifier is unknown and the pool is empty.
    std::shared_ptr<TableViewCell> dequeueReusableCell(const std::string& reuseIdentifier);
    // Cells follow changes (scrolling, reloads, resizing) at the next layout pass; these queries lay out pending
    // changes first.
    std::vector<std::shared_ptr<TableViewCell>> visibleCells();
    std::vector<IndexPath> indexPathsForVisibleRows();
    // Only visible rows have cells: nullptr otherwise.
    std::shared_ptr<TableViewCell> cellForRow(const IndexPath& indexPath);
    std::optional<IndexPath> indexPathForCell(const TableViewCell& cell);
    std::optional<IndexPath> indexPathForRowAtPoint(Point point);
    // Section header/footer views currently shown.
    std::shared_ptr<View> headerViewForSection(int section);
    std::shared_ptr<View> footerViewForSection(int section);
    // Cells waiting in the reuse pool (for tests of the reuse rule).
    std::size_t pooledCellCount();

    // --- Data.
    int numberOfSections();
    int numberOfRows(int section);
    // Content coordinates (heights are read from the delegate when needed); an empty rectangle for an index path the table does not have.
    Rect rectForRow(const IndexPath& indexPath);
    Rect rectForSection(int section);
    Rect rectForHeader(int section);
    Rect rectForFooter(int section);

    // Asks the data source again for everything (at the next layout or query); visible cells go back to the pool
    // and are requested anew.
    void reloadData();
    void reloadSections(const std::set<int>& sections, TableViewRowAnimation animation = TableViewRowAnimation::None);
    void reloadRows(const std::vector<IndexPath>& indexPaths,
                    TableViewRowAnimation animation = TableViewRowAnimation::None);
    // The data source has already changed; visible cells and selections move with their rows.
    void insertRows(const std::vector<IndexPath>& indexPaths,
                    TableViewRowAnimation animation = TableViewRowAnimation::None);
    void deleteRows(const std::vector<IndexPath>& indexPaths,
                    TableViewRowAnimation animation = TableViewRowAnimation::None);
    // Re-reads heights without replacing cells.
    void beginUpdates() {}
    void endUpdates();

    void scrollToRow(const IndexPath& indexPath, TableViewScrollPosition position, bool animated);

    // --- Selection.
    bool allowsSelection() const { return allowsSelection_; }
    void setAllowsSelection(bool allows) { allowsSelection_ = allows; }
    bool allowsMultipleSelection() const { return allowsMultipleSelection_; }
    void setAllowsMultipleSelection(bool allows) { allowsMultipleSelection_ = allows; }
    void selectRow(const IndexPath& indexPath, bool animated,
                   TableViewScrollPosition position = TableViewScrollPosition::None);
    void deselectRow(const IndexPath& indexPath, bool animated);
    std::optional<IndexPath> indexPathForSelectedRow();
    std::vector<IndexPath> indexPathsForSelectedRows();
    // A user's tap on a row: selection changes and the delegate hears did-deselect / did-select.
    void userTapRow(const IndexPath& indexPath);

    // --- Editing.
    bool isEditing() const { return editing_; }
    void setEditing(bool editing, bool animated);
    // The title the swipe-to-delete button would show for the row, or nullopt when the row cannot be deleted.
    std::optional<std::string> deleteConfirmationTitle(const IndexPath& indexPath);
    // A user's swipe and tap on the delete button: the data source's commitEditingStyle(Delete) runs when the
    // row is editable with the delete style. Returns whether it ran.
    bool userCommitDelete(const IndexPath& indexPath);
    // The row a swipe left open on its delete button (see TableRowDeleteSwipe), and closing it.
    std::optional<IndexPath> rowShowingDeleteConfirmation() const;
    void hideDeleteConfirmation();
    // The open row's delete button was pressed: the row closes and the delete is committed.
    void deleteConfirmationPressed();

    // While a row is open on its delete button, a touch anywhere else in the table goes to the table itself,
    // which closes the row.
    std::shared_ptr<View> hitTest(Point point, const Event* event = nullptr) override;
    void touchesBegan(const std::vector<Touch>& touches, const Event& event) override;

    void layoutSubviews() override;

protected:
    void visibleRegionDidChange() override;
    // Rows are measured when the offset is set, as the phone's table does when it reloads; cells wait for layout.
    void updateContentSizeIfNeeded() override { ensureGeometry(); }

private:
    struct SectionGeometry {
        double top = 0;
        double headerHeight = 0;
        double rowsTop = 0;
        double footerHeight = 0;
        double bottom = 0;
        int rowCount = 0;
        std::size_t firstRow = 0; // index into rowTops_/rowHeights_
    };

    void rebuildGeometry();
    void dropEverything();
    void ensureGeometry();
    void tile();
    void tilePass(bool reload);
    void scheduleTile();
    void layoutIfPending();
    void enqueue(const std::shared_ptr<TableViewCell>& cell);
    void dropVisibleCells(const std::function<bool(const IndexPath&)>& which);
    void remapIndexPaths(const std::function<std::optional<IndexPath>(const IndexPath&)>& map);
    std::shared_ptr<View> makeSectionView(int section, bool header);
    bool isValid(const IndexPath& indexPath);
    static double sanitizeHeight(double height);

    TableViewStyle style_;
    std::weak_ptr<TableViewDataSource> dataSource_;
    std::weak_ptr<TableViewDelegate> delegate_;
    double rowHeight_ = 44;
    double sectionHeaderHeight_;
    double sectionFooterHeight_;
    std::shared_ptr<View> tableHeaderView_;
    std::shared_ptr<View> tableFooterView_;

    std::map<std::string, CellFactory> factories_;
    ReusePool<TableViewCell> pool_;
    std::map<IndexPath, std::shared_ptr<TableViewCell>> visible_;
    std::map<int, std::shared_ptr<View>> headerViews_;
    std::map<int, std::shared_ptr<View>> footerViews_;
    std::set<IndexPath> selected_;

    std::vector<SectionGeometry> sections_;
    std::vector<double> rowTops_;
    std::vector<double> rowHeights_;
    bool geometryValid_ = false;
    TilePasses tiles_;

    TableViewCellSeparatorStyle separatorStyle_ = TableViewCellSeparatorStyle::SingleLine;
    bool allowsSelection_ = true;
    bool allowsMultipleSelection_ = false;
    bool editing_ = false;
    std::shared_ptr<TableRowDeleteSwipe> deleteSwipe_;
};

} // namespace ui
