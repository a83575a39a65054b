/*
 * Declares a grid cell that is obtained through create(), which attaches the subviews, and is then
 * filled with setCellWithItem().
 */
#pragma once

#include <memory>
#include <string>

#include "platform/ui/CollectionViewCell.h"

class TTSettingItem;

namespace ui {
class ImageView;
class Label;
} // namespace ui

// One row of the user centre's grid: icon, title, a disclosure arrow and a separator line.
class MineCollectionViewCell : public ui::CollectionViewCell {
public:
    static constexpr const char* kReuseIdentifier = "MineCollectionViewCell";
    // Registered for a plain ui::CollectionViewCell, not for this class: it is the gap that opens
    // each section.
    static constexpr const char* kSpacingReuseIdentifier = "MineCollectionSpacingCell";

    explicit MineCollectionViewCell(const ui::Rect& frame = {});
    static std::shared_ptr<MineCollectionViewCell> create(const ui::Rect& frame = {});
    std::string typeName() const override { return "MineCollectionViewCell"; }

    void setCellWithItem(const TTSettingItem& item);
    void layoutSubviews() override;

    std::shared_ptr<ui::ImageView> iconImageView;
    std::shared_ptr<ui::Label> titleLabel;
    // Public because the screen hides it on the last row of a section.
    std::shared_ptr<ui::View> lineView;

private:
    std::shared_ptr<ui::ImageView> arrowView_;
};
