#pragma once

#include <functional>
#include <memory>
#include <string>

namespace ui {
class ViewController;
}

// How the payment screens make the order detail (storyboard "Cart3.0", "OrderDetailForPayViewController") for an
// order: `type` 1 after a payment, 0 from the pending list. Tests may set a maker of their own.
struct OrderDetailOpening {
    static constexpr const char* kStoryboardName = "Cart3.0";
    static constexpr const char* kIdentifier = "OrderDetailForPayViewController";
    using Maker = std::function<std::shared_ptr<ui::ViewController>(int type, const std::string& orderNo)>;

    static void setMaker(Maker maker);
    static std::shared_ptr<ui::ViewController> make(int type, const std::string& orderNo);
};
