#pragma once

#include "platform/ui/ScrollView.h"

// A scroll view whose controls react on touch down and still let a drag that starts on them scroll.
class TTScrollView : public ui::ScrollView {
public:
    explicit TTScrollView(const ui::Rect& frame = {});
    std::string typeName() const override { return "TTScrollView"; }
    bool touchesShouldCancelInContentView(ui::View& view) override;
};
