/*
 * Builds the whole sheet in the constructor: the root view takes the main screen's bounds, and the
 * cover, the panel and their children get frames worked out once from that size. The panel's
 * children use the panel's own coordinates, so their offsets count from its top edge. Captions are
 * placed from the finished button frames, so the buttons have to exist first. No action is
 * attached here; that is done through the accessors.
 */
#include "app/account/ShareView.h"

#include "platform/ui/Button.h"
#include "platform/ui/Color.h"
#include "platform/ui/Font.h"
#include "platform/ui/Image.h"
#include "platform/ui/Label.h"
#include "platform/ui/Screen.h"

namespace {

// A target button sized to its picture (a 60-point square when the picture is missing), centred at x, 74.
std::shared_ptr<ui::Button> shareTarget(const std::string& imageName, double centreX, const std::string& id) {
    auto button = ui::Button::create(ui::ButtonType::Custom);
    auto image = ui::Image::named(imageName);
    // The captions hang from the button's bottom edge, so a missing picture still needs a real
    // size: 60 points high around 74 puts that edge at 104.
    const ui::Size size = image ? image->size() : ui::Size{60, 60};
    button->setImage(image);
    button->setFrame({0, 0, size.width, size.height});
    // Centring comes after sizing, because setting the frame afterwards would move the button back
    // to the origin.
    button->setCenter({centreX, 74});
    button->setShowsTouchWhenHighlighted(true);
    button->setAccessibilityIdentifier(id);
    return button;
}

std::shared_ptr<ui::Label> shareCaption(const std::string& text, double centreX, double top) {
    auto label = ui::Label::create({centreX - 50, top, 100, 44});
    label->setText(text);
    label->setTextAlignment(ui::TextAlignment::Center);
    return label;
}

} // namespace

ShareView::ShareView() : ui::View(ui::Screen::main().bounds()) {
    const double width = ui::Screen::main().size().width;
    const double height = ui::Screen::main().size().height;
    setBackgroundColor(ui::Color::fromRGB255(33, 32, 31, 0.8));

    touchView_ = ui::View::create({0, 0, width, height - kPanelHeight});
    touchView_->setBackgroundColor(ui::Color::clear());
    touchView_->setAccessibilityIdentifier("touchView");
    addSubview(touchView_);

    auto panel = ui::View::create({0, height - kPanelHeight, width, kPanelHeight});
    panel->setBackgroundColor(ui::Color::white());
    addSubview(panel);

    auto title = ui::Label::create({10, 5, 200, 44});
    title->setText("分享到：");
    panel->addSubview(title);

    circleBtn_ = shareTarget("KVRCircle", width / 3, "circleBtn");
    friendsBtn_ = shareTarget("KVRwexin", 2 * width / 3, "friendsBtn");
    panel->addSubview(circleBtn_);
    panel->addSubview(friendsBtn_);
    panel->addSubview(shareCaption("微信朋友圈", width / 3, circleBtn_->frame().maxY()));
    panel->addSubview(shareCaption("微信好友", 2 * width / 3, friendsBtn_->frame().maxY()));

    // The divider and the cancel button end exactly at the panel's bottom: 172 + 1 + 49 = 222,
    // which is kPanelHeight, so these numbers change together.
    auto line = ui::View::create({0, 172, width, 1});
    line->setBackgroundColor(ui::Color::fromRGB255(233, 233, 233));
    panel->addSubview(line);

    bottomBtn_ = ui::Button::create(ui::ButtonType::Custom, {0, 173, width, 49});
    bottomBtn_->setTitle("取消");
    bottomBtn_->setTitleColor(ui::Color::black());
    bottomBtn_->setShowsTouchWhenHighlighted(true);
    bottomBtn_->setAccessibilityIdentifier("bottomBtn");
    panel->addSubview(bottomBtn_);
}
