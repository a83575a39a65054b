#pragma once

#include <memory>
#include <optional>

#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/IndexPath.h"

namespace ui {

class PanGestureRecognizer;
class TableView;
class TableViewCell;

// Swipe-to-delete on a table's editable rows (those the data source lets edit, with the delete style). A finger
// dragging such a row to the left slides its content over the delete button, which grows from the right edge;
// let go with more than half of kButtonWidth uncovered, the row stays open on the whole button, otherwise it
// closes. A press on the button commits the delete through the table's data source. While a row is open, any
// other touch of the table (or a drag of it) closes the row and does nothing else.
class TableRowDeleteSwipe : public GestureRecognizerDelegate, public std::enable_shared_from_this<TableRowDeleteSwipe> {
public:
    static constexpr double kButtonWidth = 74;

    // Watches the table's touches from now on.
    static std::shared_ptr<TableRowDeleteSwipe> attach(TableView& table);

    std::optional<IndexPath> openRow() const { return open_ ? row_ : std::nullopt; }
    // Slides the open (or sliding) row back.
    void close();
    // The button of the open row was pressed.
    void commit();

    bool gestureRecognizerShouldBegin(GestureRecognizer& recognizer) override;

private:
    void panned(GestureRecognizer& recognizer);
    std::shared_ptr<TableViewCell> rowCell() const;

    std::weak_ptr<TableView> table_;
    std::shared_ptr<PanGestureRecognizer> pan_;
    // The row being slid or open, and how far its content was slid when the finger took it.
    std::optional<IndexPath> row_;
    bool open_ = false;
    double shiftAtStart_ = 0;
};

} // namespace ui
