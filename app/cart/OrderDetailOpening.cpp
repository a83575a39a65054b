/*
 * Builds the order detail page for a mode and an order number, handing the job to a maker when one
 * is set.
 */
#include "app/cart/OrderDetailOpening.h"

#include "app/cart/OrderDetailForPayViewController.h"

namespace {
OrderDetailOpening::Maker& orderDetailMaker() {
    static OrderDetailOpening::Maker maker;
    return maker;
}
} // namespace

// Setting an empty maker brings back the built-in page, since make() tests the maker before
// calling it.
void OrderDetailOpening::setMaker(Maker maker) { orderDetailMaker() = std::move(maker); }

std::shared_ptr<ui::ViewController> OrderDetailOpening::make(int type, const std::string& orderNo) {
    if (const auto& maker = orderDetailMaker()) return maker(type, orderNo);
    auto detail = std::make_shared<OrderDetailForPayViewController>();
    detail->setType(static_cast<std::uint64_t>(type));
    detail->setOrderNo(orderNo);
    return detail;
}
