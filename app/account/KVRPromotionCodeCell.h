#pragma once

#include <memory>
#include <string>

#include "platform/ui/TableViewCell.h"

class KVRPromotionCode;

namespace ui {
class ImageView;
class Label;
} // namespace ui

// One voucher: amount, title and expiry on a coupon background; in select mode a round selection mark on the left.
// In plain mode the voucher's status decides the background and colours.
class KVRPromotionCodeCell : public ui::TableViewCell {
public:
    static constexpr double kMarkSize = 20;

    explicit KVRPromotionCodeCell(std::string reuseIdentifier);
    static std::shared_ptr<KVRPromotionCodeCell> create(const std::string& reuseIdentifier);
    std::string typeName() const override { return "KVRPromotionCodeCell"; }

    void setAction(int action);
    void setPromotionCode(std::shared_ptr<KVRPromotionCode> code);
    void setPromotionCodeSelected(bool selected);
    void layoutSubviews() override;

    int action = 0;
    std::shared_ptr<KVRPromotionCode> promotionCode;
    bool promotionCodeSelected = false;
    // The background image name last set (the look tests read).
    std::string backgroundImageName;

    std::shared_ptr<ui::ImageView> promotionCodeCellSelectedImageView;
    std::shared_ptr<ui::Label> priceLabel;
    std::shared_ptr<ui::Label> promotionTitleLabel;
    std::shared_ptr<ui::Label> promotionExpiryDateLabel;
    std::shared_ptr<ui::ImageView> cellBackgroundImageView;
    double cellSelectedImageViewToLeftConstraint = 0;
    double contentViewToLeftImageViewConstraint = 10;

private:
    void setBackgroundNamed(const std::string& name);
    void applyActiveColours();
    void applyBlackTexts();
};
