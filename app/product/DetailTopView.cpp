/*
 * Builds the top bar of a product page in its constructor: back, cart and more buttons with fixed
 * centres or edges, then three equal tabs in the space left between them. Button sizes come from
 * their pictures, so the order matters: the cart must be in place before its dot and the tabs can
 * be measured from it. After that only two things change here: the tab highlight, through
 * selectTab, and the more picture, through the unread callback.
 */
#include "app/product/DetailTopView.h"

#include "app/kit/UIViewDDAddition.h"
#include "platform/ui/Image.h"
#include "platform/ui/Screen.h"

namespace {

using Geometry = UIViewDDAddition;

const ui::Color kTabRed = ui::Color::fromRGB255(221, 39, 39);

// A picture that cannot be found counts as 0 × 0, so layout goes on with an empty button instead
// of reading a null pointer.
ui::Size imageSize(const std::shared_ptr<ui::Image>& image) { return image ? image->size() : ui::Size{}; }

// The factor makes the button larger than its picture, which gives a wider touch area without
// scaling the picture's own size.
std::shared_ptr<ui::Button> imageButton(const std::shared_ptr<ui::Image>& image, double factor) {
    const ui::Size size = imageSize(image);
    auto button = ui::Button::create(ui::ButtonType::Custom, {0, 0, size.width * factor, size.height * factor});
    button->setImage(image, ui::ControlState::Normal);
    button->setShowsTouchWhenHighlighted(true);
    return button;
}

} // namespace

DetailTopView::DetailTopView() : ui::View({0, 0, ui::Screen::main().size().width, kHeight}) {
    const double W = ui::Screen::main().size().width;
    setBackgroundColor(ui::Color::white());

    auto backImage = ui::Image::named("tip_back.png");
    backBtn_ = imageButton(backImage, 3);
    // The button is three pictures wide with the picture in its middle third, so this puts the
    // picture's left edge at 20. A picture 12 wide gives a button from 8 to 44 and a picture from
    // 20 to 32.
    Geometry::setLeft(*backBtn_, 20 - imageSize(backImage).width);
    Geometry::setCenterY(*backBtn_, kHeight / 2);
    addSubview(backBtn_);

    auto cartImage = ui::Image::named("detailCart.png");
    cartBtn_ = imageButton(cartImage, 2);
    cartBtn_->setCenter({W - 75, kHeight / 2});
    addSubview(cartBtn_);

    cartNum_ = ui::Label::create({0, 0, 6, 6});
    // Half a picture from the cart's centre in both directions puts the dot on the picture's top
    // right corner, not on the larger button's corner.
    cartNum_->setCenter({Geometry::centerX(*cartBtn_) + imageSize(cartImage).width / 2,
                         Geometry::centerY(*cartBtn_) - imageSize(cartImage).height / 2});
    cartNum_->setBackgroundColor(kTabRed);
    cartNum_->setTextColor(ui::Color::white());
    cartNum_->setTextAlignment(ui::TextAlignment::Center);
    cartNum_->setText("");
    cartNum_->setCornerRadius(3);
    cartNum_->setClipsToBounds(true);
    cartNum_->setHidden(true);
    addSubview(cartNum_);

    const ui::Size moreSize = imageSize(ui::Image::named("moreNone.png"));
    moreBtn_ = KVRMessageBtn::create({0, 0, moreSize.width * 2, moreSize.height * 2});
    moreBtn_->setImage(ui::Image::named("moreNone.png"), ui::ControlState::Normal);
    moreBtn_->setShowsTouchWhenHighlighted(true);
    moreBtn_->setCenter({Geometry::width(*this) - 23, kHeight / 2});
    // The block is handed to the button it changes, so it holds that button weakly to avoid
    // keeping it alive through itself.
    std::weak_ptr<KVRMessageBtn> weakMore = moreBtn_;
    moreBtn_->addObserverWithCallBackBlock([weakMore](bool hasUnread) {
        if (auto more = weakMore.lock()) {
            more->setImage(ui::Image::named(hasUnread ? "morehas.png" : "moreNone.png"), ui::ControlState::Normal);
        }
    });
    addSubview(moreBtn_);

    auto bottomLine = ui::View::create({0, kHeight - 1, W, 1});
    bottomLine->setBackgroundColor(ui::Color::fromRGB255(134, 134, 134));
    addSubview(bottomLine);

    // The tabs share the room between the cart's left edge C and its mirror W − C.
    const double cartLeft = Geometry::left(*cartBtn_);
    // If the cart's left edge is 280 on a width of 375, the tabs start at 95 and each is (375 -
    // 190) / 3, about 61.7 wide, so the third ends at 280.
    const double tabWidth = (W - 2 * (W - cartLeft)) / 3;
    double x = W - cartLeft;
    // Each call moves x on by one tab, so the order of the calls is the order on screen. The line
    // is centred on its tab and therefore needs the tab's frame first.
    auto makeTab = [&](const std::string& title, std::shared_ptr<ui::Button>& tab, std::shared_ptr<ui::View>& line) {
        tab = ui::Button::create(ui::ButtonType::Custom, {x, 0, tabWidth, kHeight});
        tab->setTitle(title, ui::ControlState::Normal);
        tab->setTitleColor(ui::Color::black(), ui::ControlState::Normal);
        tab->titleLabel()->setFont(ui::Font::systemFont(15));
        addSubview(tab);
        line = ui::View::create({0, kHeight - 2, tabWidth / 2, 2});
        Geometry::setCenterX(*line, Geometry::centerX(*tab));
        line->setBackgroundColor(kTabRed);
        line->setHidden(true);
        addSubview(line);
        x += tabWidth;
    };
    makeTab("商品", productBtn_, productLine_);
    makeTab("详情", detailBtn_, detailLine_);
    makeTab("评价", commentBtn_, commentLine_);
}

std::shared_ptr<DetailTopView> DetailTopView::create() { return std::make_shared<DetailTopView>(); }

// Sets all three tabs on each call, so no earlier highlight can remain. Both arrays must keep the
// same order as the indexes passed by the three setters.
void DetailTopView::selectTab(int index) {
    const std::shared_ptr<ui::Button> tabs[] = {productBtn_, detailBtn_, commentBtn_};
    const std::shared_ptr<ui::View> lines[] = {productLine_, detailLine_, commentLine_};
    for (int i = 0; i < 3; ++i) {
        tabs[i]->setTitleColor(i == index ? kTabRed : ui::Color::black(), ui::ControlState::Normal);
        lines[i]->setHidden(i != index);
    }
}

void DetailTopView::setProductBtnSelect() { selectTab(0); }
void DetailTopView::setDetailBtnSelect() { selectTab(1); }
void DetailTopView::setCommentBtnSelect() { selectTab(2); }
