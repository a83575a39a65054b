#pragma once

#include <memory>
#include <string>

#include "platform/ui/TableViewCell.h"

class TTSettingItem;

namespace ui {
class ImageView;
class Label;
class Switch;
class TableView;
} // namespace ui

// A row of a settings table drawn from the kit's row model: icon and title, then on the right what the row's kind
// shows (an arrow, a switch, a stored text, a detail text with an optional hint mark, or a round picture).
class TTSettingCell : public ui::TableViewCell {
public:
    static constexpr const char* kReuseIdentifier = "cell";
    // Screens that show label-arrow rows make right-detail cells under this identifier themselves.
    static constexpr const char* kLabelArrowReuseIdentifier = "TTSettingLabelArrowItemCell";
    static constexpr double kRightImageSize = 30;
    static constexpr double kHintImageSize = 7;

    using ui::TableViewCell::TableViewCell;
    static std::shared_ptr<TTSettingCell> create(ui::TableViewCellStyle style, std::string reuseIdentifier);
    std::string typeName() const override { return "TTSettingCell"; }

    // The table's reusable cell "cell", or a new default-style one.
    static std::shared_ptr<TTSettingCell> cellWithTableView(ui::TableView& tableView);

    const std::shared_ptr<TTSettingItem>& item() const { return item_; }
    // Stores the row, then shows its title and icon and its kind's accessory.
    void setItem(std::shared_ptr<TTSettingItem> item);

    // Made on first use.
    const std::shared_ptr<ui::Label>& labelView();
    const std::shared_ptr<ui::Switch>& switchView();
    // The round picture of an image row; nullptr for other rows.
    const std::shared_ptr<ui::ImageView>& rightImageView() const { return rightImageView_; }
    // The small mark after a label-arrow row's title; nullptr when the row has none.
    const std::shared_ptr<ui::ImageView>& hintImageView() const { return hintImageView_; }

    // The round picture keeps to the right end of the row as the row takes its width.
    void layoutSubviews() override;

private:
    void setUpData();
    void setUpAccessoryView();
    // What a reused cell showed for its previous row goes first.
    void clearAccessories();

    std::shared_ptr<TTSettingItem> item_;
    std::shared_ptr<ui::Label> labelView_;
    std::shared_ptr<ui::Switch> switchView_;
    std::shared_ptr<ui::ImageView> rightImageView_;
    std::shared_ptr<ui::ImageView> hintImageView_;
};
