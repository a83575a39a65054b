#pragma once

#include <memory>
#include <string>

#include "platform/ui/TableViewCell.h"

class KVRShare;

namespace ui {
class ImageView;
class Label;
class TextView;
} // namespace ui

// A product share (130 points high): the owner, the product's picture and the share's text; no actions of its
// own.
class MineProductShareTableViewCell : public ui::TableViewCell {
public:
    static constexpr const char* kReuseIdentifier = "MineProductShareTableViewCell";

    MineProductShareTableViewCell();
    std::string typeName() const override { return "MineProductShareTableViewCell"; }

    const std::shared_ptr<KVRShare>& share() const { return share_; }
    void setShare(std::shared_ptr<KVRShare> share);

    std::weak_ptr<ui::ImageView> userImageView;
    std::weak_ptr<ui::Label> userNickNameLabel;
    std::weak_ptr<ui::ImageView> productImageView;
    std::weak_ptr<ui::TextView> shareTitleTextView;

    void layoutSubviews() override;

private:
    std::shared_ptr<KVRShare> share_;
};
