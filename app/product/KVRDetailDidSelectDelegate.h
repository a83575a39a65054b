#pragma once

#include <cstdint>

// Told by a product table of a tap on a choice row: 0 colour, 1 lens, 2 prescription. Held weakly by the table.
class KVRDetailDidSelectDelegate {
public:
    virtual ~KVRDetailDidSelectDelegate() = default;
    virtual void detailViewDidSelectDelegateIndex(std::int64_t index) = 0;
};
