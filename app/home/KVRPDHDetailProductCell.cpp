/*
 * Shows a product in a grid cell whose views are built on the first setProduct call. Until then
 * layout passes and changes of the selection flags do no drawing; the flags are kept and take
 * effect when the views are made. After that, placeSubviews derives the frames from the cell's
 * width, while updateSelectMark and updateStockOut bring the two overlays in line with the stored
 * state and can be run repeatedly.
 */
#include "app/home/KVRPDHDetailProductCell.h"

#include "app/api/records/KVRProductCellDisplay.h"
#include "app/home/KVRStockOutView.h"
#include "app/kit/KVRMoney.h"
#include "platform/ui/Font.h"
#include "platform/ui/Image.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

namespace {

std::shared_ptr<ui::Label> productCellLabel(double size, const ui::Color& color, ui::TextAlignment alignment,
                                            const char* identifier) {
    auto label = ui::Label::create();
    label->setFont(ui::Font::systemFont(size));
    label->setTextColor(color);
    label->setTextAlignment(alignment);
    label->setBackgroundColor(ui::Color::clear());
    // The sales caption passes null here and so gets no identifier.
    if (identifier) label->setAccessibilityIdentifier(identifier);
    return label;
}

} // namespace

std::string KVRPDHDetailProductCell::priceText(const KVRProductCellDisplay& product) {
    const auto price = product.displayPrice();
    // A missing price and a text that can't be read both end as an empty optional, so one fallback
    // to zero money covers the two cases.
    const auto money = price ? KVRMoney::fromText(*price) : std::nullopt;
    return "¥" + money.value_or(KVRMoney()).oneDecimalText();
}

void KVRPDHDetailProductCell::initUI() {
    const auto dark = ui::Color::fromRGB255(56, 49, 49);
    const auto grey = ui::Color::fromRGB255(134, 134, 134);
    setBackgroundColor(ui::Color::white());
    auto content = contentView();
    imageView_ = ui::ImageView::create();
    imageView_->setBackgroundColor(ui::Color::fromWhite(0.5));
    imageView_->setAccessibilityIdentifier("imageView");
    content->addSubview(imageView_);
    tittleLable_ = productCellLabel(14, dark, ui::TextAlignment::Center, "tittleLable");
    materialLable_ = productCellLabel(10, grey, ui::TextAlignment::Center, "materialLable");
    glassLenssLable_ = productCellLabel(10, grey, ui::TextAlignment::Right, "glassLenssLable");
    priceLable_ = productCellLabel(17, ui::Color::fromRGB255(253, 98, 98), ui::TextAlignment::Center, "priceLable");
    salesCaption_ = productCellLabel(12, dark, ui::TextAlignment::Right, nullptr);
    salesCaption_->setText(kSalesTitle);
    salesLable_ = productCellLabel(12, grey, ui::TextAlignment::Left, "salesLable");
    for (const auto& label : {tittleLable_, materialLable_, glassLenssLable_, priceLable_, salesCaption_, salesLable_}) {
        content->addSubview(label);
    }
    selectMark_ = ui::ImageView::create();
    selectMark_->setAccessibilityIdentifier("selectMark");
    content->addSubview(selectMark_);
    updateSelectMark();
    // Runs after the labels and the mark exist, because it dereferences them. During the first
    // setProduct the product isn't stored yet, so no sold-out overlay comes from this call.
    placeSubviews(frame().size.width);
}

// The picture is a square as wide as the cell, with 61 points of text rows below it. At w = 200
// the name starts at 201, the small texts at 221 and the price row at 236, ending at 261, so the
// cell needs a height of w + 61 to show everything.
void KVRPDHDetailProductCell::placeSubviews(double w) {
    // imageView_ doubles as the sign that the views have been built; a layout pass can come before
    // the first product.
    if (!imageView_) return;
    imageView_->setFrame({0, 0, w, w});
    tittleLable_->setFrame({10, w + 1, w - 20, 20});
    const double smallTop = w + 21;
    materialLable_->setFrame({5, smallTop, w * 0.282 - 5, 15});
    glassLenssLable_->setFrame({w * 0.282, smallTop, w * 0.718 - 5, 15});
    const double priceTop = smallTop + 15;
    priceLable_->setFrame({5, priceTop, w * 0.4 - 5, 25});
    // The caption takes two thirds of what the price leaves, and the number one third. At w = 200
    // rest is 115: the caption runs from 80 to about 156.7 and the number on to 195.
    const double rest = w * 0.6 - 5;
    salesCaption_->setFrame({w * 0.4, priceTop, rest * 2 / 3, 25});
    salesLable_->setFrame({w * 0.4 + rest * 2 / 3, priceTop, rest / 3, 25});
    updateSelectMark();
    updateStockOut();
}

void KVRPDHDetailProductCell::layoutSubviews() {
    ui::CollectionViewCell::layoutSubviews();
    placeSubviews(frame().size.width);
}

void KVRPDHDetailProductCell::setProduct(std::shared_ptr<const KVRProductCellDisplay> product) {
    if (!imageView_) initUI();
    product_ = std::move(product);
    const KVRProductCellDisplay* shown = product_.get();
    imageView_->setImageWithURL(shown ? shown->displayImageURL().value_or("") : "", ui::Image::named("placeholder"));
    tittleLable_->setText(shown ? shown->displayName().value_or("") : "");
    materialLable_->setText(shown ? shown->displayMaterial().value_or("") : "");
    glassLenssLable_->setText(shown ? shown->displayGlassLenss().value_or("") : "");
    priceLable_->setText(shown ? priceText(*shown) : "¥0.0");
    salesLable_->setText(std::to_string(shown ? shown->displaySales() : 0));

    // Needed even though initUI lays the cell out, since only now is the new product stored. With
    // a null product an existing overlay gets hidden.
    updateStockOut();
}

void KVRPDHDetailProductCell::setCanSelected(bool canSelected) {
    canSelected_ = canSelected;
    updateSelectMark();
}

void KVRPDHDetailProductCell::setSelectedState(bool selectedState) {
    selectedState_ = selectedState;
    updateSelectMark();
}

void KVRPDHDetailProductCell::updateSelectMark() {
    if (!selectMark_) return;
    selectMark_->setImage(ui::Image::named(selectedState_ ? "mall_try_selected" : "mall_try_unselected"));
    selectMark_->setHidden(!canSelected_);
    const double w = frame().size.width;
    // Keeps the mark 8 points from the top and right edges: at w = 200 it spans 176 to 192.
    selectMark_->setFrame({w - 24, 8, 16, 16});
    contentView()->bringSubviewToFront(selectMark_);
}

void KVRPDHDetailProductCell::updateStockOut() {
    const auto inventory = product_ ? product_->displayInventory() : std::nullopt;
    // An unknown stock count doesn't count as sold out: 0 shows the overlay, while 3 or no value
    // doesn't. Both callers make sure that imageView_ exists before they get here.
    const bool soldOut = inventory && *inventory <= 0;
    auto overlay = stockView();
    // A picture without a width gets no overlay yet; the next layout pass calls this again once
    // the size is known.
    if (soldOut && !overlay && imageView_->frame().size.width > 0) {
        overlay = KVRStockOutView::create(imageView_->frame());
        contentView()->insertSubviewAbove(overlay, imageView_);
        // The slot is a weak pointer, so after this function the overlay lives on only through the
        // view tree. It is hidden rather than removed, which lets later products use the same one.
        stockView_ = overlay;
    }
    if (overlay) {
        overlay->setFrame(imageView_->frame());
        overlay->setHidden(!soldOut);
    }
}

bool KVRPDHDetailProductCell::showsStockOut() const {
    auto overlay = stockView();
    return overlay && !overlay->isHidden();
}

void KVRPDHDetailProductCell::prepareForReuse() {
    ui::CollectionViewCell::prepareForReuse();
    // Only the selection is reset. Texts, picture and overlay stay until the next setProduct
    // replaces them, so whoever reuses the cell has to set the selectable mode again.
    canSelected_ = false;
    selectedState_ = false;
    updateSelectMark();
}
