#pragma once

#include <string>

#include "app/product/detailSelectFrameHeadView.h"

// Section header of the accessory frame sheet's grid (the glasses sheet's header).
class MerchandizeSelectFrameHeadView : public detailSelectFrameHeadView {
public:
    static constexpr const char* kReuseIdentifier = "detailHeader";

    using detailSelectFrameHeadView::detailSelectFrameHeadView;
    std::string typeName() const override { return "MerchandizeSelectFrameHeadView"; }
};
