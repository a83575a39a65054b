#pragma once

#include <memory>
#include <string>

#include "app/product/KVRDetailCommentView.h"

// The accessory page's review panel: the glasses page's panel with its own row reuse identifier.
class KVRMerchandizeCommentView : public KVRDetailCommentView {
public:
    static std::shared_ptr<KVRMerchandizeCommentView> create();
    std::string typeName() const override { return "KVRMerchandizeCommentView"; }

    std::string cellReuseIdentifier() const override { return "commentList"; }
};
