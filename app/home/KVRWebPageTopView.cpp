/*
 * Builds the white bar above the in-app web page and carries its share action. `create` makes the
 * object and then lays its views out from the main screen's width and the pictures' sizes. Sharing
 * takes two steps: `loadShareMasterWithCurrentVC` keeps the sheet and the address, and the target
 * chosen on that sheet comes back through a callback, which hands over the texts and starts the
 * share.
 */
#include "app/home/KVRWebPageTopView.h"

#include "platform/ui/Button.h"
#include "platform/ui/Color.h"
#include "platform/ui/Font.h"
#include "platform/ui/Image.h"
#include "platform/ui/Label.h"
#include "platform/ui/Screen.h"
#include "platform/ui/ViewController.h"

namespace {

// The middle of the 44-point band under the 20-point status area.
constexpr double kBarMiddle = 42;

// The touch area is the picture's size times `sizeFactor`: a 22 by 22 picture with factor 3 gives
// a 66 by 66 button. A picture that is not found counts as 22 by 22, so the button still has an
// area.
std::shared_ptr<ui::Button> topBarButton(const char* imageName, double sizeFactor) {
    auto button = ui::Button::create(ui::ButtonType::Custom);
    auto image = ui::Image::named(imageName);
    const ui::Size imageSize = image ? image->size() : ui::Size{22, 22};
    button->setImage(image);
    button->setFrame({0, 0, sizeFactor * imageSize.width, sizeFactor * imageSize.height});
    button->setShowsTouchWhenHighlighted(true);
    return button;
}

} // namespace

KVRWebPageTopView::KVRWebPageTopView() : ui::View(ui::Rect(0, 0, ui::Screen::main().size().width, kHeight)) {}

std::shared_ptr<KVRWebPageTopView> KVRWebPageTopView::create() {
    auto bar = std::make_shared<KVRWebPageTopView>();
    bar->initUI();
    return bar;
}

void KVRWebPageTopView::initUI() {
    const double width = ui::Screen::main().size().width;
    setBackgroundColor(ui::Color::white());

    backBtn_ = topBarButton("webpageBack", 3);
    const double backImageWidth = backBtn_->frame().width() / 3;
    // Moving the wide button left by one picture width puts a picture centred in it 20 points from
    // the screen's edge: with a 22-point picture the button spans -2 to 64 and the picture 20 to
    // 42.
    backBtn_->setFrame({20 - backImageWidth, 0, backBtn_->frame().width(), backBtn_->frame().height()});
    backBtn_->setCenter({backBtn_->frame().midX(), kBarMiddle});
    backBtn_->setAccessibilityIdentifier("backBtn");
    addSubview(backBtn_);

    tittleLable_ = ui::Label::create({0, 20, 200, 44});
    tittleLable_->setBackgroundColor(ui::Color::clear());
    tittleLable_->setFont(ui::Font::systemFont(17));
    tittleLable_->setTextColor(ui::Color::fromRGB255(56, 49, 49));
    tittleLable_->setTextAlignment(ui::TextAlignment::Center);
    tittleLable_->setCenter({width / 2, backBtn_->center().y});
    tittleLable_->setAccessibilityIdentifier("tittleLable");
    addSubview(tittleLable_);

    shareBtn_ = topBarButton("webpageShare", 2);
    const double shareImageWidth = shareBtn_->frame().width() / 2;
    // The mirror of the back button: on a 320-point screen a 22-point picture is centred at 289,
    // so it ends at 300, 20 points from the right edge.
    shareBtn_->setCenter({width - 20 - shareImageWidth / 2, kBarMiddle});
    shareBtn_->setAccessibilityIdentifier("shareBtn");
    addSubview(shareBtn_);

    auto line = ui::View::create({0, kHeight - 1, width, 1});
    line->setBackgroundColor(ui::Color::fromRGB255(134, 134, 134));
    addSubview(line);
}

void KVRWebPageTopView::loadShareMasterWithCurrentVC(const std::shared_ptr<ui::ViewController>& controller,
                                                     const std::string& url) {
    if (!controller) return;
    shareMaster_ = KVRShareMaster::shareDetialWithCurrentVC(controller);
    UrlString_ = url;
    shareMaster_->setShareDelegate(std::dynamic_pointer_cast<KVRShareMasterDelegate>(shared_from_this()));
    // The bar owns the share master and the share master is given this callback, so a strong
    // capture could keep both alive for good.
    std::weak_ptr<ui::View> weakSelf = weak_from_this();
    shareMaster_->onTargetChosen([weakSelf](bool timeline) {
        auto self = std::static_pointer_cast<KVRWebPageTopView>(weakSelf.lock());
        if (!self) return;
        if (timeline) self->circleBtnPress();
        else self->friendsBtnPress();
    });
}

void KVRWebPageTopView::circleBtnPress() { getShareDataWithImage(ui::Image::named(kShareImage), "circle"); }

void KVRWebPageTopView::friendsBtnPress() { getShareDataWithImage(ui::Image::named(kShareImage), "friends"); }

void KVRWebPageTopView::getShareDataWithImage(const std::shared_ptr<ui::Image>& image, const std::string& type) {
    if (!shareMaster_) return;
    // The title is read when a target is chosen, the address when the sheet was opened; a title
    // that changes in between is shared in its newer form.
    const std::string title = tittleLable_ ? tittleLable_->text() : std::string();
    shareMaster_->shareDetialWithTittle(title, title, image, UrlString_);
    if (type == "circle") shareMaster_->circleBtnPressWith(KVRShareMaster::kShareTypeCustom);
    else if (type == "friends") shareMaster_->friendsBtnPressWith(KVRShareMaster::kShareTypeCustom);
}

void KVRWebPageTopView::shareResult(bool) {}
