/*
 * Assembles the accessory page's container from its three panels and hands them back under their
 * own types. The accessors' static casts are unchecked and hold because `create` passes exactly
 * these types to `initUI`; change a panel there and its accessor must change too.
 */
#include "app/product/KVRMerchandizeScrollView.h"

#include "app/product/KVRMerchandizeCommentView.h"
#include "app/product/KVRMerchandizeDetailView.h"
#include "app/product/KVRMerchandizeWebView.h"

std::shared_ptr<KVRMerchandizeScrollView> KVRMerchandizeScrollView::create() {
    auto container = std::make_shared<KVRMerchandizeScrollView>();
    container->initUI(container, KVRMerchandizeDetailView::create(), KVRMerchandizeWebView::create(),
                      KVRMerchandizeCommentView::create());
    return container;
}

// The base's method has the same name, so the call must be qualified; without that it would call
// itself forever.
std::shared_ptr<KVRMerchandizeDetailView> KVRMerchandizeScrollView::detailView() const {
    return std::static_pointer_cast<KVRMerchandizeDetailView>(KVRDetailScrollView::detailView());
}

std::shared_ptr<KVRMerchandizeWebView> KVRMerchandizeScrollView::detailWebView() const {
    return std::static_pointer_cast<KVRMerchandizeWebView>(KVRDetailScrollView::webView());
}

std::shared_ptr<KVRMerchandizeCommentView> KVRMerchandizeScrollView::detailCommentView() const {
    return std::static_pointer_cast<KVRMerchandizeCommentView>(KVRDetailScrollView::commentView());
}
