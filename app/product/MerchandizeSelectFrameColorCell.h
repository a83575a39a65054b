#pragma once

#include <string>

#include "app/product/detailSelectFrameColorCell.h"

// A colour tile of the accessory frame sheet: the glasses sheet's tile, filled through `setData`.
class MerchandizeSelectFrameColorCell : public detailSelectFrameColorCell {
public:
    static constexpr const char* kReuseIdentifier = "ColorCell";

    using detailSelectFrameColorCell::detailSelectFrameColorCell;
    std::string typeName() const override { return "MerchandizeSelectFrameColorCell"; }

    // Shows the colour entry's "thumbnail" (placeholder "placeholder" until it arrives) and "color_name".
    void setData(const base::Json& colorEntry) { setCellWithDict(colorEntry); }
};
