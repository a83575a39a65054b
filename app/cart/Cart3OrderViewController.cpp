#include "app/cart/Cart3OrderViewController.h"

#include "platform/ui/Font.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Screen.h"
#include "platform/ui/View.h"

namespace {

std::string checkoutLineText(const KVRCart3ItemInfo& line) {
    std::string text = line.product_name.value_or("");
    if (line.color_name && !line.color_name->empty()) text += " " + *line.color_name;
    if (line.size && !line.size->empty()) text += " " + *line.size;
    if (line.lens_product_name && !line.lens_product_name->empty()) text += " + " + *line.lens_product_name;
    text += " ×" + line.count.value_or("1");
    return text;
}

} // namespace

void Cart3OrderViewController::viewDidLoad() {
    TTBaseViewController::viewDidLoad();
    setTitle(kTitle);
    setBackButton();
    view()->setBackgroundColor(ui::Color::fromRGB255(245, 245, 245));
    const double W = ui::Screen::main().size().width;
    deliveryLabel_ = ui::Label::create({15, 0, W - 30, 30});
    deliveryLabel_->setFont(ui::Font::systemFont(14));
    deliveryLabel_->setAccessibilityIdentifier("deliveryFeeLabel");
    view()->addSubview(deliveryLabel_);
    priceLabel_ = ui::Label::create({15, 0, W - 30, 44});
    priceLabel_->setFont(ui::Font::systemFont(16));
    priceLabel_->setTextColor(ui::Color::fromRGB255(221, 39, 39));
    priceLabel_->setAccessibilityIdentifier("priceLabel");
    view()->addSubview(priceLabel_);
    fillLabels();
}

void Cart3OrderViewController::viewWillAppear(bool animated) {
    TTBaseViewController::viewWillAppear(animated);
    if (auto navigation = navigationController()) navigation->setNavigationBarHidden(false, animated);
}

void Cart3OrderViewController::setOrderArray(std::vector<std::shared_ptr<KVRCart3ItemInfo>> orderArray) {
    orderArray_ = std::move(orderArray);
    fillLabels();
}

void Cart3OrderViewController::setTotalPrice(const std::string& totalPrice) {
    totalPrice_ = totalPrice;
    fillLabels();
}

void Cart3OrderViewController::setDeliveryFee(const std::string& deliveryFee) {
    deliveryFee_ = deliveryFee;
    fillLabels();
}

void Cart3OrderViewController::fillLabels() {
    if (!isViewLoaded()) return;
    const double W = ui::Screen::main().size().width;
    for (const auto& label : lineLabels_) label->removeFromSuperview();
    lineLabels_.clear();
    double y = 10;
    for (const auto& line : orderArray_) {
        if (!line) continue;
        auto label = ui::Label::create({15, y, W - 30, 44});
        label->setFont(ui::Font::systemFont(14));
        label->setNumberOfLines(2);
        label->setText(checkoutLineText(*line));
        view()->addSubview(label);
        lineLabels_.push_back(label);
        y += 44;
    }
    deliveryLabel_->setFrame({15, y + 10, W - 30, 30});
    priceLabel_->setFrame({15, y + 40, W - 30, 44});
    deliveryLabel_->setText("运费：￥" + deliveryFee_);
    priceLabel_->setText("实付款：￥" + totalPrice_);
}
