#pragma once

#include "platform/ui/TableViewCell.h"

// A cell whose own internal scroll view (the toolkit's "UITableViewCellScrollView", when the cell has one) does
// not delay touches to its controls. Scroll views the app puts into the cell keep their own settings.
class TTTableViewCell : public ui::TableViewCell {
public:
    // The type name of the internal scroll view some toolkits place directly under a cell.
    static constexpr const char* kCellScrollViewTypeName = "UITableViewCellScrollView";

    explicit TTTableViewCell(ui::TableViewCellStyle style = ui::TableViewCellStyle::Default,
                             std::string reuseIdentifier = {});
    std::string typeName() const override { return "TTTableViewCell"; }
    // Turns off the delay of the first direct subview that is the internal scroll view; nothing without one.
    void disableDelaysContentTouches();
};
