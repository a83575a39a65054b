#pragma once

#include <memory>
#include <string>

#include "platform/ui/TableViewCell.h"

namespace ui {
class ImageView;
class Label;
} // namespace ui

// What both rows of the message centre show: the picture on the left, the title with the date at its right, and the
// detail line under them (the outlets carry their names as identifiers).
class KVRMessageCentreCell : public ui::TableViewCell {
public:
    static constexpr double kRowHeight = 70;
    static constexpr double kImageSide = 44;

    explicit KVRMessageCentreCell(std::string reuseIdentifier);
    std::string typeName() const override { return "KVRMessageCentreCell"; }

    // Outlets.
    std::shared_ptr<ui::ImageView> messageImageView;
    std::shared_ptr<ui::Label> messageTitleLabel;
    std::shared_ptr<ui::Label> messageDetailLabel;
    std::shared_ptr<ui::Label> messageDateLabel;

    void layoutSubviews() override;
};
