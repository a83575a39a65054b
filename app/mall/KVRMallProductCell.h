#pragma once

#include "app/home/KVRPDHDetailProductCell.h"

// The mall's own name for the product grid cell; it draws exactly as the function pages' cell.
class KVRMallProductCell : public KVRPDHDetailProductCell {
public:
    using KVRPDHDetailProductCell::KVRPDHDetailProductCell;
    std::string typeName() const override { return "KVRMallProductCell"; }
};
