#include "app/cart/Cart3PayViewController.h"

#include <algorithm>

#include "platform/ui/Font.h"
#include "platform/ui/Label.h"
#include "platform/ui/Storyboard.h"
#include "platform/ui/View.h"

void Cart3PayViewController::viewDidLoad() {
    TTBaseViewController::viewDidLoad();
    setTitle(kTitle);
    view()->setBackgroundColor(ui::Color::white());
    auto label = ui::Label::create({0, 160, view()->bounds().size.width, 30});
    label->setText("￥" + orderPrice.value_or(""));
    label->setFont(ui::Font::systemFont(17));
    label->setTextAlignment(ui::TextAlignment::Center);
    label->setAccessibilityIdentifier("orderPriceLabel");
    view()->addSubview(label);
}

void Cart3PayViewController::registerIfMissing() {
    if (auto storyboard = ui::Storyboard::named(kStoryboardName)) {
        const auto ids = storyboard->identifiers();
        if (std::find(ids.begin(), ids.end(), kIdentifier) != ids.end()) return;
    }
    ui::Storyboard::registerFactory(kStoryboardName, kIdentifier, [] { return std::make_shared<Cart3PayViewController>(); });
}
