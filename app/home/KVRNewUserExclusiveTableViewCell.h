/*
 * Declares the offer row, which is made in code by the constructor or create() and then given its
 * offer through setUserProduct. The row shares ownership of that offer, and its getters expose the
 * subviews that show it.
 */
#pragma once

#include <memory>
#include <string>

#include "app/api/records/KVRNewUserEnjoyProduct.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/TableViewCell.h"

// An offer of the new-user offer list: picture, name, price after a "¥", description and the offer's tag on an
// orange pill.
class KVRNewUserExclusiveTableViewCell : public ui::TableViewCell {
public:
    static constexpr const char* kReuseIdentifier = "KVRNewUserExclusiveTableViewCell";
    // Sets both the cell's own height and the background's, which is 10 less. The other subviews
    // sit at fixed offsets chosen for 125, so a new value here doesn't move them.
    static constexpr double kRowHeight = 125;
    static constexpr double kPriceSignWidth = 10;

    KVRNewUserExclusiveTableViewCell(ui::TableViewCellStyle style, std::string reuseIdentifier);
    // Uses kReuseIdentifier, so cells made here can be matched with a dequeue under the same name.
    static std::shared_ptr<KVRNewUserExclusiveTableViewCell> create();
    std::string typeName() const override { return "KVRNewUserExclusiveTableViewCell"; }

    // The constructor already calls this; calling it again only sets the same values.
    void awakeFromNib();
    void setUserProduct(std::shared_ptr<KVRNewUserEnjoyProduct> product);
    const std::shared_ptr<KVRNewUserEnjoyProduct>& userProduct() const { return userProduct_; }
    // The price without a currency sign: one decimal, two when it has single fen ("99.0", "12.5", "9.95").
    static std::string priceText(double price);

    const std::shared_ptr<ui::ImageView>& iconView() const { return iconView_; }
    const std::shared_ptr<ui::Label>& titleLable() const { return titleLable_; }
    const std::shared_ptr<ui::Label>& priceView() const { return priceView_; }
    const std::shared_ptr<ui::Label>& contentSpecificationView() const { return contentSpecificationView_; }
    const std::shared_ptr<ui::Label>& reduceView() const { return reduceView_; }
    const std::shared_ptr<ui::ImageView>& backGroundView() const { return backGroundView_; }

private:
    std::shared_ptr<KVRNewUserEnjoyProduct> userProduct_;
    std::shared_ptr<ui::ImageView> backGroundView_;
    std::shared_ptr<ui::ImageView> iconView_;
    std::shared_ptr<ui::Label> titleLable_;
    // Its text is set once at construction and doesn't depend on the offer, so it has no getter.
    std::shared_ptr<ui::Label> priceSign_;
    std::shared_ptr<ui::Label> priceView_;
    std::shared_ptr<ui::Label> contentSpecificationView_;
    std::shared_ptr<ui::Label> reduceView_;
};
