/*
 * Builds and fills one row of a goods list that can stand for either a frame or a lens. The
 * constructor makes one fixed set of views, and setCellWithInfo decides from the lens id which
 * fields of the record feed them. Because the list hands out reused cells, both kinds of entry
 * write the picture, the name, the price and the hidden state of the two detail lines each time.
 * layoutSubviews places everything at fixed offsets, whichever kind is shown.
 */
#include "app/cart/GoodsListCell.h"

#include "app/api/records/KVRCart3ItemInfo.h"
#include "app/cart/Cart3ItemCell.h"
#include "app/kit/UIColorHelp.h"
#include "platform/ui/Font.h"
#include "platform/ui/Image.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

namespace {

std::shared_ptr<ui::Label> goodsListLabel(double size, const ui::Color& colour, const char* name) {
    auto label = ui::Label::create();
    label->setFont(ui::Font::systemFont(size));
    label->setTextColor(colour);
    label->setAccessibilityIdentifier(name);
    return label;
}

} // namespace

GoodsListCell::GoodsListCell() {
    setBackgroundColor(ui::Color::white());
    imageView = ui::ImageView::create();
    imageView->setAccessibilityIdentifier("imageView");
    imageView->setBorderWidth(0.5);
    imageView->setBorderColor(ui::Color::fromRGB255(230, 230, 230));
    titleLabel = goodsListLabel(14, ui::Color::fromRGB255(51, 51, 51), "titleLabel");
    titleLabel->setNumberOfLines(2);
    colorLabel = goodsListLabel(12, ui::Color::fromRGB255(136, 136, 136), "colorLabel");
    sizeLabel = goodsListLabel(12, ui::Color::fromRGB255(136, 136, 136), "sizeLabel");
    priceLabel = goodsListLabel(15, UIColorHelp::colorFromHexString("#FC6262"), "priceLabel");
    for (const auto& view : std::initializer_list<std::shared_ptr<ui::View>>{imageView, titleLabel, colorLabel,
                                                                            sizeLabel, priceLabel}) {
        contentView()->addSubview(view);
    }
}

std::shared_ptr<GoodsListCell> GoodsListCell::create() { return std::make_shared<GoodsListCell>(); }

void GoodsListCell::setCellWithInfo(const KVRCart3ItemInfo& info) {
    // An absent lens id and an empty one both mean a frame entry, so the record's own product
    // fields are used.
    const bool lens = info.lens_product_id && !info.lens_product_id->empty();
    if (lens) {
        imageURL = info.lens_thumb_url.value_or("");
        imageView->setImageWithURL(imageURL, ui::Image::named("placeholder"));
        titleLabel->setText(info.lens_product_name.value_or(""));
        // Must be set here because the cell may have shown a frame before, and its colour and size
        // lines would otherwise stay visible under the lens name.
        colorLabel->setHidden(true);
        sizeLabel->setHidden(true);
        priceLabel->setText("+￥" + Cart3ItemCell::oneDecimalPrice(info.p_lens_price));
        return;
    }
    imageURL = info.product_thumb_url.value_or("");
    imageView->setImageWithURL(imageURL, ui::Image::named("placeholder"));
    titleLabel->setText(info.product_name.value_or(""));
    colorLabel->setText("颜色:" + info.color_name.value_or(""));
    // Kept in the member as well as in the label, where it is only one part of a longer text.
    sizeString = Cart3ItemCell::sizeWordFor(info.size);
    sizeLabel->setText("尺寸:" + sizeString + "      外框:" + info.frame_width.value_or(""));
    // Only the exact text "0" counts as an accessory. The two labels still get their texts, but
    // are hidden.
    const bool accessory = info.is_ambitus == "0";
    // Written for both outcomes, so a cell that last showed a lens gets its two lines back for an
    // ordinary frame.
    colorLabel->setHidden(accessory);
    sizeLabel->setHidden(accessory);
    // The special price is used only when the flag is exactly "1"; otherwise the ordinary product
    // price is shown.
    priceLabel->setText("￥" + Cart3ItemCell::oneDecimalPrice(info.use_special_price == "1" ? info.special_price
                                                                                           : info.product_price));
}

void GoodsListCell::layoutSubviews() {
    ui::CollectionViewCell::layoutSubviews();
    const double width = contentView()->bounds().width();
    imageView->setFrame({15, 15, 90, 90});
    // The text column starts at 115, which is the 15 margin, the 90 picture and a gap of 10.
    // Taking 130 off the width leaves 15 free on the right, so a cell 375 wide gives texts 245
    // wide.
    titleLabel->setFrame({115, 15, width - 130, 36});
    colorLabel->setFrame({115, 52, width - 130, 16});
    sizeLabel->setFrame({115, 70, width - 130, 16});
    priceLabel->setFrame({115, 88, width - 130, 20});
}
