/*
 * Declares a collection cell whose icon and label are created on demand by setData, not by the
 * constructor.
 */
#pragma once

#include <memory>
#include <string>

#include "platform/base/Json.h"
#include "platform/ui/CollectionViewCell.h"

namespace ui {
class ImageView;
class Label;
} // namespace ui

// One button of the activity strip: a 42 x 42 icon over its name.
class ActivityCell : public ui::CollectionViewCell {
public:
    static constexpr const char* kReuseIdentifier = "ActivityCell";

    explicit ActivityCell(const ui::Rect& frame = {}) : ui::CollectionViewCell(frame) {}
    std::string typeName() const override { return "ActivityCell"; }

    // May be called repeatedly on a reused cell; a later call replaces both the name and the
    // picture.
    void setData(const base::Json& activity);
    const std::shared_ptr<ui::ImageView>& iconImage() const { return iconImage_; }
    const std::shared_ptr<ui::Label>& tittleLable() const { return tittleLable_; }

private:
    void initUI();

    // Both views are null until the first setData, so the accessors above return null pointers
    // before then.
    std::shared_ptr<ui::ImageView> iconImage_;
    std::shared_ptr<ui::Label> tittleLable_;
};
