/*
 * Shows one cart product as a table row: checkbox, picture, texts, price, promotion tag and
 * quantity buttons. The constructor builds the views once, setCellWithCart3ItemInfo fills them
 * from a cart record, and layoutFramePart places them. The tag's width is measured from its text,
 * which is why the fill method ends by asking for a new layout. The tag's corner radius, given at
 * construction, also decides its height.
 */
#include "app/cart/Cart3ItemCell.h"

#include <algorithm>

#include "app/api/records/KVRCart3ItemInfo.h"
#include "app/kit/KVRMoney.h"
#include "app/kit/UIColorHelp.h"
#include "platform/ui/Button.h"
#include "platform/ui/Font.h"
#include "platform/ui/Image.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

namespace {

// A short tag (two characters) keeps the width it always had; a longer one is as wide as its text with this much
// room at each rounded end.
constexpr double kTagMinimumWidth = 40;
constexpr double kTagPadding = 6;
// Between the tag and the quantity buttons on its right.
constexpr double kTagGap = 4;

std::shared_ptr<ui::Label> cartRowLabel(double size, const ui::Color& colour, const char* name) {
    auto label = ui::Label::create();
    label->setFont(ui::Font::systemFont(size));
    label->setTextColor(colour);
    label->setAccessibilityIdentifier(name);
    return label;
}

// A null title leaves the button blank; the quantity field uses this, because its number comes
// later with the cart record.
std::shared_ptr<ui::Button> cartRowButton(const char* title, const char* name) {
    auto button = ui::Button::create();
    if (title) button->setTitle(std::string(title));
    button->setTitleColor(ui::Color::fromRGB255(51, 51, 51));
    button->titleLabel()->setFont(ui::Font::systemFont(15));
    button->setBorderWidth(0.5);
    button->setBorderColor(ui::Color::fromRGB255(204, 204, 204));
    button->setAccessibilityIdentifier(name);
    return button;
}

} // namespace

// A missing size compares unequal to both texts, so it gets the same word as any size other than S
// and M.
std::string Cart3ItemCell::sizeWordFor(const std::optional<std::string>& size) {
    if (size == "S") return "小尺寸";
    if (size == "M") return "中尺寸";
    return "大尺寸";
}

// A missing price and one that KVRMoney cannot parse both fall back to a default KVRMoney, so the
// label gets a text either way.
std::string Cart3ItemCell::oneDecimalPrice(const std::optional<std::string>& price) {
    const auto money = price ? KVRMoney::fromText(*price) : std::nullopt;
    return money.value_or(KVRMoney()).oneDecimalText();
}

Cart3ItemCell::Cart3ItemCell(std::string reuseIdentifier, double tagCornerRadius)
    : ui::TableViewCell(ui::TableViewCellStyle::Default, std::move(reuseIdentifier)) {
    setSelectionStyle(ui::TableViewCellSelectionStyle::None);
    selectedButton = ui::Button::create();
    selectedButton->setImage(ui::Image::named("btn_optometry_default_not_select"));
    selectedButton->setImage(ui::Image::named("btn_optometry_default_select"), ui::ControlState::Selected);
    selectedButton->setAccessibilityIdentifier("selectedButton");
    minusButton = cartRowButton("-", "minusButton");
    plusButton = cartRowButton("+", "plusButton");
    numberLabel = cartRowButton(nullptr, "numberLabel");
    productImageView = ui::ImageView::create();
    productImageView->setAccessibilityIdentifier("productImageView");
    productImageView->setBorderWidth(0.5);
    productImageView->setBorderColor(ui::Color::fromRGB255(230, 230, 230));
    titleLabel = cartRowLabel(14, ui::Color::fromRGB255(51, 51, 51), "titleLabel");
    titleLabel->setNumberOfLines(2);
    colorLabel = cartRowLabel(12, ui::Color::fromRGB255(136, 136, 136), "colorLabel");
    frameLabel = cartRowLabel(12, ui::Color::fromRGB255(136, 136, 136), "frameLabel");
    priceLabel = cartRowLabel(15, UIColorHelp::colorFromHexString("#FC6262"), "priceLabel");
    tagLabel = cartRowLabel(11, ui::Color::white(), "tagLabel");
    tagLabel->setBackgroundColor(UIColorHelp::colorFromHexString("#FC6262"));
    tagLabel->setTextAlignment(ui::TextAlignment::Center);
    tagLabel->setCornerRadius(tagCornerRadius);
    tagLabel->setClipsToBounds(true);
    // Stays hidden until a record with a special price is set.
    tagLabel->setHidden(true);
    auto content = contentView();
    for (const auto& view : std::initializer_list<std::shared_ptr<ui::View>>{
             selectedButton, productImageView, titleLabel, colorLabel, frameLabel, priceLabel, tagLabel, minusButton,
             numberLabel, plusButton}) {
        content->addSubview(view);
    }
}

void Cart3ItemCell::setCellWithCart3ItemInfo(const KVRCart3ItemInfo& info) {
    productImageView->setImageWithURL(info.product_thumb_url.value_or(""), ui::Image::named("placeholder"));
    titleLabel->setText(info.product_name.value_or(""));
    colorLabel->setText("颜色:" + info.color_name.value_or(""));
    sizeString = sizeWordFor(info.size);
    frameLabel->setText("尺寸:" + sizeString + " 外框:" + info.frame_width.value_or(""));
    // Special pricing needs exactly the text "1"; a missing value takes the other branch. Both
    // branches set the tag's visibility, since a reused cell still has the state of its previous
    // product.
    if (info.use_special_price == "1") {
        priceLabel->setText("￥" + oneDecimalPrice(info.special_price));
        tagLabel->setText(info.activity_tag.value_or(""));
        tagLabel->setHidden(false);
    } else {
        priceLabel->setText("￥" + oneDecimalPrice(info.product_price));
        tagLabel->setHidden(true);
    }
    numberLabel->setTitle(info.count.value_or(""));
    // The tag's width follows its text.
    setNeedsLayout();
}

// Places everything relative to top, so a caller can shift the whole row down. The texts start at
// 150 and end 15 short of the right edge, hence width - 165.
void Cart3ItemCell::layoutFramePart(double top) {
    const double width = contentView()->bounds().width();
    selectedButton->setFrame({5, top + 35, 40, 40});
    productImageView->setFrame({50, top + 10, 90, 90});
    titleLabel->setFrame({150, top + 10, width - 165, 36});
    colorLabel->setFrame({150, top + 48, width - 165, 16});
    frameLabel->setFrame({150, top + 66, width - 165, 16});
    priceLabel->setFrame({150, top + 90, 90, 20});
    // The buttons are laid out from the right without gaps: at width 375, right is 360, plus
    // starts at 330, the quantity at 288 and minus at 258. The tag's room is measured from
    // minusButton, so that frame has to be set first.
    const double right = width - 15;
    plusButton->setFrame({right - 30, top + 88, 30, 26});
    numberLabel->setFrame({right - 72, top + 88, 42, 26});
    minusButton->setFrame({right - 102, top + 88, 30, 26});
    // The tag's bottom reaches down beside the quantity buttons, so it stops short of them.
    const double tagRoom = std::max(0.0, minusButton->frame().x() - kTagGap - 150);
    // A text 50 wide gives 62; one 20 wide gives 32 and is raised to 40.
    const double tagWidth = std::max(kTagMinimumWidth, tagLabel->intrinsicContentSize().width + 2 * kTagPadding);
    // At width 375 the room is 258 - 4 - 150 = 104; at 271 or less it is 0, so a narrow row can
    // cut the tag below its minimum. Twice the corner radius as height gives half-round ends.
    tagLabel->setFrame({150, top + 112, std::min(tagWidth, tagRoom), 2 * tagLabel->cornerRadius()});
}
