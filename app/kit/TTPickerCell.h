#pragma once

#include <memory>

#include "platform/ui/TableViewCell.h"

namespace ui {
class ImageView;
class Label;
} // namespace ui

// A first-level row of the picker popup: an icon and a name (the nib "TTPickerCell").
class TTPickerCell : public ui::TableViewCell {
public:
    static constexpr const char* kNibName = "TTPickerCell";
    static constexpr double kRowHeight = 44;

    TTPickerCell();
    std::string typeName() const override { return "TTPickerCell"; }

    std::shared_ptr<ui::ImageView> iconView;
    std::shared_ptr<ui::Label> nameLabel;
};
