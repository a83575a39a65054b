#pragma once

#include "app/kit/SortBarView.h"

// The mall's sort bar: the three sort buttons and 筛选 (code 7), each a quarter of the screen wide.
class SortAndFilterOptionView : public SortBarView {
public:
    explicit SortAndFilterOptionView(const ui::Rect& frame = {}) : SortBarView(frame, true) {}
    std::string typeName() const override { return "SortAndFilterOptionView"; }
};
