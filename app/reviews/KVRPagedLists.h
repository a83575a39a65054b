#pragma once

#include <memory>

namespace ui {
class ScrollView;
class View;
} // namespace ui

// The layout the two-list screens share: two full-width pages side by side in a scroll view that pages sideways,
// without bounce or scroll indicators.
struct KVRPagedLists {
    static void arrange(ui::ScrollView& pages, const std::shared_ptr<ui::View>& left,
                        const std::shared_ptr<ui::View>& right);
};
