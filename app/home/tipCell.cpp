/*
 * Lays out a product tile from one column width and fills it from the product's JSON. The rows
 * stack downwards: the square picture, the name, the small material and lens texts, then price and
 * sales, ending 61 points below the picture. setData builds the views on its first call and
 * afterwards only replaces their contents.
 */
#include "app/home/tipCell.h"

#include "app/home/HomeReplyValues.h"
#include "platform/ui/Font.h"
#include "platform/ui/Image.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/Screen.h"

namespace {

// A null identifier leaves the label without one, as for the fixed sales caption.
std::shared_ptr<ui::Label> tipLabel(const ui::Rect& frame, double size, const ui::Color& color,
                                    ui::TextAlignment alignment, const char* identifier) {
    auto label = ui::Label::create(frame);
    label->setFont(ui::Font::systemFont(size));
    label->setTextColor(color);
    label->setTextAlignment(alignment);
    label->setBackgroundColor(ui::Color::clear());
    if (identifier) label->setAccessibilityIdentifier(identifier);
    return label;
}

} // namespace

void tipCell::initUI() {
    // Two tiles and 5 points fill the screen's width: 157.5 each at 320.
    const double c = (ui::Screen::main().size().width - 5) / 2;
    const auto dark = ui::Color::fromRGB255(56, 49, 49);
    const auto grey = ui::Color::fromRGB255(134, 134, 134);
    setBackgroundColor(ui::Color::white());
    auto content = contentView();
    content->setBackgroundColor(ui::Color::white());
    imageView_ = ui::ImageView::create({0, 0, c, c});
    imageView_->setBackgroundColor(ui::Color::gray());
    content->addSubview(imageView_);
    tittleLable_ = tipLabel({10, c + 1, c - 20, 20}, 14, dark, ui::TextAlignment::Center, "tittleLable");
    content->addSubview(tittleLable_);
    const double smallTop = c + 21;
    materialLable_ = tipLabel({5, smallTop, c * 0.282 - 5, 15}, 10, grey, ui::TextAlignment::Center, "materialLable");
    content->addSubview(materialLable_);
    // The left edge comes to c * 0.282, exactly where the material label ends, and the right edge
    // to c - 5. At c = 157.5 that is 44.4 to 152.5.
    glassLenssLable_ = tipLabel({5 + c * 0.282 - 5, smallTop, c * 0.718 - 5, 15}, 10, grey, ui::TextAlignment::Right,
                                "glassLenssLable");
    content->addSubview(glassLenssLable_);
    const double priceTop = smallTop + 15;
    priceLable_ = tipLabel({5, priceTop, c * 0.4 - 5, 25}, 17, ui::Color::fromRGB255(253, 98, 98),
                           ui::TextAlignment::Center, "priceLable");
    content->addSubview(priceLable_);
    // What remains beside the price, less a right margin of 5: 89.5 points at c = 157.5. The
    // caption takes two thirds, aligned right, and the number one third, aligned left, so they
    // meet at one edge and read as one phrase.
    const double rest = c * 0.6 - 5;
    auto salesTitle = tipLabel({c * 0.4, priceTop, rest * 2 / 3, 25}, 12, dark, ui::TextAlignment::Right, nullptr);
    // Set once here because it does not depend on the product; setData leaves it alone.
    salesTitle->setText(kSalesTitle);
    content->addSubview(salesTitle);
    salesLable_ = tipLabel({c * 0.4 + rest * 2 / 3, priceTop, rest / 3, 25}, 12, grey, ui::TextAlignment::Left,
                           "salesLable");
    content->addSubview(salesLable_);
}

void tipCell::setData(const base::Json& product) {
    if (!imageView_) initUI();
    const auto url = homereply::text(homereply::member(&product, "image_url"));
    imageView_->setImageWithURL(url.value_or(""), ui::Image::named("placeholder"));
    // An absent field becomes "", which clears what a reused tile showed for the product before.
    tittleLable_->setText(homereply::text(homereply::member(&product, "product_name")).value_or(""));
    materialLable_->setText(homereply::text(homereply::member(&product, "product_material")).value_or(""));
    glassLenssLable_->setText(homereply::text(homereply::member(&product, "glass_lenss")).value_or(""));
    priceLable_->setText(homereply::priceText(homereply::member(&product, "product_price")));
    salesLable_->setText(homereply::idText(homereply::member(&product, "product_sales")).value_or(""));
}
