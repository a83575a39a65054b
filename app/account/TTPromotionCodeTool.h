#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/kit/KVRMoney.h"

class KVRPromotionCode;

namespace ui {
class ViewController;
}

// The shared voucher service: the plain voucher list (user centre) and the voucher picker of an order (checkout).
// Main thread only.
class TTPromotionCodeTool {
public:
    static TTPromotionCodeTool& sharedtool();

    // Select mode: the block gets the chosen voucher (never null) just before the screen pops; confirming with no
    // row chosen, or going back, calls nothing. No login gate: the screen offers sign-in itself.
    void goSelectPromotionCodeActionWithViewController(const std::shared_ptr<ui::ViewController>& controller,
                                                       std::vector<std::string> merchantIds, std::optional<std::string> orderPrice,
                                                       std::function<void(std::shared_ptr<KVRPromotionCode>)> block);
    // Plain list.
    void goMyPromotionCodeActionViewController(const std::shared_ptr<ui::ViewController>& controller);

    // The voucher's amount in fen, read exactly from the amount as the server sent it (text or number); nothing
    // when it is no amount. The checkout takes this, not the floating-point `amount`.
    static std::optional<KVRMoney> amountOf(const KVRPromotionCode& code);

    TTPromotionCodeTool(const TTPromotionCodeTool&) = delete;
    TTPromotionCodeTool& operator=(const TTPromotionCodeTool&) = delete;

private:
    TTPromotionCodeTool() = default;
};
