#pragma once

#include <memory>
#include <string>

#include "app/rewards/MineShareCellDelegates.h"
#include "app/rewards/MineTryShareTableViewCell.h"

namespace ui {
class Button;
}

// A try-on share of one product (300 points high): the owner, the share's text and picture and its time; the
// picture is the product's button.
class MineTrySingleShareTableViewCell : public MineTryShareTableViewCell {
public:
    static constexpr const char* kReuseIdentifier = "MineTrySingleShareTableViewCell";

    MineTrySingleShareTableViewCell();
    std::string typeName() const override { return "MineTrySingleShareTableViewCell"; }

    void setShare(std::shared_ptr<KVRShare> share);
    // Tells the delegate about the share's first product (nothing for a share without products).
    void productButtonClicked();

    std::weak_ptr<MineTrySingleShareTableViewCellDelegate> delegate;
    std::weak_ptr<ui::ImageView> productImageView;
    std::weak_ptr<ui::Button> productButton;

    void layoutSubviews() override;
};
