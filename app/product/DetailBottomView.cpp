/*
 * Lays out the bottom bar of a product page from the screen width and switches its two buying
 * buttons between an in-stock and an out-of-stock look. The constructor builds the whole bar once,
 * placing the service buttons from the left edge and the buying buttons from the right. The two
 * style methods then only restyle existing buttons, so a page can call them again whenever the
 * stock changes.
 */
#include "app/product/DetailBottomView.h"
#include "app/product/ProductPageStyle.h"

#include "app/kit/KVRCustomBtn.h"
#include "app/kit/UIViewDDAddition.h"
#include "platform/ui/Image.h"
#include "platform/ui/Screen.h"

namespace {

using product_page::kLineColor;

using product_page::screenWidth;

} // namespace

DetailBottomView::DetailBottomView() { initUI(); }

std::shared_ptr<DetailBottomView> DetailBottomView::create() { return std::make_shared<DetailBottomView>(); }

// The buying side is 61.8 % of the width, less 20 for margins, halved. At a width of 375 that is
// (231.75 - 20) / 2 = 105.875.
ui::Size DetailBottomView::actionButtonSize() const { return {(0.618 * screenWidth() - 20) / 2, kActionButtonHeight}; }

void DetailBottomView::initUI() {
    const double W = screenWidth();
    setFrame({0, 0, W, kHeight});
    setBackgroundColor(ui::Color::white());

    auto topLine = ui::View::create({0, 0, W, 1});
    topLine->setBackgroundColor(kLineColor);
    addSubview(topLine);

    const double serviceWidth = (0.382 * W) / 2;
    IMServiceBtn_ = std::make_shared<KVRCustomBtn>(ui::Rect{0, 0, serviceWidth, kHeight});
    IMServiceBtn_->setImage(ui::Image::named("IMsrevice.png"), "客服", ui::ControlState::Normal);
    addSubview(IMServiceBtn_);

    auto separator = ui::View::create({IMServiceBtn_->frame().maxX(), (kHeight - 29) / 2, 1, 29});
    separator->setBackgroundColor(kLineColor.withAlpha(0.5));
    addSubview(separator);

    callServiceBtn_ = std::make_shared<KVRCustomBtn>(ui::Rect{separator->frame().maxX(), 0, serviceWidth, kHeight});
    callServiceBtn_->setImage(ui::Image::named("callService.png"), "电话", ui::ControlState::Normal);
    addSubview(callServiceBtn_);

    // Buy now is placed first because add to cart is measured from its left edge. At a width of
    // 375 they start at x 259.125 and 143.25, both at y (49 - 34) / 2 = 7.5.
    const ui::Size actionSize = actionButtonSize();
    buyNowBtn_ = std::make_shared<KVRCustomBtn>(ui::Rect{W - 10 - actionSize.width, (kHeight - actionSize.height) / 2,
                                                         actionSize.width, actionSize.height});
    addSubview(buyNowBtn_);
    addCartBtn_ = std::make_shared<KVRCustomBtn>(ui::Rect{buyNowBtn_->frame().x() - 10 - actionSize.width,
                                                          (kHeight - actionSize.height) / 2, actionSize.width,
                                                          actionSize.height});
    addSubview(addCartBtn_);
    // Must come last, as the style call uses both buying buttons.
    setStockBottomViewStyle();
}

void DetailBottomView::setStocklessBottomViewStyle() {
    for (const auto& button : {addCartBtn_, buyNowBtn_}) {
        button->setUserInteractionEnabled(false);
        button->setBorderWidth(0);
        button->setBackgroundColor(ui::Color::fromRGB255(209, 210, 211));
        button->setTitleColor(ui::Color::fromRGB255(134, 135, 136), ui::ControlState::Normal);
    }
}

// Undoes the stockless style: touches are enabled again here, and the title calls are given the
// same size the buttons were laid out with.
void DetailBottomView::setStockBottomViewStyle() {
    const ui::Size actionSize = actionButtonSize();
    addCartBtn_->setUserInteractionEnabled(true);
    buyNowBtn_->setUserInteractionEnabled(true);
    addCartBtn_->setCharactersWithTitle("加入购物车", ui::ControlState::Normal, kActionFontSize, actionSize);
    buyNowBtn_->setCharactersSelectWithTitle("立即购买", ui::ControlState::Normal, kActionFontSize, actionSize);
}
