#pragma once

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <memory>

#include "platform/ui/ImageView.h"
#include "platform/ui/ScrollView.h"

namespace ui {

// Keeps one image view per page of a horizontally paged scroll view, for the visible page and its neighbours only:
// pages that moved away are removed, pages that came near are made with `fill` and added. So a viewer of a thousand
// pictures holds three image views.
inline void layOutNearbyPages(ScrollView& scrollView, Size pageSize, int pageCount, ContentMode contentMode,
                              std::map<int, std::shared_ptr<ImageView>>& pages,
                              const std::function<void(ImageView& page, int index)>& fill) {
    if (pageSize.width <= 0 || pageCount <= 0) return;
    const double offset = scrollView.contentOffset().x;
    const int first = std::clamp(static_cast<int>(std::floor(offset / pageSize.width)) - 1, 0, pageCount - 1);
    const int last =
        std::clamp(static_cast<int>(std::floor((offset + pageSize.width - 1) / pageSize.width)) + 1, 0, pageCount - 1);
    for (auto it = pages.begin(); it != pages.end();) {
        if (it->first < first || it->first > last) {
            it->second->removeFromSuperview();
            it = pages.erase(it);
        } else {
            ++it;
        }
    }
    for (int index = first; index <= last; ++index) {
        if (pages.count(index)) continue;
        auto page = ImageView::create({index * pageSize.width, 0, pageSize.width, pageSize.height});
        page->setContentMode(contentMode);
        page->setClipsToBounds(true);
        scrollView.addSubview(page);
        pages[index] = page;
        fill(*page, index);
    }
}

} // namespace ui
