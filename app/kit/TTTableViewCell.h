#pragma once

#include "platform/ui/TableViewCell.h"

// A cell whose own internal scroll view (when it has one) does not delay touches to its controls.
class TTTableViewCell : public ui::TableViewCell {
public:
    explicit TTTableViewCell(ui::TableViewCellStyle style = ui::TableViewCellStyle::Default,
                             std::string reuseIdentifier = {});
    std::string typeName() const override { return "TTTableViewCell"; }
    void disableDelaysContentTouches();
};
