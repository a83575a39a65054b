/*
 * Passes touches to the content without delay, and allows the touch to be taken back from a view
 * with interaction enabled once it turns into a drag.
 */
#include "app/kit/TTTableView.h"

TTTableView::TTTableView(const ui::Rect& frame, ui::TableViewStyle style) : ui::TableView(frame, style) {
    setDelaysContentTouches(false);
}

bool TTTableView::touchesShouldCancelInContentView(ui::View& view) {
    return view.isUserInteractionEnabled() || ui::TableView::touchesShouldCancelInContentView(view);
}
