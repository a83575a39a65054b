/*
 * Turns a JSON array into table rows and leads a tap on a row's button back to the entry behind
 * it. loadData replaces dataArr and reloads; the row count, the heights and the cells are then all
 * worked out from dataArr, and an empty array is their shared sign for the placeholder row.
 * Subclasses supply the cells, their two faces and the row height through the virtual methods. The
 * constructor sets no data source, so becomeOwnSource has to be called once a shared_ptr owns the
 * list.
 */
#include "app/reviews/KVREntryListView.h"

#include <nlohmann/json.hpp>

#include "app/reviews/ReviewReplyValues.h"
#include "platform/ui/TableViewCell.h"

KVREntryListView::KVREntryListView(const ui::Rect& frame) : ui::TableView(frame, ui::TableViewStyle::Plain) {
    setBackgroundColor(ui::Color::white());
    setSeparatorStyle(ui::TableViewCellSeparatorStyle::None);
    setShowsVerticalScrollIndicator(false);
    setShowsHorizontalScrollIndicator(false);
}

// Takes the owning pointer because a weak reference to the list can't be made in its constructor.
// The references are weak so that the list doesn't keep itself alive.
void KVREntryListView::becomeOwnSource(const std::shared_ptr<KVREntryListView>& list) {
    list->setDataSource(std::weak_ptr<ui::TableViewDataSource>(list));
    list->setDelegate(std::weak_ptr<ui::TableViewDelegate>(list));
}

void KVREntryListView::loadData(const base::Json& entries) {
    dataArr = reviewreply::objects(&entries);
    reloadData();
}

// Treat the pointer as good only until dataArr changes; copy the entry to keep it across a reload.
const base::Json* KVREntryListView::entryForCell(const ui::TableViewCell& cell) {
    const auto indexPath = indexPathForCell(cell);
    return indexPath ? reviewreply::entryAt(dataArr, indexPath->row) : nullptr;
}

void KVREntryListView::wireButton(const std::shared_ptr<ui::Button>& button,
                                  const std::shared_ptr<ui::TableViewCell>& cell,
                                  std::function<void(KVREntryListView& list, const base::Json& entry)> handler) {
    std::weak_ptr<ui::View> weakList = weak_from_this();
    std::weak_ptr<ui::TableViewCell> weakCell = cell;
    // The row is looked up at the tap, so a cell wired once and reused from row 2 for row 9
    // reports entry 9. Strong captures could keep the cell and the list alive through the button's
    // own action.
    button->addAction(ui::ControlEvent::TouchUpInside, [weakList, weakCell, handler](ui::Control&) {
        auto list = std::dynamic_pointer_cast<KVREntryListView>(weakList.lock());
        auto shown = weakCell.lock();
        if (!list || !shown) return;
        // A copy: the handler may reload the list.
        if (const base::Json* entry = list->entryForCell(*shown)) handler(*list, base::Json(*entry));
    });
}

int KVREntryListView::numberOfRows(ui::TableView&, int) {
    // The count is capped before it is narrowed to int. The one row for an empty array is what
    // makes the table ask for a cell to carry the empty face.
    return dataArr.empty() ? 1 : static_cast<int>(std::min<std::size_t>(dataArr.size(), ui::TableView::kMaxRows));
}

std::optional<double> KVREntryListView::heightForRow(ui::TableView& tableView, const ui::IndexPath&) {
    return dataArr.empty() ? tableView.frame().height() : entryRowHeight();
}

std::shared_ptr<ui::TableViewCell> KVREntryListView::cellForRow(ui::TableView& tableView,
                                                                const ui::IndexPath& indexPath) {
    auto cell = tableView.dequeueReusableCell(reuseIdentifier());
    if (!cell) cell = makeCell();
    // A reused cell may still carry its previous face, so one of the two fills runs on every call.
    if (const base::Json* entry = reviewreply::entryAt(dataArr, indexPath.row)) {
        fillCell(*cell, *entry);
    } else {
        fillEmptyCell(*cell);
    }
    return cell;
}

void KVREntryListView::didSelectRow(ui::TableView& tableView, const ui::IndexPath& indexPath) {
    tableView.deselectRow(indexPath, false);
}
