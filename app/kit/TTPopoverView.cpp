/*
 * Shows the view through a dimmed presentation, whose background touch leads back to
 * dismissModalView.
 */
#include "app/kit/TTPopoverView.h"

void TTPopoverView::popoverFromView(const std::shared_ptr<ui::View>& view) {
    if (!view) return;
    ui::Rect b = view->bounds();
    std::weak_ptr<ui::View> weak = weak_from_this();
    // A 320 × 480 view with origin 0, 0 gives the rectangle {0, 44, 320, 436}.
    dimming_.present(shared_from_this(), view, {b.x(), kUndimmedTop, b.width(), b.height() - kUndimmedTop}, [weak] {
        if (auto self = std::dynamic_pointer_cast<TTPopoverView>(weak.lock())) self->dismissModalView();
    }, "popover_background");
}

void TTPopoverView::dismissModalView() { dimming_.dismiss(shared_from_this(), true); }
