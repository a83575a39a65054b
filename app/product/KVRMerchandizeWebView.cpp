/*
 * Supplies the pull distance from the current screen height at each call, so 800 points give 100.
 */
#include "app/product/KVRMerchandizeWebView.h"

#include "platform/ui/Screen.h"

std::shared_ptr<KVRMerchandizeWebView> KVRMerchandizeWebView::create() {
    auto panel = std::make_shared<KVRMerchandizeWebView>();
    panel->wireSelf(panel);
    return panel;
}

double KVRMerchandizeWebView::topPullThreshold() const { return ui::Screen::main().size().height * 0.125; }
