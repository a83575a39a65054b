/*
 * Shows one or two lists in a popover and reports the choice to a delegate. Both tables use the
 * same ListSource, which forwards to the picker, where the table's address tells the lists apart.
 * selectedIndexPath ties them together: its section is the row chosen in the first list and
 * decides what the second one shows, its row is the choice in the second. A new choice in the
 * first list therefore resets the row, and presenting reloads the lists before marking the held
 * choice.
 */
#include "app/kit/TTPickerView.h"

#include "app/kit/TTPickerCell.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/Nib.h"

// Answers for the picker's lists. The picker owns it and the lists hold it weakly, so it can be wired in the
// constructor (before the picker is shared) and never outlives the picker it points to.
class TTPickerView::ListSource : public ui::TableViewDataSource, public ui::TableViewDelegate {
public:
    explicit ListSource(TTPickerView& picker) : picker_(picker) {}
    int numberOfRows(ui::TableView& tableView, int section) override { return picker_.numberOfRows(tableView, section); }
    std::shared_ptr<ui::TableViewCell> cellForRow(ui::TableView& tableView, const ui::IndexPath& indexPath) override {
        return picker_.cellForRow(tableView, indexPath);
    }
    void didSelectRow(ui::TableView& tableView, const ui::IndexPath& indexPath) override {
        picker_.didSelectRow(tableView, indexPath);
    }

private:
    TTPickerView& picker_;
};

TTPickerView::TTPickerView(const ui::Rect& frame) : ui::View(frame), lists_(std::make_shared<ListSource>(*this)) {
    // makeList hands lists_ to the table, so the source has to exist by now; the initialiser list
    // has made it.
    tableView1_ = makeList(bounds());
    addSubview(tableView1_);
    setHidden(true);
}

TTPickerView::~TTPickerView() = default;

std::shared_ptr<TTPickerView> TTPickerView::create(const ui::Rect& frame) {
    return std::make_shared<TTPickerView>(frame);
}

std::shared_ptr<ui::TableView> TTPickerView::makeList(const ui::Rect& frame) {
    auto table = ui::TableView::create(frame);
    table->setShowsVerticalScrollIndicator(false);
    table->setSeparatorStyle(ui::TableViewCellSeparatorStyle::None);
    table->setDataSource(lists_);
    table->setDelegate(lists_);
    return table;
}

void TTPickerView::setNumberOfComponents(int count) {
    numberOfComponents_ = count;
    // The second list is made once, at the first count above one, and takes the width to the right
    // of kSecondListX. The frame comes from the bounds at that moment.
    if (count > 1 && !tableView2_) {
        ui::Rect b = bounds();
        tableView2_ = makeList({kSecondListX, b.y(), b.width() - kSecondListX, b.height()});
        addSubview(tableView2_);
    }
}

void TTPickerView::presentPopoverFromRect(const ui::Rect&, const std::shared_ptr<ui::View>& view, bool) {
    if (!view) return;
    // The closure goes to dimming_, a member of the picker, so it holds the picker weakly; a
    // strong pointer kept there would form a cycle.
    std::weak_ptr<ui::View> weak = weak_from_this();
    setHidden(false);
    dimming_.present(shared_from_this(), view, view->bounds(), [weak] {
        if (auto self = std::dynamic_pointer_cast<TTPickerView>(weak.lock())) self->dismissPopoverAnimated(true);
    }, "picker_background");

    // The first presentation preselects the first row of the first section without telling the
    // delegate. Later ones start from the choice still held.
    if (!selectedIndexPath) selectedIndexPath = ui::IndexPath::forRow(0, 0);
    tableView1_->reloadData();
    markRow(*tableView1_, selectedIndexPath->section);
    if (numberOfComponents_ > 1 && tableView2_) {
        tableView2_->reloadData();
        markRow(*tableView2_, selectedIndexPath->row);
    }
}

// A fade that is cut short leaves the picker and its background in place, transparent.
void TTPickerView::dismissPopoverAnimated(bool) { dimming_.dismiss(shared_from_this(), false); }

void TTPickerView::markRow(ui::TableView& table, int row) {
    // Layout comes first so that the reloaded table has its cells in place. A row without a cell
    // stays unmarked; selectedIndexPath is not changed here.
    table.layoutIfNeeded();
    if (auto cell = table.cellForRow(ui::IndexPath::forRow(row, 0))) cell->setSelected(true, false);
}

void TTPickerView::tellDelegate(const ui::IndexPath& indexPath) {
    if (auto strong = delegate.lock()) strong->didSelectAtIndexPath(*this, indexPath);
}

int TTPickerView::numberOfRows(ui::TableView& tableView, int) {
    // Without a data source both lists are empty. The second is also empty while no section is
    // chosen, since its rows depend on one.
    auto source = dataSource.lock();
    if (!source) return 0;
    if (&tableView == tableView1_.get()) return source->numberOfSectionsInPickerView(*this);
    if (!selectedIndexPath) return 0;
    return source->numberOfRowsInSection(*this, selectedIndexPath->section);
}

std::shared_ptr<ui::TableViewCell> TTPickerView::cellForRow(ui::TableView& tableView, const ui::IndexPath& indexPath) {
    auto source = dataSource.lock();
    if (&tableView == tableView1_.get()) {
        // A reused cell is tried first, then the nib, then a cell built in code, so the pointer is
        // set before the labels are used, even when the nib gives no such cell.
        auto cell = std::dynamic_pointer_cast<TTPickerCell>(tableView.dequeueReusableCell(TTPickerCell::kNibName));
        if (!cell) cell = std::dynamic_pointer_cast<TTPickerCell>(ui::Nib::loadFirst(TTPickerCell::kNibName));
        if (!cell) cell = std::make_shared<TTPickerCell>();
        if (!source) return cell;
        cell->nameLabel->setText(source->titleForSection(*this, indexPath.row));
        if (auto icon = source->iconForSection(*this, indexPath.row)) {
            cell->iconView->setImageWithURL(*icon);
        } else {
            ui::Rect frame = cell->nameLabel->frame();
            cell->nameLabel->setFrame({25, frame.y(), frame.width(), frame.height()});
        }
        return cell;
    }
    auto cell = tableView.dequeueReusableCell(kRowCellIdentifier);
    // The styling is applied only when a cell is made, as a reused one keeps it; the text is set
    // on every pass below.
    if (!cell) {
        cell = ui::TableViewCell::create(ui::TableViewCellStyle::Default, kRowCellIdentifier);
        cell->textLabel()->setTextColor(ui::Color::darkGray());
        cell->textLabel()->setFont(ui::Font::systemFont(15));
        cell->setIndentationLevel(2);
        cell->setSelectionStyle(ui::TableViewCellSelectionStyle::Gray);
    }
    if (source && selectedIndexPath) {
        cell->textLabel()->setText(source->titleForRow(*this, indexPath.row, selectedIndexPath->section));
    }
    return cell;
}

void TTPickerView::didSelectRow(ui::TableView& tableView, const ui::IndexPath& indexPath) {
    auto source = dataSource.lock();
    if (&tableView == tableView1_.get()) {
        int section = indexPath.row;
        // Tapping the section already chosen changes nothing and does not tell the delegate.
        if (selectedIndexPath && selectedIndexPath->section == section) return;
        if (selectedIndexPath) {
            // The old mark is taken off by hand, because markRow sets it on the cell directly. A
            // previous row without a cell has nothing to clear.
            if (auto previous = tableView1_->cellForRow(ui::IndexPath::forRow(selectedIndexPath->section, 0))) {
                previous->setSelected(false, false);
            }
        }
        // Row -1 means that a section is chosen but no row in it yet. Tapping the third entry
        // gives section 2, row -1; if that section has rows and the second list is in use, the
        // delegate hears nothing until a row is tapped there, and otherwise it is told at once
        // with row -1.
        selectedIndexPath = ui::IndexPath::forRow(-1, section);
        int rows = source ? source->numberOfRowsInSection(*this, section) : 0;
        if (rows > 0 && numberOfComponents_ > 1 && tableView2_) {
            tableView2_->reloadData();
            return;
        }
        tellDelegate(*selectedIndexPath);
        return;
    }
    // A tap in the second list completes the choice with the section held: after section 2,
    // tapping the fifth row reports section 2, row 4. Tapping the same row again reports it again.
    int section = selectedIndexPath ? selectedIndexPath->section : 0;
    selectedIndexPath = ui::IndexPath::forRow(indexPath.row, section);
    tellDelegate(*selectedIndexPath);
}
