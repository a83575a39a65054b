#pragma once

#include <memory>

#include "app/kit/SortBarView.h"

// The function-detail screen's sort bar: three sort buttons, each a third of the screen wide.
class SortOptionView : public SortBarView {
public:
    explicit SortOptionView(const ui::Rect& frame = {}) : SortBarView(frame, false) {}
    std::string typeName() const override { return "SortOptionView"; }

    // The try-on option view of the screen that owns the bar; the bar never reads it.
    std::shared_ptr<ui::View> tryView;
};
