#pragma once

#include <memory>
#include <string>

#include "platform/ui/TableViewCell.h"

class TTSettingItem;

namespace ui {
class ImageView;
class Label;
} // namespace ui

// The tall settings row with a round picture on the right (the avatar row of the profile), from the nib
// "TTImageArrowCell": the title in `label`, the picture of the row's address in `rImageView`.
class TTImageArrowCell : public ui::TableViewCell {
public:
    static constexpr const char* kNibName = "TTImageArrowCell";
    static constexpr const char* kPlaceholderImage = "user_info_default_avatar";
    static constexpr double kImageSize = 56;

    TTImageArrowCell();
    std::string typeName() const override { return "TTImageArrowCell"; }

    // The nib's first object; a new cell when the nib is not registered.
    static std::shared_ptr<TTImageArrowCell> cellFromNib();
    // Registers the nib "TTImageArrowCell".
    static void registerNib();

    const std::shared_ptr<TTSettingItem>& item() const { return item_; }
    void setItem(std::shared_ptr<TTSettingItem> item);
    // Loads the picture at `url` over the placeholder.
    void setImageWithUrl(const std::string& url);

    // Owned by the cell's view tree.
    std::weak_ptr<ui::Label> label;
    std::weak_ptr<ui::ImageView> rImageView;

    void layoutSubviews() override;

private:
    void setData();

    std::shared_ptr<TTSettingItem> item_;
};
