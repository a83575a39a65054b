/*
 * Shows sections of rows by asking a data source and a delegate for counts, heights, titles and
 * cells, and keeps cells just for the rows in view. Changes mark the geometry or the data as stale
 * and schedule a tile pass. The pass rebuilds flat arrays of row tops and heights, returns cells
 * that left the view to a reuse pool and asks for the ones that came in. Geometry queries refresh
 * the arrays first, while cell queries run a pending pass first. Visible cells and the selection
 * are keyed by index path, so inserting or deleting rows has to renumber both.
 */
#include "platform/ui/TableView.h"

#include <algorithm>
#include <cmath>

#include "platform/ui/Label.h"
#include "platform/ui/TableRowDeleteSwipe.h"
#include "platform/ui/TableViewCell.h"
#include "platform/ui/TableViewHeaderFooterView.h"

namespace ui {


// The delete swipe is not attached here, because it needs shared_from_this(), which has no owner
// to share until construction is over.
TableView::TableView(const Rect& frame, TableViewStyle style)
    : ScrollView(frame), style_(style), sectionHeaderHeight_(style == TableViewStyle::Plain ? 22 : 18),
      sectionFooterHeight_(style == TableViewStyle::Plain ? 22 : 18) {
    setAlwaysBounceVertical(true);
}

TableView::~TableView() = default;

// Tiling, taps and deletes call shared_from_this(), so a table has to be owned by a shared_ptr, as
// it is here.
std::shared_ptr<TableView> TableView::create(const Rect& frame, TableViewStyle style) {
    return std::make_shared<TableView>(frame, style);
}

double TableView::sanitizeHeight(double height) {
    // NaN, infinite and negative heights all count as 0. The binary searches need row bottoms that
    // never decrease, and one NaN or negative height would break that.
    if (!std::isfinite(height) || height < 0) return 0;
    return std::min(height, 1.0e7);
}

void TableView::setDataSource(std::weak_ptr<TableViewDataSource> dataSource) {
    dataSource_ = std::move(dataSource);
    reloadData();
}

void TableView::setDelegate(std::weak_ptr<TableViewDelegate> delegate) {
    delegate_ = delegate;
    // The same object also gets the scroll callbacks, so the base class has to be given it too.
    ScrollView::setDelegate(std::weak_ptr<ScrollViewDelegate>(delegate));
    reloadData();
}

void TableView::setRowHeight(double height) {
    // This is the height of rows for which the delegate gives none. Visible cells stay in place
    // and get new frames in the next pass.
    rowHeight_ = sanitizeHeight(height);
    geometryValid_ = false;
    scheduleTile();
}

void TableView::setSectionHeaderHeight(double height) {
    sectionHeaderHeight_ = sanitizeHeight(height);
    geometryValid_ = false;
    scheduleTile();
}

void TableView::setSectionFooterHeight(double height) {
    sectionFooterHeight_ = sanitizeHeight(height);
    geometryValid_ = false;
    scheduleTile();
}

void TableView::setTableHeaderView(std::shared_ptr<View> view) {
    // Setting the same view again must not take it out of the table and put it back.
    if (tableHeaderView_ == view) return;
    if (tableHeaderView_) tableHeaderView_->removeFromSuperview();
    tableHeaderView_ = std::move(view);
    if (tableHeaderView_) addSubview(tableHeaderView_);
    // The header's height is the starting y of the first section, so a different header moves all
    // the rows.
    geometryValid_ = false;
    scheduleTile();
}

void TableView::setTableFooterView(std::shared_ptr<View> view) {
    if (tableFooterView_ == view) return;
    if (tableFooterView_) tableFooterView_->removeFromSuperview();
    tableFooterView_ = std::move(view);
    if (tableFooterView_) addSubview(tableFooterView_);
    geometryValid_ = false;
    scheduleTile();
}

// --- Cells.

void TableView::registerCell(const std::string& reuseIdentifier, CellFactory factory) {
    factories_[reuseIdentifier] = std::move(factory);
}

std::shared_ptr<TableViewCell> TableView::dequeueReusableCell(const std::string& reuseIdentifier) {
    // A pooled cell comes back as it was last used; the data source has to fill in its content
    // again.
    if (auto cell = pool_.take(reuseIdentifier)) return cell;
    auto factory = factories_.find(reuseIdentifier);
    // Without a registered factory the caller gets null and has to make the cell itself.
    if (factory == factories_.end() || !factory->second) return nullptr;
    auto cell = factory->second(reuseIdentifier);
    // Cells return to the pool under their own identifier, so one left blank by its factory would
    // not be found by the next request for this identifier.
    if (cell && cell->reuseIdentifier().empty()) cell->setReuseIdentifier(reuseIdentifier);
    return cell;
}

std::vector<std::shared_ptr<TableViewCell>> TableView::visibleCells() {
    layoutIfPending();
    std::vector<std::shared_ptr<TableViewCell>> cells;
    cells.reserve(visible_.size());
    // The map is sorted by index path, so the cells come out in that order and not in the order
    // they were created.
    for (const auto& [indexPath, cell] : visible_) cells.push_back(cell);
    return cells;
}

std::vector<IndexPath> TableView::indexPathsForVisibleRows() {
    layoutIfPending();
    std::vector<IndexPath> paths;
    paths.reserve(visible_.size());
    for (const auto& [indexPath, cell] : visible_) paths.push_back(indexPath);
    return paths;
}

std::shared_ptr<TableViewCell> TableView::cellForRow(const IndexPath& indexPath) {
    layoutIfPending();
    // Rows out of view have no cell, so a valid index path can still give null.
    auto it = visible_.find(indexPath);
    return it == visible_.end() ? nullptr : it->second;
}

std::optional<IndexPath> TableView::indexPathForCell(const TableViewCell& cell) {
    layoutIfPending();
    for (const auto& [indexPath, shown] : visible_) {
        // Cells are compared by address; a pooled cell belongs to no row and gives nullopt.
        if (shown.get() == &cell) return indexPath;
    }
    return std::nullopt;
}

std::optional<IndexPath> TableView::indexPathForRowAtPoint(Point point) {
    ensureGeometry();
    // Row bottoms grow monotonically, so the first row ending below the point is the candidate.
    std::size_t lo = 0, hi = rowTops_.size();
    // Finds the first row whose bottom lies below the point. With rows 44 high starting at 0, y 44
    // gives row 1, since a bottom edge belongs to the next row.
    while (lo < hi) {
        std::size_t mid = (lo + hi) / 2;
        if (rowTops_[mid] + rowHeights_[mid] <= point.y) lo = mid + 1;
        else hi = mid;
    }
    // The candidate may start below the point: with a 22 high header, y 10 finds the row at 22 and
    // is rejected, as the point is on the header.
    if (lo >= rowTops_.size() || rowTops_[lo] > point.y || point.x < 0 || point.x >= bounds().width()) {
        return std::nullopt;
    }
    // Taking the last match skips empty sections. With firstRow values 0, 3 and 3, flat row 3
    // steps back to section 2, row 0, and not to the empty section 1.
    auto section = std::upper_bound(sections_.begin(), sections_.end(), lo,
                                    [](std::size_t g, const SectionGeometry& s) { return g < s.firstRow; });
    if (section == sections_.begin()) return std::nullopt;
    --section; // the last section starting at or before the row holds it
    return IndexPath{static_cast<int>(section - sections_.begin()), static_cast<int>(lo - section->firstRow)};
}

std::shared_ptr<View> TableView::headerViewForSection(int section) {
    layoutIfPending();
    auto it = headerViews_.find(section);
    return it == headerViews_.end() ? nullptr : it->second;
}

std::shared_ptr<View> TableView::footerViewForSection(int section) {
    layoutIfPending();
    auto it = footerViews_.find(section);
    return it == footerViews_.end() ? nullptr : it->second;
}

std::size_t TableView::pooledCellCount() {
    // A pending pass may still put cells into the pool or take them out, so it runs before the
    // count.
    layoutIfPending();
    return pool_.size();
}

// --- Data and geometry.

void TableView::ensureGeometry() {
    // A pending reload is applied before answering; cells wait for the next layout.
    if (tiles_.takeReloadOutsidePass()) {
        dropEverything();
        // The cells have just been dropped, so a pass must follow to fill the table again.
        scheduleTile();
    }
    if (!geometryValid_) rebuildGeometry();
}

int TableView::numberOfSections() {
    ensureGeometry();
    return static_cast<int>(sections_.size());
}

int TableView::numberOfRows(int section) {
    ensureGeometry();
    // Out-of-range sections report no rows; isValid relies on this to reject a section that is too
    // large.
    if (section < 0 || section >= static_cast<int>(sections_.size())) return 0;
    return sections_[section].rowCount;
}

bool TableView::isValid(const IndexPath& indexPath) {
    return indexPath.section >= 0 && indexPath.row >= 0 && indexPath.row < numberOfRows(indexPath.section);
}

Rect TableView::rectForRow(const IndexPath& indexPath) {
    // The check also brings the geometry up to date, so the arrays can be indexed right after it.
    if (!isValid(indexPath)) return {};
    // Flat index: row 2 of a section whose firstRow is 3 is entry 5 in rowTops_ and rowHeights_.
    const std::size_t g = sections_[indexPath.section].firstRow + indexPath.row;
    return {0, rowTops_[g], bounds().width(), rowHeights_[g]};
}

Rect TableView::rectForSection(int section) {
    if (section < 0 || section >= numberOfSections()) return {};
    const auto& s = sections_[section];
    // The section's rectangle takes in its header and footer as well as its rows.
    return {0, s.top, bounds().width(), s.bottom - s.top};
}

Rect TableView::rectForHeader(int section) {
    if (section < 0 || section >= numberOfSections()) return {};
    const auto& s = sections_[section];
    return {0, s.top, bounds().width(), s.headerHeight};
}

Rect TableView::rectForFooter(int section) {
    if (section < 0 || section >= numberOfSections()) return {};
    const auto& s = sections_[section];
    return {0, s.bottom - s.footerHeight, bounds().width(), s.footerHeight};
}

// Walks the sections from top to bottom with a running y. A plain section at 0 with a 22 high
// header, two rows of 44 and no footer gets rows at 22 and 66 and ends at 110, where the next one
// starts.
void TableView::rebuildGeometry() {
    auto dataSource = this->dataSource();
    auto delegate = this->delegate();
    sections_.clear();
    rowTops_.clear();
    rowHeights_.clear();
    // Valid before any callback below can ask for it again.
    geometryValid_ = true;

    double y = tableHeaderView_ ? sanitizeHeight(tableHeaderView_->frame().height()) : 0;
    const int sectionCount = dataSource ? std::clamp(dataSource->numberOfSections(*this), 0, kMaxSections) : 0;
    sections_.reserve(sectionCount);
    for (int section = 0; section < sectionCount; ++section) {
        SectionGeometry g;
        g.top = y;
        // The row limit is shared by the whole table: once earlier sections have used up kMaxRows,
        // later ones get no rows.
        const std::size_t room = static_cast<std::size_t>(kMaxRows) - rowTops_.size();
        // A negative count is raised to 0 before the cast, which would otherwise turn it into a
        // huge unsigned number.
        g.rowCount = static_cast<int>(
            std::min<std::size_t>(static_cast<std::size_t>(std::max(0, dataSource->numberOfRows(*this, section))), room));

        // Plain sections show a header or footer only with a title (or an explicit height); grouped ones always
        // leave their spacing.
        auto sectionHeight = [&](bool header) {
            std::optional<double> asked;
            if (delegate) asked = header ? delegate->heightForHeader(*this, section) : delegate->heightForFooter(*this, section);
            // The delegate's answer wins, even when it is 0, and then no title is looked at.
            if (asked) return sanitizeHeight(*asked);
            const double fallback = header ? sectionHeaderHeight_ : sectionFooterHeight_;
            if (style_ == TableViewStyle::Grouped) return fallback;
            const bool titled = header ? dataSource->titleForHeader(*this, section).has_value()
                                       : dataSource->titleForFooter(*this, section).has_value();
            return titled ? fallback : 0.0;
        };
        g.headerHeight = sectionHeight(true);
        y += g.headerHeight;
        g.rowsTop = y;
        g.firstRow = rowTops_.size();
        rowTops_.reserve(rowTops_.size() + g.rowCount);
        rowHeights_.reserve(rowHeights_.size() + g.rowCount);
        for (int row = 0; row < g.rowCount; ++row) {
            double height = rowHeight_;
            if (delegate) {
                if (auto asked = delegate->heightForRow(*this, {section, row})) height = sanitizeHeight(*asked);
            }
            rowTops_.push_back(y);
            rowHeights_.push_back(height);
            y += height;
        }
        g.footerHeight = sectionHeight(false);
        y += g.footerHeight;
        g.bottom = y;
        // Added when complete, so a callback that asks about the section still being measured
        // finds no rows in it.
        sections_.push_back(g);
    }
    if (tableFooterView_) y += sanitizeHeight(tableFooterView_->frame().height());
    // The content is as wide as the table, which leaves nothing to scroll sideways.
    setContentSize({bounds().width(), y});
}

std::shared_ptr<View> TableView::makeSectionView(int section, bool header) {
    if (auto delegate = this->delegate()) {
        auto view = header ? delegate->viewForHeader(*this, section) : delegate->viewForFooter(*this, section);
        // A null view from the delegate is not final: the data source's title is tried next. With
        // neither, the section keeps its measured height but shows nothing there.
        if (view) return view;
    }
    auto dataSource = this->dataSource();
    if (!dataSource) return nullptr;
    auto title = header ? dataSource->titleForHeader(*this, section) : dataSource->titleForFooter(*this, section);
    if (!title) return nullptr;
    auto view = TableViewHeaderFooterView::create(style_ == TableViewStyle::Grouped);
    view->textLabel()->setText(*title);
    return view;
}

void TableView::enqueue(const std::shared_ptr<TableViewCell>& cell) {
    pool_.put(cell->reuseIdentifier(), cell);
}

void TableView::dropVisibleCells(const std::function<bool(const IndexPath&)>& which) {
    for (auto it = visible_.begin(); it != visible_.end();) {
        if (which(it->first)) {
            // The cell is moved out first because erase destroys the map entry, and visible_ no
            // longer lists it when it reaches the pool.
            auto cell = std::move(it->second);
            it = visible_.erase(it);
            enqueue(cell);
        } else {
            ++it;
        }
    }
}

void TableView::remapIndexPaths(const std::function<std::optional<IndexPath>(const IndexPath&)>& map) {
    // Built in a new map, because renumbering in place could overwrite an entry not yet moved: row
    // 1 becoming row 2 would land on the old row 2.
    std::map<IndexPath, std::shared_ptr<TableViewCell>> moved;
    std::vector<std::shared_ptr<TableViewCell>> gone;
    for (auto& [indexPath, cell] : visible_) {
        if (auto to = map(indexPath)) moved[*to] = std::move(cell);
        else gone.push_back(std::move(cell));
    }
    visible_ = std::move(moved);
    // Cells whose row is gone go to the pool after visible_ holds the new numbering.
    for (const auto& cell : gone) enqueue(cell);
    // The selection follows its rows to their new numbers. A removed row drops out of it without a
    // didDeselectRow call.
    std::set<IndexPath> selected;
    for (const auto& indexPath : selected_) {
        if (auto to = map(indexPath)) selected.insert(*to);
    }
    selected_ = std::move(selected);
}

void TableView::reloadData() {
    // After a reload the open row's index path could name a different row, so the swipe is closed
    // first.
    hideDeleteConfirmation();
    // This just notes the reload; the old cells and the selection are dropped by the next pass or
    // by an earlier geometry query.
    tiles_.reload();
    scheduleTile();
}

void TableView::scheduleTile() {
    if (tiles_.schedule()) setNeedsLayout();
}

void TableView::layoutIfPending() {
    // Runs the pass at once instead of waiting for the layout, so callers see cells that match the
    // current data.
    if (tiles_.isPending()) tile();
}

void TableView::dropEverything() {
    // Cells are kept for reuse, while section views are discarded and made again when needed.
    dropVisibleCells([](const IndexPath&) { return true; });
    for (auto& [section, view] : headerViews_) view->removeFromSuperview();
    for (auto& [section, view] : footerViews_) view->removeFromSuperview();
    headerViews_.clear();
    footerViews_.clear();
    selected_.clear();
    geometryValid_ = false;
}

void TableView::reloadSections(const std::set<int>& sections, TableViewRowAnimation) {
    // Dropped cells are asked for again in the next pass. The selection stays as it is, and the
    // pass applies it to the new cells.
    dropVisibleCells([&](const IndexPath& p) { return sections.count(p.section) > 0; });
    for (int section : sections) {
        if (auto it = headerViews_.find(section); it != headerViews_.end()) {
            it->second->removeFromSuperview();
            headerViews_.erase(it);
        }
        if (auto it = footerViews_.find(section); it != footerViews_.end()) {
            it->second->removeFromSuperview();
            footerViews_.erase(it);
        }
    }
    geometryValid_ = false;
    scheduleTile();
}

void TableView::reloadRows(const std::vector<IndexPath>& indexPaths, TableViewRowAnimation) {
    // As a set, a row named twice counts once.
    const std::set<IndexPath> rows(indexPaths.begin(), indexPaths.end());
    dropVisibleCells([&](const IndexPath& p) { return rows.count(p) > 0; });
    geometryValid_ = false;
    scheduleTile();
}

void TableView::insertRows(const std::vector<IndexPath>& indexPaths, TableViewRowAnimation) {
    // Inserted index paths name positions after the update; walking them in ascending order shifts each old row.
    std::vector<IndexPath> inserted = indexPaths;
    // Sorting matters because each shift changes what the next path is compared with. Inserting
    // rows 0 and 2 moves old row 2 first to 3, then to 4; taken in the order 2, 0 with old row 1,
    // the insertion at 2 would be missed and the row would end at 2 instead of 3.
    std::sort(inserted.begin(), inserted.end());
    remapIndexPaths([&](const IndexPath& old) -> std::optional<IndexPath> {
        IndexPath now = old;
        for (const auto& p : inserted) {
            if (p.section == now.section && p.row <= now.row) ++now.row;
        }
        return now;
    });
    geometryValid_ = false;
    scheduleTile();
}

void TableView::deleteRows(const std::vector<IndexPath>& indexPaths, TableViewRowAnimation) {
    // Deleted index paths name positions before the update.
    const std::set<IndexPath> deleted(indexPaths.begin(), indexPaths.end());
    // Each row moves up by the number of deleted rows above it in its section: with 1 and 3
    // deleted, row 5 becomes row 3.
    remapIndexPaths([&](const IndexPath& old) -> std::optional<IndexPath> {
        if (deleted.count(old)) return std::nullopt;
        int shift = 0;
        for (const auto& p : deleted) {
            if (p.section == old.section && p.row < old.row) ++shift;
        }
        return IndexPath{old.section, old.row - shift};
    });
    geometryValid_ = false;
    scheduleTile();
}

void TableView::endUpdates() {
    // Cells in view are kept and given new frames, so this also picks up row heights the delegate
    // has changed.
    geometryValid_ = false;
    scheduleTile();
}

void TableView::scrollToRow(const IndexPath& indexPath, TableViewScrollPosition position, bool animated) {
    if (!isValid(indexPath)) return;
    const Rect row = rectForRow(indexPath);
    const double height = bounds().height();
    Point offset = contentOffset();
    switch (position) {
    case TableViewScrollPosition::Top: offset.y = row.minY() - contentInset().top; break;
    case TableViewScrollPosition::Middle: offset.y = row.midY() - height / 2; break;
    // Puts the row's bottom just above the inset: with a bottom at 500, a height of 400 and an
    // inset of 50, the offset is 150 and the row ends 350 down the table.
    case TableViewScrollPosition::Bottom: offset.y = row.maxY() - height + contentInset().bottom; break;
    case TableViewScrollPosition::None:
        // None scrolls just as far as needed: a row from 900 to 944 in a 400 high table at offset
        // 0 gives 544, and a row already in view leaves the offset alone.
        if (row.minY() < offset.y) offset.y = row.minY();
        else if (row.maxY() > offset.y + height) offset.y = row.maxY() - height;
        break;
    }
    setContentOffset(clampedOffset(offset), animated);
}

// --- Selection.

void TableView::selectRow(const IndexPath& indexPath, bool animated, TableViewScrollPosition position) {
    // The check also applies a pending reload, which clears the selection; done later, that would
    // wipe out the row selected here.
    if (!isValid(indexPath)) return;
    if (!allowsMultipleSelection_) {
        // Loops over a copy, since deselectRow erases from selected_ and would invalidate the
        // iterator.
        for (const auto& other : std::set<IndexPath>(selected_)) {
            if (other != indexPath) deselectRow(other, animated);
        }
    }
    // Recorded before the cell is looked up, because that lookup can run a pass, which reads
    // selected_ for the cells it adds.
    selected_.insert(indexPath);
    // A row out of view has no cell to update; the pass marks it as selected when it scrolls in.
    // The delegate gets no didSelectRow call from here, unlike after a tap.
    if (auto cell = cellForRow(indexPath)) cell->setSelected(true, animated);
    if (position != TableViewScrollPosition::None) scrollToRow(indexPath, position, animated);
}

void TableView::deselectRow(const IndexPath& indexPath, bool animated) {
    selected_.erase(indexPath);
    if (auto cell = cellForRow(indexPath)) cell->setSelected(false, animated);
}

std::optional<IndexPath> TableView::indexPathForSelectedRow() {
    ensureGeometry(); // a pending reload clears the selection
    if (selected_.empty()) return std::nullopt;
    // With several rows selected, this is the first in index path order and not the latest one
    // chosen.
    return *selected_.begin();
}

std::vector<IndexPath> TableView::indexPathsForSelectedRows() {
    ensureGeometry(); // a pending reload clears the selection
    return {selected_.begin(), selected_.end()};
}

void TableView::userTapRow(const IndexPath& indexPath) {
    if (!allowsSelection_ || !isValid(indexPath)) return;
    // The delegate may let go of the last outside reference to the table during a callback; this
    // keeps it alive to the end of the method.
    auto keepAlive = shared_from_this();
    auto delegate = this->delegate();
    // With multiple selection a second tap deselects the row. With single selection it stays
    // selected and didSelectRow is called again.
    if (allowsMultipleSelection_ && selected_.count(indexPath)) {
        deselectRow(indexPath, false);
        if (delegate) delegate->didDeselectRow(*this, indexPath);
        return;
    }
    if (!allowsMultipleSelection_) {
        // The delegate hears about the deselected rows before the newly selected one. The copy
        // lets deselectRow change selected_ during the loop.
        for (const auto& other : std::set<IndexPath>(selected_)) {
            if (other == indexPath) continue;
            deselectRow(other, false);
            if (delegate) delegate->didDeselectRow(*this, other);
        }
    }
    selected_.insert(indexPath);
    if (auto cell = cellForRow(indexPath)) cell->setSelected(true, false);
    if (delegate) delegate->didSelectRow(*this, indexPath);
}

// --- Editing.

void TableView::setEditing(bool editing, bool animated) {
    editing_ = editing;
    // Cells not in view pick up editing_ when a pass adds them.
    for (auto& [indexPath, cell] : visible_) cell->setEditing(editing, animated);
}

// Also serves as the test for whether a row can be deleted: nullopt means it cannot, and the swipe
// does not begin on it.
std::optional<std::string> TableView::deleteConfirmationTitle(const IndexPath& indexPath) {
    auto dataSource = this->dataSource();
    if (!dataSource || !isValid(indexPath) || !dataSource->canEditRow(*this, indexPath)) return std::nullopt;
    auto delegate = this->delegate();
    // Without a delegate, an editable row counts as deletable.
    const auto style = delegate ? delegate->editingStyleForRow(*this, indexPath) : TableViewCellEditingStyle::Delete;
    if (style != TableViewCellEditingStyle::Delete) return std::nullopt;
    std::optional<std::string> title;
    if (delegate) title = delegate->titleForDeleteConfirmationButton(*this, indexPath);
    return title.value_or("Delete");
}

bool TableView::userCommitDelete(const IndexPath& indexPath) {
    // Asked again at commit time, since the data source may have stopped allowing the delete after
    // the swipe began.
    if (!deleteConfirmationTitle(indexPath)) return false;
    auto keepAlive = shared_from_this();
    if (auto dataSource = this->dataSource()) {
        // The table does not remove the row itself; the data source has to change its data and
        // then call deleteRows or reloadData.
        dataSource->commitEditingStyle(*this, TableViewCellEditingStyle::Delete, indexPath);
    }
    return true;
}

std::optional<IndexPath> TableView::rowShowingDeleteConfirmation() const {
    return deleteSwipe_ ? deleteSwipe_->openRow() : std::nullopt;
}

void TableView::hideDeleteConfirmation() {
    if (deleteSwipe_) deleteSwipe_->close();
}

void TableView::deleteConfirmationPressed() {
    // The commit runs data source code, which may release the table while this method is still
    // using it.
    auto keepAlive = shared_from_this();
    if (deleteSwipe_) deleteSwipe_->commit();
}

std::shared_ptr<View> TableView::hitTest(Point point, const Event* event) {
    auto hit = ScrollView::hitTest(point, event);
    const auto open = rowShowingDeleteConfirmation();
    if (!hit || !open) return hit;
    auto cell = cellForRow(*open);
    const bool onTheButton = cell && hit->isDescendantOf(cell.get()) && cell->isDeleteConfirmationButton(*hit);
    // With a row open, touches other than on its button are sent to the table itself, so
    // touchesBegan can close the row and no cell reacts.
    return onTheButton ? hit : std::static_pointer_cast<View>(shared_from_this());
}

void TableView::touchesBegan(const std::vector<Touch>& touches, const Event& event) {
    if (rowShowingDeleteConfirmation()) {
        hideDeleteConfirmation();
        // The touch is used up by closing the row and is not handed on to the scroll view.
        return;
    }
    ScrollView::touchesBegan(touches, event);
}

// --- Tiling.

void TableView::layoutSubviews() {
    // Rows the data source lets delete can be swiped open from the first layout on.
    if (!deleteSwipe_) deleteSwipe_ = TableRowDeleteSwipe::attach(*this);
    ScrollView::layoutSubviews();
    tile();
}

void TableView::visibleRegionDidChange() {
    // A drag of the table closes an open row.
    if (isDragging()) hideDeleteConfirmation();
    scheduleTile();
}

void TableView::tile() {
    // The pass calls the data source and the delegate, which may release the table.
    auto keepAlive = shared_from_this();
    tiles_.run([this](bool reload) { tilePass(reload); });
}

void TableView::tilePass(bool reload) {
    if (reload) dropEverything();
    if (!geometryValid_) rebuildGeometry();
    const double width = bounds().width();
    // The row arrays hold vertical positions alone, so a new width touches just the content size
    // here and the frames set below.
    if (contentSize().width != width) setContentSize({width, contentSize().height});
    const double top = bounds().minY();
    const double bottom = bounds().maxY();

    // Rows: binary search for the first row ending below the top edge, then walk down to the bottom edge.
    std::vector<IndexPath> wanted;
    if (!bounds().isEmpty() && !rowTops_.empty()) {
        std::size_t lo = 0, hi = rowTops_.size();
        // With rows 44 high and a band from 100 to 300, the search stops at row 2, which spans 88
        // to 132, and the walk ends with row 6 at 264, as row 7 starts at 308.
        while (lo < hi) {
            std::size_t mid = (lo + hi) / 2;
            if (rowTops_[mid] + rowHeights_[mid] <= top) lo = mid + 1;
            else hi = mid;
        }
        // The last section starting at or before that row holds it.
        auto holder = std::upper_bound(sections_.begin(), sections_.end(), lo,
                                       [](std::size_t g, const SectionGeometry& sg) { return g < sg.firstRow; });
        std::size_t section = holder == sections_.begin() ? 0 : static_cast<std::size_t>(holder - sections_.begin()) - 1;
        for (std::size_t g = lo; g < rowTops_.size() && rowTops_[g] < bottom; ++g) {
            // A loop and not a single step, because several empty sections may lie between two
            // rows.
            while (section < sections_.size() && g >= sections_[section].firstRow + sections_[section].rowCount) {
                ++section;
            }
            if (section >= sections_.size()) break;
            // Rows without height get no cell, but the walk goes on to the rows after them.
            if (rowHeights_[g] <= 0) continue;
            wanted.push_back({static_cast<int>(section), static_cast<int>(g - sections_[section].firstRow)});
        }
    }
    const std::set<IndexPath> wantedSet(wanted.begin(), wanted.end());
    // Done before new cells are asked for, so the cells of rows that scrolled out can be reused
    // for those coming in.
    dropVisibleCells([&](const IndexPath& p) { return wantedSet.count(p) == 0; });

    auto dataSource = this->dataSource();
    auto delegate = this->delegate();
    for (const auto& indexPath : wanted) {
        if (tiles_.isAskedAgain()) break;
        // A callback may have changed the data under us; the next round sees the new geometry.
        if (!geometryValid_ || indexPath.section >= static_cast<int>(sections_.size()) ||
            indexPath.row >= sections_[indexPath.section].rowCount) {
            tiles_.askAgain();
            break;
        }
        // Worked out afresh for each row, because a callback for an earlier one may have led to a
        // rebuild.
        const std::size_t g = sections_[indexPath.section].firstRow + indexPath.row;
        const Rect frame{0, rowTops_[g], width, rowHeights_[g]};
        if (auto it = visible_.find(indexPath); it != visible_.end()) {
            if (it->second->frame() != frame) it->second->setFrame(frame);
            continue;
        }
        if (!dataSource) break;
        auto cell = dataSource->cellForRow(*this, indexPath);
        // A row without a cell stays blank and is not recorded, so the next pass asks for it
        // again.
        if (!cell) continue;
        // The data source may have asked for a reload while making the cell, which could then
        // belong to outdated data.
        if (tiles_.isAskedAgain()) {
            enqueue(cell); // the next round asks again
            break;
        }
        cell->setFrame(frame);
        // A reused cell still carries the state of its former row, so selection and editing are
        // set again, without animation.
        cell->setSelected(selected_.count(indexPath) > 0, false);
        if (cell->isEditing() != editing_) cell->setEditing(editing_, false);
        // Index 0 puts the cell beneath the other subviews, so section headers and footers are
        // drawn over it.
        insertSubview(cell, 0);
        cell->layoutIfNeeded();
        // Recorded before willDisplayCell, so the cell already counts as visible when the delegate
        // is called.
        visible_[indexPath] = cell;
        if (delegate) delegate->willDisplayCell(*this, *cell, indexPath);
    }

    // Section headers and footers that intersect the visible band.
    auto placeSectionViews = [&](bool header) {
        auto& views = header ? headerViews_ : footerViews_;
        std::set<int> shown;
        // Section bottoms never decrease, so a binary search can skip the sections that end above
        // the band.
        auto first = std::partition_point(sections_.begin(), sections_.end(),
                                          [&](const SectionGeometry& sg) { return sg.bottom <= top; });
        for (auto s = static_cast<std::size_t>(first - sections_.begin()); s < sections_.size() && !tiles_.isAskedAgain(); ++s) {
            const auto& g = sections_[s];
            if (g.bottom <= top) continue;
            if (g.top >= bottom) break;
            const double y = header ? g.top : g.bottom - g.footerHeight;
            const double h = header ? g.headerHeight : g.footerHeight;
            // A section in view can have its header out of view: for one from 100 to 500 with a 22
            // high header and the band starting at 200, the header ended at 122.
            if (h <= 0 || y + h <= top || y >= bottom) continue;
            const int section = static_cast<int>(s);
            auto it = views.find(section);
            // A view is made once and reused while it stays in view; later passes just set its
            // frame.
            if (it == views.end()) {
                auto view = makeSectionView(section, header);
                if (!view) continue;
                it = views.emplace(section, std::move(view)).first;
            }
            it->second->setFrame({0, y, width, h});
            if (it->second->superview().get() != this) addSubview(it->second);
            shown.insert(section);
        }
        // Views that left the band are dropped and not pooled, so they are made again when the
        // section scrolls back.
        for (auto it = views.begin(); it != views.end();) {
            if (shown.count(it->first)) {
                ++it;
            } else {
                it->second->removeFromSuperview();
                it = views.erase(it);
            }
        }
    };
    placeSectionViews(true);
    placeSectionViews(false);

    if (tableHeaderView_) {
        // The width follows the table and the height is the view's own. rebuildGeometry reads that
        // height, so resizing the view moves the rows only after a rebuild.
        tableHeaderView_->setFrame({0, 0, width, tableHeaderView_->frame().height()});
    }
    if (tableFooterView_) {
        const double h = tableFooterView_->frame().height();
        // Sits at the end of the content: with a content height of 1000 and a 50 high footer, it
        // starts at 950.
        tableFooterView_->setFrame({0, contentSize().height - h, width, h});
    }
}

} // namespace ui
