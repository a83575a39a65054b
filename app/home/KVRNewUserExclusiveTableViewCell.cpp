/*
 * Builds and fills one row of the new-user offer list. The constructor creates the subviews once,
 * at fixed frames worked out from the screen width, and setUserProduct then only changes their
 * contents. Later frame changes are not followed here, since nothing in this code lays the row out
 * again.
 */
#include "app/home/KVRNewUserExclusiveTableViewCell.h"

#include <nlohmann/json.hpp>

#include "app/kit/KVRMoney.h"
#include "platform/ui/Font.h"
#include "platform/ui/Image.h"
#include "platform/ui/Screen.h"

KVRNewUserExclusiveTableViewCell::KVRNewUserExclusiveTableViewCell(ui::TableViewCellStyle style,
                                                                   std::string reuseIdentifier)
    : ui::TableViewCell(style, std::move(reuseIdentifier)) {
    // The width comes from the screen because the cell has no table width to go by yet. The
    // background is added first so that the picture and texts added after it lie on top.
    const double W = ui::Screen::main().size().width;
    setFrame({0, 0, W, kRowHeight});
    setSelectionStyle(ui::TableViewCellSelectionStyle::Gray);
    backGroundView_ = ui::ImageView::create({10, 5, W - 20, kRowHeight - 10});
    backGroundView_->setBackgroundColor(ui::Color::fromRGB255(247, 247, 249));
    backGroundView_->setCornerRadius(4);
    backGroundView_->setAccessibilityIdentifier("backGroundView");
    addSubview(backGroundView_);

    iconView_ = ui::ImageView::create({20, 15, 95, 95});
    iconView_->setAccessibilityIdentifier("iconView");
    addSubview(iconView_);

    // The picture ends at 20 + 95 = 115, so the texts start at 127. On a screen 375 wide they get
    // 375 - 127 - 20 = 228 points, which leaves a 20 point right margin.
    const double textLeft = iconView_->frame().maxX() + 12;
    const double textWidth = W - textLeft - 20;
    titleLable_ = ui::Label::create({textLeft, 18, textWidth, 20});
    titleLable_->setFont(ui::Font::systemFont(15));
    titleLable_->setTextColor(ui::Color::fromRGB255(56, 49, 49));
    titleLable_->setAccessibilityIdentifier("titleLable");
    addSubview(titleLable_);

    contentSpecificationView_ = ui::Label::create({textLeft, 42, textWidth, 34});
    contentSpecificationView_->setFont(ui::Font::systemFont(12));
    contentSpecificationView_->setNumberOfLines(2);
    contentSpecificationView_->setTextColor(ui::Color::fromRGB255(134, 134, 134));
    contentSpecificationView_->setAccessibilityIdentifier("contentSpecificationView");
    addSubview(contentSpecificationView_);

    // The price's own text carries no currency sign: the cell sets a small "¥" in front of it.
    priceSign_ = ui::Label::create({textLeft, 85, kPriceSignWidth, 22});
    priceSign_->setText("¥");
    priceSign_->setFont(ui::Font::boldSystemFont(13));
    priceSign_->setTextColor(ui::Color::fromRGB255(248, 100, 101));
    addSubview(priceSign_);

    priceView_ = ui::Label::create({priceSign_->frame().maxX(), 84, 90, 22});
    priceView_->setFont(ui::Font::boldSystemFont(17));
    priceView_->setTextColor(ui::Color::fromRGB255(248, 100, 101));
    priceView_->setAccessibilityIdentifier("priceView");
    addSubview(priceView_);

    reduceView_ = ui::Label::create({W - 20 - 100, 84, 100, 20});
    reduceView_->setFont(ui::Font::systemFont(12));
    reduceView_->setTextAlignment(ui::TextAlignment::Center);
    reduceView_->setTextColor(ui::Color::white());
    reduceView_->setBackgroundColor(ui::Color::fromRGB255(254, 120, 75));
    reduceView_->setAccessibilityIdentifier("reduceView");
    addSubview(reduceView_);
    // Has to come after reduceView_ is made, because awakeFromNib dereferences it.
    awakeFromNib();
}

std::shared_ptr<KVRNewUserExclusiveTableViewCell> KVRNewUserExclusiveTableViewCell::create() {
    return std::make_shared<KVRNewUserExclusiveTableViewCell>(ui::TableViewCellStyle::Default, kReuseIdentifier);
}

void KVRNewUserExclusiveTableViewCell::awakeFromNib() {
    // Half of the label's height of 20, which gives fully round ends. Changing that height means
    // changing this radius too.
    reduceView_->setCornerRadius(10);
    reduceView_->setClipsToBounds(true);
}

std::string KVRNewUserExclusiveTableViewCell::priceText(double price) {
    // A price that KVRMoney can't take falls back to a default KVRMoney, so the label still gets a
    // text.
    return KVRMoney::fromJson(base::Json(price)).value_or(KVRMoney()).oneDecimalText();
}

void KVRNewUserExclusiveTableViewCell::setUserProduct(std::shared_ptr<KVRNewUserEnjoyProduct> product) {
    // The parameter is empty after the move, so the lines below read the stored member. A null
    // product is allowed: each view is written either way, with empty texts, a zero price and the
    // placeholder picture, so a reused row keeps nothing of the offer it showed before.
    userProduct_ = std::move(product);
    const auto& p = userProduct_;
    iconView_->setImageWithURL(p && p->ImageUrl ? *p->ImageUrl : std::string(), ui::Image::named("tlChangetwo"));
    titleLable_->setText(p ? p->productName.value_or("") : "");
    priceView_->setText(priceText(p ? p->productPrice : 0.0));
    contentSpecificationView_->setText(p ? p->productDesc.value_or("") : "");
    reduceView_->setText(p ? p->productTag.value_or("") : "");
}
