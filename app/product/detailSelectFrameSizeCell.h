#pragma once

#include <memory>
#include <string>

#include "platform/base/Json.h"
#include "platform/ui/CollectionViewCell.h"
#include "platform/ui/Label.h"

// A size tile of the frame sheet: "镜框总宽…mm" in a rounded box, chosen, not chosen or out of stock.
class detailSelectFrameSizeCell : public ui::CollectionViewCell {
public:
    static constexpr const char* kReuseIdentifier = "sizeCell";

    explicit detailSelectFrameSizeCell(const ui::Rect& frame = {}) : ui::CollectionViewCell(frame) {}
    std::string typeName() const override { return "detailSelectFrameSizeCell"; }

    // Shows the entry's "frame_width"; builds the label on the first call.
    void setCellWithDict(const base::Json& sizeEntry);
    void setSelecteStyle();
    void setUnSelecteStyle();
    void setUnableSelecteStyle();

    const std::shared_ptr<ui::Label>& sizeLable() const { return sizeLable_; }

private:
    void buildIfNeeded();

    std::shared_ptr<ui::Label> sizeLable_;
};
