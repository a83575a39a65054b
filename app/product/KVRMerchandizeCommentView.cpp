/*
 * Builds the accessory review panel and wires it once a shared pointer owns it.
 */
#include "app/product/KVRMerchandizeCommentView.h"

std::shared_ptr<KVRMerchandizeCommentView> KVRMerchandizeCommentView::create() {
    auto panel = std::make_shared<KVRMerchandizeCommentView>();
    panel->wireSelf(panel);
    return panel;
}
