/*
 * Keeps a refreshing flag: a pull sets it and sends ValueChanged, and further pulls do nothing
 * until endRefreshing.
 */
#include "platform/ui/RefreshControl.h"

namespace ui {

RefreshControl::RefreshControl() : Control(Rect{0, -kHeight, 320, kHeight}) {}

std::shared_ptr<RefreshControl> RefreshControl::create() { return std::make_shared<RefreshControl>(); }

void RefreshControl::beginRefreshing() { refreshing_ = true; }

void RefreshControl::endRefreshing() { refreshing_ = false; }

void RefreshControl::userDidPull() {
    if (refreshing_ || !isEnabled()) return;
    auto keepAlive = shared_from_this();
    // Set before sending, so a handler that calls endRefreshing at once leaves it cleared.
    refreshing_ = true;
    sendActionsForControlEvents(ControlEvent::ValueChanged);
}

} // namespace ui
