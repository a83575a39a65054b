#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "platform/base/Json.h"
#include "platform/ui/Button.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TableViewDataSource.h"
#include "platform/ui/TableViewDelegate.h"

// A page of the review or after-sales centre: a table of the server's entries (dictionaries, in the reply's order)
// that is its own data source and delegate. An empty list shows one row, as high as the table, with the cell's
// empty face. Selecting a row does nothing; the rows' buttons report the entry their row shows at the moment of
// the tap (cells are reused while scrolling).
class KVREntryListView : public ui::TableView, public ui::TableViewDataSource, public ui::TableViewDelegate {
public:
    explicit KVREntryListView(const ui::Rect& frame);

    base::Json dataArr = base::Json::array();

    // Keeps the entries (objects only) and reloads.
    void loadData(const base::Json& entries);
    // The entry a cell of this table shows now; nothing for the empty row or a cell not in the table.
    const base::Json* entryForCell(const ui::TableViewCell& cell);

    using ui::TableView::cellForRow;
    using ui::TableView::numberOfRows;
    int numberOfRows(ui::TableView& tableView, int section) override;
    std::shared_ptr<ui::TableViewCell> cellForRow(ui::TableView& tableView, const ui::IndexPath& indexPath) override;
    std::optional<double> heightForRow(ui::TableView& tableView, const ui::IndexPath& indexPath) override;
    void didSelectRow(ui::TableView& tableView, const ui::IndexPath& indexPath) override;

protected:
    // Sets the table up as its own data source and delegate; subclasses' factories call it.
    static void becomeOwnSource(const std::shared_ptr<KVREntryListView>& list);
    // Calls `handler` with the entry of the cell's row whenever the button is tapped.
    void wireButton(const std::shared_ptr<ui::Button>& button, const std::shared_ptr<ui::TableViewCell>& cell,
                    std::function<void(KVREntryListView& list, const base::Json& entry)> handler);

    virtual double entryRowHeight() const = 0;
    virtual std::string reuseIdentifier() const = 0;
    // A new cell of the row kind, its buttons wired.
    virtual std::shared_ptr<ui::TableViewCell> makeCell() = 0;
    virtual void fillCell(ui::TableViewCell& cell, const base::Json& entry) = 0;
    virtual void fillEmptyCell(ui::TableViewCell& cell) = 0;
};

// A page whose rows are all of one cell kind, which gives its row height (kRowHeight), its reuse identifier
// (kReuseIdentifier) and its two faces (loadCellData for an entry, loadNoneStyle for the empty list).
template <class Cell>
class KVRCellListView : public KVREntryListView {
public:
    using KVREntryListView::KVREntryListView;

protected:
    double entryRowHeight() const override { return Cell::kRowHeight; }
    std::string reuseIdentifier() const override { return Cell::kReuseIdentifier; }
    void fillCell(ui::TableViewCell& cell, const base::Json& entry) override {
        if (auto* row = dynamic_cast<Cell*>(&cell)) row->loadCellData(entry);
    }
    void fillEmptyCell(ui::TableViewCell& cell) override {
        if (auto* row = dynamic_cast<Cell*>(&cell)) row->loadNoneStyle();
    }
};
