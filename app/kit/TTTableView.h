#pragma once

#include "platform/ui/TableView.h"

// A table whose controls react on touch down and still let a drag that starts on them scroll the table.
class TTTableView : public ui::TableView {
public:
    explicit TTTableView(const ui::Rect& frame = {}, ui::TableViewStyle style = ui::TableViewStyle::Plain);
    std::string typeName() const override { return "TTTableView"; }
    bool touchesShouldCancelInContentView(ui::View& view) override;
};
