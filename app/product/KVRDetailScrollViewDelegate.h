#pragma once

#include <cstdint>

// Told by the product page panels which panel became visible: 0 product table, 1 detail page, 2 reviews.
// Held weakly by the panel container.
class KVRDetailScrollViewDelegate {
public:
    virtual ~KVRDetailScrollViewDelegate() = default;
    virtual void detailScrollViewVisibleView(std::int64_t index) = 0;
};
