#pragma once

#include <memory>
#include <string>

#include "app/product/KVRDetailScrollView.h"

class KVRMerchandizeDetailView;
class KVRMerchandizeWebView;
class KVRMerchandizeCommentView;

// The body of the accessory product page: the same stacked panels as the glasses page, holding the accessory
// table, the accessory web panel (which needs a longer pull, H/8, to go back to the table) and the accessory
// review panel.
class KVRMerchandizeScrollView : public KVRDetailScrollView {
public:
    static std::shared_ptr<KVRMerchandizeScrollView> create();
    std::string typeName() const override { return "KVRMerchandizeScrollView"; }

    std::shared_ptr<KVRMerchandizeDetailView> detailView() const;
    std::shared_ptr<KVRMerchandizeWebView> detailWebView() const;
    std::shared_ptr<KVRMerchandizeCommentView> detailCommentView() const;
};
