/*
 * Builds a fixed-height top bar for the full screen width, with back button, centred title,
 * history button and bottom line. The constructor runs initUI, so the child views exist as soon as
 * the bar does, and owners can set the title and attach actions to them at once.
 */
#include "app/reviews/KVRDTopView.h"

#include "platform/ui/Font.h"
#include "platform/ui/Image.h"
#include "platform/ui/Screen.h"

KVRDTopView::KVRDTopView() { initUI(); }

std::shared_ptr<KVRDTopView> KVRDTopView::create() { return std::make_shared<KVRDTopView>(); }

void KVRDTopView::initUI() {
    if (backBtn) return; // built once
    const double W = ui::Screen::main().size().width;
    setFrame({0, 0, W, kHeight});
    setBackgroundColor(ui::Color::fromRGB255(253, 253, 253));
    setOpaque(true);

    // The arrow is drawn from x = 20, centred in the bar; the button around it is three times its size, so taps
    // near it land.
    backBtn = ui::Button::create(ui::ButtonType::Custom);
    auto arrow = ui::Image::named("tip_back.png");
    backBtn->setImage(arrow);
    // Without the image file the size falls back to 12 by 21, so the button still gets a tappable
    // area. With that size the frame starts at x = 8 and is 36 by 63; the image, centred in it,
    // begins at 20.
    const ui::Size image = arrow ? arrow->size() : ui::Size{12, 21};
    backBtn->setFrame({20 - image.width, 0, 3 * image.width, 3 * image.height});
    // Changes just the vertical position. A 63-point button then reaches 9.5 points beyond the
    // 44-point bar above and below.
    backBtn->setCenter({backBtn->center().x, kHeight / 2});
    backBtn->setShowsTouchWhenHighlighted(true);
    backBtn->setAccessibilityIdentifier("backBtn");
    addSubview(backBtn);

    tittleLable = ui::Label::create({0, 0, kTitleWidth, kHeight});
    tittleLable->setBackgroundColor(ui::Color::clear());
    tittleLable->setFont(ui::Font::systemFont(17));
    tittleLable->setTextColor(ui::Color::fromRGB255(56, 49, 49));
    tittleLable->setTextAlignment(ui::TextAlignment::Center);
    tittleLable->setCenter({W / 2, kHeight / 2});
    tittleLable->setAccessibilityIdentifier("tittleLable");
    addSubview(tittleLable);

    historyBtn = std::make_shared<KVRCustomBtn>(ui::Rect{0, 0, W / 5, kHeight});
    // On a 320-point screen the button is 64 wide and runs from 256 to the right edge. Its centre
    // lies 5 points above the bar's middle, so it ends at 39, clear of the bottom line.
    historyBtn->setCenter({W - W / 10, kHeight / 2 - 5});
    historyBtn->setImage(ui::Image::named("historyBtn.png"), "历史浏览", ui::ControlState::Normal);
    historyBtn->setShowsTouchWhenHighlighted(true);
    historyBtn->setAccessibilityIdentifier("historyBtn");
    addSubview(historyBtn);

    // Occupies the bar's last point, from 43 to 44, and is added last so that it is drawn over the
    // other views.
    auto line = ui::View::create({0, kHeight - 1, W, 1});
    line->setBackgroundColor(ui::Color::fromRGB255(134, 134, 134));
    addSubview(line);
}
