/*
 * Builds the cart row that has a lens section and fills it from one cart line. The constructor
 * creates the lens views once, without frames; setCellWithCart3ItemInfo then rewrites their
 * contents for each line, and layoutSubviews places them. The base class handles the frame part in
 * both steps, so each override calls it first and adds only the lens part.
 */
#include "app/cart/Cart3WithGlassesCell.h"

#include "app/api/records/KVRCart3ItemInfo.h"
#include "app/kit/UIColorHelp.h"
#include "platform/ui/Button.h"
#include "platform/ui/Font.h"
#include "platform/ui/Image.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

Cart3WithGlassesCell::Cart3WithGlassesCell() : Cart3ItemCell(kReuseIdentifier, 9) {
    glassImageView = ui::ImageView::create();
    glassImageView->setAccessibilityIdentifier("glassImageView");
    glassImageView->setBorderWidth(0.5);
    glassImageView->setBorderColor(ui::Color::fromRGB255(230, 230, 230));
    glassTitleLabel = ui::Label::create();
    glassTitleLabel->setFont(ui::Font::systemFont(14));
    glassTitleLabel->setTextColor(ui::Color::fromRGB255(51, 51, 51));
    glassTitleLabel->setAccessibilityIdentifier("glassTitleLabel");
    glassPriceLabel = ui::Label::create();
    glassPriceLabel->setFont(ui::Font::systemFont(15));
    glassPriceLabel->setTextColor(UIColorHelp::colorFromHexString("#FC6262"));
    glassPriceLabel->setAccessibilityIdentifier("glassPriceLabel");
    optometryButton = ui::Button::create();
    optometryButton->titleLabel()->setFont(ui::Font::systemFont(13));
    optometryButton->setTitleColor(ui::Color::fromRGB255(102, 102, 102));
    optometryButton->setBorderWidth(0.5);
    optometryButton->setBorderColor(ui::Color::fromRGB255(204, 204, 204));
    optometryButton->setCornerRadius(4);
    optometryButton->setAccessibilityIdentifier("optometryButton");
    auto content = contentView();
    content->addSubview(glassImageView);
    content->addSubview(glassTitleLabel);
    content->addSubview(glassPriceLabel);
    content->addSubview(optometryButton);
}

std::shared_ptr<Cart3WithGlassesCell> Cart3WithGlassesCell::create() { return std::make_shared<Cart3WithGlassesCell>(); }

// Every lens view gets a value on each call, with a fallback where the line has none, so a reused
// row keeps nothing from the line it showed before.
void Cart3WithGlassesCell::setCellWithCart3ItemInfo(const KVRCart3ItemInfo& info) {
    Cart3ItemCell::setCellWithCart3ItemInfo(info);
    glassImageView->setImageWithURL(info.lens_thumb_url.value_or(""), ui::Image::named("placeholder"));
    // A missing name and an empty one are treated alike, and both give the default lens text.
    const bool named = info.lens_product_name && !info.lens_product_name->empty();
    glassTitleLabel->setText(named ? *info.lens_product_name : std::string("默认镜片"));
    // The lens price is shown as the server wrote it.
    glassPriceLabel->setText("+ ￥" + info.p_lens_price.value_or(""));
    // A name "A" gives "已选择A的验光单"; a missing or empty name gives "无验光单".
    const bool prescribed = info.eye_examine_name && !info.eye_examine_name->empty();
    optometryButton->setTitle(prescribed ? "已选择" + *info.eye_examine_name + "的验光单" : std::string("无验光单"));
}

// The lens views sit at fixed heights below the frame part, and only the widths follow the row.
void Cart3WithGlassesCell::layoutSubviews() {
    Cart3ItemCell::layoutSubviews();
    layoutFramePart(5);
    const double width = contentView()->bounds().width();
    glassImageView->setFrame({50, 150, 90, 90});
    // Starting at 150 with width - 165 leaves a 15-point right margin: in a 375-point row the
    // label is 210 wide and ends at 360.
    glassTitleLabel->setFrame({150, 160, width - 165, 20});
    glassPriceLabel->setFrame({150, 190, width - 165, 20});
    // This keeps the same right margin, since 50 + (width - 65) is width - 15. The bottom edge is
    // 252 + 34 = 286, inside the 300 points of kHeight, so moving it down means raising kHeight
    // too.
    optometryButton->setFrame({50, 252, width - 65, 34});
}
