#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace ui {
class ViewController;
}

// Opens a new mall screen on another screen's navigation stack. One instance per process.
class TTMallObject {
public:
    using SelectProductIDs = std::function<void(const std::vector<std::int64_t>& productIDs)>;

    static TTMallObject& sharedMallObject();
    TTMallObject(const TTMallObject&) = delete;
    TTMallObject& operator=(const TTMallObject&) = delete;

    // Pushes a new KVRMallViewController, animated and with the bottom bar hidden, on `from`'s navigation
    // controller; nothing when `from` has none. The block is neither kept nor called.
    void goMallViewController(const std::shared_ptr<ui::ViewController>& from, const SelectProductIDs& selectProductIDs);

private:
    TTMallObject() = default;
};
