/*
 * Delivers touches to the content without delay and lets a drag cancel them on interactive
 * subviews.
 */
#include "app/kit/TTScrollView.h"

TTScrollView::TTScrollView(const ui::Rect& frame) : ui::ScrollView(frame) { setDelaysContentTouches(false); }

bool TTScrollView::touchesShouldCancelInContentView(ui::View& view) {
    return view.isUserInteractionEnabled() || ui::ScrollView::touchesShouldCancelInContentView(view);
}
