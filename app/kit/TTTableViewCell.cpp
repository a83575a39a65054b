/*
 * Looks for the toolkit's internal scroll view once, at construction; a subview added later needs
 * another call to disableDelaysContentTouches.
 */
#include "app/kit/TTTableViewCell.h"

#include "platform/ui/ScrollView.h"

TTTableViewCell::TTTableViewCell(ui::TableViewCellStyle style, std::string reuseIdentifier)
    : ui::TableViewCell(style, std::move(reuseIdentifier)) {
    disableDelaysContentTouches();
}

void TTTableViewCell::disableDelaysContentTouches() {
    for (const auto& subview : subviews()) {
        // Matching by type name rather than by class spares the app's own scroll views.
        if (subview->typeName() != kCellScrollViewTypeName) continue;
        if (auto scroll = std::dynamic_pointer_cast<ui::ScrollView>(subview)) scroll->setDelaysContentTouches(false);
        return;
    }
}
