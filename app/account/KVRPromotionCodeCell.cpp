/*
 * Shows one promotion code as a card with price, title and expiry date, optionally with a round
 * selection mark to its left. The action value picks the mode: 1 shows the mark and a short card,
 * other values hide it and use a long card styled by the code's status. Call setAction before
 * setPromotionCode, which reads the mode and has the last word on the background; the other way
 * round, a used code would get the active picture back. Offsets are only stored by setAction and
 * become frames in layoutSubviews.
 */
#include "app/account/KVRPromotionCodeCell.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "app/api/records/KVRPromotionCode.h"
#include "app/kit/UIColorHelp.h"
#include "app/kit/UIImageColor.h"
#include "platform/base/ValueReading.h"
#include "platform/ui/Font.h"
#include "platform/ui/Image.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

namespace {

// What a background shows while its picture is missing.
ui::Color promotionFallbackColour(const std::string& imageName) {
    // The two inactive backgrounds fall back to grey, other names to a pale pink.
    if (imageName == "mine_promotion_code_used_bg" || imageName == "mine_promotion_code_invalid_bg") {
        return ui::Color::fromRGB255(225, 225, 225);
    }
    return ui::Color::fromRGB255(255, 240, 236);
}

// The amount as sent: a text unchanged, a number in its text form.
std::string promotionAmountText(const KVRPromotionCode& code) {
    // A missing amount, or one that is neither text nor number, gives "", so the price label then
    // shows the currency sign alone.
    if (!code.amountString) return "";
    if (!code.amountString->is_string() && !code.amountString->is_number()) return "";
    return base::describe(*code.amountString);
}

} // namespace

KVRPromotionCodeCell::KVRPromotionCodeCell(std::string reuseIdentifier)
    : ui::TableViewCell(ui::TableViewCellStyle::Default, std::move(reuseIdentifier)) {}

// Creates the subviews that the other methods dereference without a check; the constructor by
// itself only passes on style and reuse identifier.
std::shared_ptr<KVRPromotionCodeCell> KVRPromotionCodeCell::create(const std::string& reuseIdentifier) {
    auto cell = std::make_shared<KVRPromotionCodeCell>(reuseIdentifier);
    cell->setSelectionStyle(ui::TableViewCellSelectionStyle::None);
    cell->setBackgroundColor(ui::Color::clear());
    auto content = cell->contentView();
    cell->promotionCodeCellSelectedImageView = ui::ImageView::create({0, 0, kMarkSize, kMarkSize});
    // Round with a red rim, as when loaded.
    cell->promotionCodeCellSelectedImageView->setCornerRadius(kMarkSize / 2);
    cell->promotionCodeCellSelectedImageView->setBorderWidth(1);
    cell->promotionCodeCellSelectedImageView->setBorderColor(ui::Color::red());
    // The mark's image is a filled square, so it needs clipping to follow the rounded corners.
    cell->promotionCodeCellSelectedImageView->setClipsToBounds(true);
    cell->promotionCodeCellSelectedImageView->setAccessibilityIdentifier("promotionCodeCellSelectedImageView");
    cell->cellBackgroundImageView = ui::ImageView::create();
    cell->cellBackgroundImageView->setAccessibilityIdentifier("cellBackgroundImageView");
    cell->priceLabel = ui::Label::create();
    cell->priceLabel->setFont(ui::Font::boldSystemFont(26));
    cell->priceLabel->setAccessibilityIdentifier("priceLabel");
    cell->promotionTitleLabel = ui::Label::create();
    cell->promotionTitleLabel->setFont(ui::Font::systemFont(14));
    cell->promotionTitleLabel->setAccessibilityIdentifier("promotionTitleLabel");
    cell->promotionExpiryDateLabel = ui::Label::create();
    cell->promotionExpiryDateLabel->setFont(ui::Font::systemFont(12));
    cell->promotionExpiryDateLabel->setAccessibilityIdentifier("promotionExpiryDateLabel");
    // Added from back to front: the labels come after the background image, so they are drawn over
    // it.
    content->addSubview(cell->promotionCodeCellSelectedImageView);
    content->addSubview(cell->cellBackgroundImageView);
    content->addSubview(cell->priceLabel);
    content->addSubview(cell->promotionTitleLabel);
    content->addSubview(cell->promotionExpiryDateLabel);
    cell->setPromotionCodeSelected(false);
    return cell;
}

// Sets the colour on both paths, so a row that once showed the fallback turns clear again when a
// later picture loads.
void KVRPromotionCodeCell::setBackgroundNamed(const std::string& name) {
    backgroundImageName = name;
    auto image = ui::Image::named(name);
    cellBackgroundImageView->setImage(image);
    cellBackgroundImageView->setBackgroundColor(image ? ui::Color::clear() : promotionFallbackColour(name));
}

void KVRPromotionCodeCell::applyActiveColours() {
    priceLabel->setTextColor(UIColorHelp::colorFromHexString("#f9615c"));
    promotionTitleLabel->setTextColor(ui::Color::fromRGB255(134, 134, 134));
    promotionExpiryDateLabel->setTextColor(ui::Color::fromRGB255(252, 98, 98));
}

void KVRPromotionCodeCell::applyBlackTexts() {
    priceLabel->setTextColor(ui::Color::black());
    promotionTitleLabel->setTextColor(ui::Color::black());
    promotionExpiryDateLabel->setTextColor(ui::Color::black());
}

void KVRPromotionCodeCell::setAction(int newAction) {
    action = newAction;
    if (action == 1) {
        cellSelectedImageViewToLeftConstraint = 0;
        setBackgroundNamed("mine_promotion_code_active_short_bg");
    } else {
        // The mark sits outside the row.
        cellSelectedImageViewToLeftConstraint = -kMarkSize - contentViewToLeftImageViewConstraint;
        setBackgroundNamed("mine_promotion_code_active_long_bg");
    }
    // The new offset is read only in layoutSubviews, so the row has to be laid out again.
    setNeedsLayout();
}

void KVRPromotionCodeCell::setPromotionCode(std::shared_ptr<KVRPromotionCode> code) {
    promotionCode = std::move(code);
    // A null code is stored, but the texts, colours and background of the previous one stay on the
    // row.
    if (!promotionCode) return;
    priceLabel->setText("￥" + promotionAmountText(*promotionCode));
    promotionTitleLabel->setText("【" + promotionCode->name.value_or("") + "】");
    promotionExpiryDateLabel->setText("有效期至：" + promotionCode->expiryDate.value_or(""));
    // With the mark showing, status is ignored and the row gets the active look.
    if (action == 1) {
        setBackgroundNamed("mine_promotion_code_active_short_bg");
        applyActiveColours();
        return;
    }
    switch (promotionCode->status) {
    case 0:
    case 20:
        setBackgroundNamed("mine_promotion_code_active_long_bg");
        applyActiveColours();
        break;
    case 40:
        setBackgroundNamed("mine_promotion_code_used_bg");
        applyBlackTexts();
        break;
    case 80:
        setBackgroundNamed("mine_promotion_code_invalid_bg");
        applyBlackTexts();
        break;
    // Colours are still set here, so black text from an earlier used or invalid code does not
    // linger on a reused row.
    default:
        // The background stays as the row had it.
        applyActiveColours();
        break;
    }
}

// Swaps only the mark's fill; the red rim stays, so an unselected mark is an empty ring. The flag
// is kept even while the mark is hidden.
void KVRPromotionCodeCell::setPromotionCodeSelected(bool selected) {
    promotionCodeSelected = selected;
    promotionCodeCellSelectedImageView->setImage(
        UIImageColor::buttonImageFromColor(selected ? ui::Color::red() : ui::Color::clear(), {kMarkSize, kMarkSize}));
}

void KVRPromotionCodeCell::layoutSubviews() {
    ui::TableViewCell::layoutSubviews();
    const double width = bounds().width();
    const double height = bounds().height();
    const double markX = 15 + cellSelectedImageViewToLeftConstraint;
    // Pushed out of the row in plain mode, it takes no room and shows nothing.
    promotionCodeCellSelectedImageView->setHidden(cellSelectedImageViewToLeftConstraint < 0);
    promotionCodeCellSelectedImageView->setFrame({markX, (height - kMarkSize) / 2, kMarkSize, kMarkSize});
    // With the mark showing, the card starts at 15 + kMarkSize + the gap. In plain mode markX is
    // 15 - kMarkSize - gap, so the sum is 15 again. A row 320 wide then has a card of 320 - 15 -
    // 15 = 290 and labels of 260 starting at x 30.
    const double left = std::max(15.0, markX + kMarkSize + contentViewToLeftImageViewConstraint);
    const double cardWidth = width - left - 15;
    cellBackgroundImageView->setFrame({left, 8, cardWidth, height - 16});
    // The labels have fixed vertical positions and the last ends at 70 + 16 = 86, while the card
    // ends at height - 8, so the row needs a height of at least 94 to hold them.
    priceLabel->setFrame({left + 15, 16, cardWidth - 30, 34});
    promotionTitleLabel->setFrame({left + 15, 50, cardWidth - 30, 18});
    promotionExpiryDateLabel->setFrame({left + 15, 70, cardWidth - 30, 16});
}
