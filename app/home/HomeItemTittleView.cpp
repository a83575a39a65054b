/*
 * Builds a title bar from a small icon, a title label, a "more" button and a hairline along the
 * bottom. create must be used before setTittle, because the constructor only sets the frame and
 * the label comes from initUI. Positions run from the left edge for the icon and title and from
 * the screen's right edge for the button.
 */
#include "app/home/HomeItemTittleView.h"

#include "platform/ui/Button.h"
#include "platform/ui/Font.h"
#include "platform/ui/Image.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/Screen.h"

HomeItemTittleView::HomeItemTittleView() : ui::View({0, 0, ui::Screen::main().size().width, kHeight}) {}

std::shared_ptr<HomeItemTittleView> HomeItemTittleView::create() {
    auto bar = std::make_shared<HomeItemTittleView>();
    bar->initUI();
    return bar;
}

void HomeItemTittleView::initUI() {
    const double W = ui::Screen::main().size().width;
    setBackgroundColor(ui::Color::white());

    auto iconImage = ui::Image::named("homeTittleBar");
    // Without the image the size falls back to zero, and the title then starts at 10 + 0 + 5 = 15.
    const ui::Size iconSize = iconImage ? iconImage->size() : ui::Size{0, 0};
    auto icon = ui::ImageView::create(iconImage);
    icon->setFrame({10, (kHeight - iconSize.height) / 2, iconSize.width, iconSize.height});
    addSubview(icon);

    tittleLable_ = ui::Label::create({10 + iconSize.width + 5, 0, 150, kHeight});
    tittleLable_->setTextColor(ui::Color::fromRGB255(221, 39, 39));
    tittleLable_->setFont(ui::Font::systemFont(17));
    tittleLable_->setAccessibilityIdentifier("tittleLable");
    addSubview(tittleLable_);

    moreBtn_ = ui::Button::create(ui::ButtonType::Custom, {W - 50 - 10, 0, 50, kHeight});
    moreBtn_->setTitle(std::string(kMoreTitle));
    moreBtn_->setTitleColor(ui::Color::fromRGB255(134, 134, 134));
    // The font is set before the insets are worked out, as they are derived from its point size.
    moreBtn_->titleLabel()->setFont(ui::Font::systemFont(14));
    moreBtn_->setContentHorizontalAlignment(ui::ControlContentHorizontalAlignment::Left);
    auto more = ui::Image::named("homeMore");
    moreBtn_->setImage(more);
    // The arrow stands right of the title.
    const double w = more ? more->size().width : 0;
    // The title is two characters, each about as wide as the point size: 14 * 2 = 28. A longer
    // title or another font needs a new estimate.
    const double t = moreBtn_->titleLabel()->font().pointSize() * 2;
    // Opposite insets shift a part without changing its size. With an arrow 8 wide the title moves
    // 8 left into the arrow's place, and the arrow moves 28 + 3 = 31 right, which leaves a gap of
    // 3.
    moreBtn_->setTitleEdgeInsets({0, -w, 0, w});
    moreBtn_->setImageEdgeInsets({0, t + 3, 0, -t});
    moreBtn_->setAccessibilityIdentifier("moreBtn");
    addSubview(moreBtn_);

    // Added last so that it lies over the other views, filling the bar's lowest half point, from
    // 39.5 to 40.
    auto line = ui::View::create({0, kHeight - 0.5, W, 0.5});
    line->setBackgroundColor(ui::Color::fromRGB255(208, 209, 210));
    addSubview(line);
}

void HomeItemTittleView::setTittle(const std::string& title) { tittleLable_->setText(title); }
