#pragma once

#include <memory>
#include <string>

#include "app/rewards/MineShareCellDelegates.h"
#include "platform/ui/TableViewCell.h"

class KVRShare;

namespace ui {
class Button;
class ImageView;
class Label;
class TextView;
} // namespace ui

// A try-on share of one product (300 points high): the owner, the share's text and picture and its time; the
// picture is the product's button.
class MineTrySingleShareTableViewCell : public ui::TableViewCell {
public:
    static constexpr const char* kReuseIdentifier = "MineTrySingleShareTableViewCell";

    MineTrySingleShareTableViewCell();
    std::string typeName() const override { return "MineTrySingleShareTableViewCell"; }

    const std::shared_ptr<KVRShare>& share() const { return share_; }
    void setShare(std::shared_ptr<KVRShare> share);
    // Tells the delegate about the share's first product (nothing for a share without products).
    void productButtonClicked();

    std::weak_ptr<MineTrySingleShareTableViewCellDelegate> delegate;
    std::weak_ptr<ui::ImageView> userAvatarImageView;
    std::weak_ptr<ui::Label> userNickNameLabel;
    std::weak_ptr<ui::TextView> sharedTitleTextView;
    std::weak_ptr<ui::ImageView> productImageView;
    std::weak_ptr<ui::Label> sharedTimeLabel;
    std::weak_ptr<ui::Button> productButton;

    void layoutSubviews() override;

private:
    std::shared_ptr<KVRShare> share_;
};
