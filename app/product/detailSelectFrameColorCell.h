#pragma once

#include <memory>
#include <string>

#include "platform/base/Json.h"
#include "platform/ui/CollectionViewCell.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

// A colour tile of the frame sheet: the colour's square thumbnail above its name.
class detailSelectFrameColorCell : public ui::CollectionViewCell {
public:
    static constexpr const char* kReuseIdentifier = "ColorCell";
    static constexpr double kCaptionHeight = 35;

    explicit detailSelectFrameColorCell(const ui::Rect& frame = {}) : ui::CollectionViewCell(frame) {}
    std::string typeName() const override { return "detailSelectFrameColorCell"; }

    // Shows the entry's "thumbnail" (placeholder "placeholder" until it arrives) and "color_name"; builds the
    // parts on the first call.
    void setCellWithDict(const base::Json& colorEntry);
    void setSelecteStyle();
    void setUnSelecteStyle();

    const std::shared_ptr<ui::ImageView>& imageView() const { return imageView_; }
    const std::shared_ptr<ui::Label>& tittleLable() const { return tittleLable_; }

private:
    void buildIfNeeded();

    std::shared_ptr<ui::ImageView> imageView_;
    std::shared_ptr<ui::Label> tittleLable_;
};
