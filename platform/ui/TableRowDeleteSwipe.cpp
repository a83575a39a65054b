/*
 * Turns a leftward pan on a table row into a slide that uncovers a delete button.
 * gestureRecognizerShouldBegin picks the row, panned moves its cell with the finger and decides on
 * release, and close or commit ends the slide. The row is held as an index path and its cell
 * looked up anew for each step.
 */
#include "platform/ui/TableRowDeleteSwipe.h"

#include <algorithm>
#include <cmath>

#include "platform/ui/PanGestureRecognizer.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TableViewCell.h"

namespace ui {

std::shared_ptr<TableRowDeleteSwipe> TableRowDeleteSwipe::attach(TableView& table) {
    auto swipe = std::make_shared<TableRowDeleteSwipe>();
    swipe->table_ = std::static_pointer_cast<TableView>(table.shared_from_this());
    // A strong capture would make a cycle: the swipe owns the recognizer, whose handler would own
    // the swipe.
    std::weak_ptr<TableRowDeleteSwipe> weak = swipe;
    swipe->pan_ = std::make_shared<PanGestureRecognizer>([weak](GestureRecognizer& recognizer) {
        if (auto self = weak.lock()) self->panned(recognizer);
    });
    swipe->pan_->setDelegate(weak);
    table.addGestureRecognizer(swipe->pan_);
    return swipe;
}

std::shared_ptr<TableViewCell> TableRowDeleteSwipe::rowCell() const {
    auto table = table_.lock();
    return table && row_ ? table->cellForRow(*row_) : nullptr;
}

bool TableRowDeleteSwipe::gestureRecognizerShouldBegin(GestureRecognizer&) {
    auto table = table_.lock();
    if (!table || table->isEditing() || open_) return false;
    // Sideways and to the left, on a row that can be deleted.
    const Point moved = pan_->translationInView(table.get());
    // Moving (-10, 4) begins a swipe and (-4, 10) does not; zero movement fails too.
    if (!(moved.x < 0) || std::abs(moved.x) < std::abs(moved.y)) return false;
    const Point now = pan_->locationInView(table.get());
    // Subtracting the movement finds the row first touched: now at x 200 after moving -30, the
    // finger started at 230.
    auto row = table->indexPathForRowAtPoint({now.x - moved.x, now.y - moved.y});
    if (!row || !table->deleteConfirmationTitle(*row) || !table->cellForRow(*row)) return false;
    row_ = row;
    shiftAtStart_ = 0;
    return true;
}

void TableRowDeleteSwipe::panned(GestureRecognizer&) {
    auto table = table_.lock();
    auto cell = rowCell();
    if (!table || !cell) {
        row_.reset();
        return;
    }
    const auto title = table->deleteConfirmationTitle(*row_);
    const double shift = std::max(0.0, shiftAtStart_ - pan_->translationInView(table.get()).x);
    switch (pan_->state()) {
    case GestureRecognizerState::Began:
    case GestureRecognizerState::Changed: cell->showDeleteConfirmation(title.value_or(""), shift); return;
    case GestureRecognizerState::Ended:
        // Half the button is 37, so a slide of exactly 37 closes and 38 opens.
        if (title && shift > kButtonWidth / 2) {
            open_ = true;
            cell->showDeleteConfirmation(*title, kButtonWidth);
        } else {
            close();
        }
        return;
    default: close(); return;
    }
}

void TableRowDeleteSwipe::close() {
    if (auto cell = rowCell()) cell->showDeleteConfirmation({}, 0);
    row_.reset();
    open_ = false;
}

void TableRowDeleteSwipe::commit() {
    auto table = table_.lock();
    // Read before close(), which clears the row and the open flag.
    const auto row = openRow();
    close();
    if (table && row) table->userCommitDelete(*row);
}

} // namespace ui
