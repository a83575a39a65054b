#include "app/cart/OrderDetailOpening.h"

#include "platform/ui/Storyboard.h"
#include "platform/ui/ViewController.h"

namespace {
OrderDetailOpening::Maker& orderDetailMaker() {
    static OrderDetailOpening::Maker maker;
    return maker;
}
} // namespace

void OrderDetailOpening::setMaker(Maker maker) { orderDetailMaker() = std::move(maker); }

std::shared_ptr<ui::ViewController> OrderDetailOpening::make(int type, const std::string& orderNo) {
    if (const auto& maker = orderDetailMaker()) return maker(type, orderNo);
    auto storyboard = ui::Storyboard::named(kStoryboardName);
    return storyboard ? storyboard->instantiate(kIdentifier) : nullptr;
}
