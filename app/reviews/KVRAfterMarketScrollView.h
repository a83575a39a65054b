#pragma once

#include <memory>
#include <string>

#include "platform/ui/ScrollView.h"

class KVRAfterMarketLeftView;
class KVRAfterMarketRightView;

// The after-sales centre's two pages side by side, one screen width each, paged sideways.
class KVRAfterMarketScrollView : public ui::ScrollView {
public:
    explicit KVRAfterMarketScrollView(const ui::Rect& frame);
    static std::shared_ptr<KVRAfterMarketScrollView> create(const ui::Rect& frame);
    std::string typeName() const override { return "KVRAfterMarketScrollView"; }

    std::shared_ptr<KVRAfterMarketLeftView> leftView;
    std::shared_ptr<KVRAfterMarketRightView> rightView;
};
