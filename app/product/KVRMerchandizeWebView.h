#pragma once

#include <memory>
#include <string>

#include "app/product/KVRDetailWebView.h"

// The accessory page's detail web panel: the glasses page's panel, except that going back to the product table
// takes a longer pull, an eighth of the screen height.
class KVRMerchandizeWebView : public KVRDetailWebView {
public:
    static std::shared_ptr<KVRMerchandizeWebView> create();
    std::string typeName() const override { return "KVRMerchandizeWebView"; }

    double topPullThreshold() const override;
};
