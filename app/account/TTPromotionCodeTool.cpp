/*
 * Opens the voucher screen in one of two modes and reads voucher amounts. Both openers load the
 * screen from its storyboard, set its mode and data, then push it on the caller's navigation
 * controller; a chosen voucher comes back through a block stored on the screen. Without a
 * navigation controller or a screen they return silently, and the caller's block is not called.
 */
#include "app/account/TTPromotionCodeTool.h"

#include "app/account/MyPromotionCodeViewController.h"
#include "app/api/records/KVRPromotionCode.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Storyboard.h"

namespace {

// Null when the storyboard is missing or its screen is of another class; both openers test for
// this.
std::shared_ptr<MyPromotionCodeViewController> promotionCodeScreen() {
    auto storyboard = ui::Storyboard::named(MyPromotionCodeViewController::kStoryboardName);
    return std::dynamic_pointer_cast<MyPromotionCodeViewController>(
        storyboard ? storyboard->instantiate(MyPromotionCodeViewController::kIdentifier) : nullptr);
}

} // namespace

TTPromotionCodeTool& TTPromotionCodeTool::sharedtool() {
    static TTPromotionCodeTool tool;
    return tool;
}

void TTPromotionCodeTool::goSelectPromotionCodeActionWithViewController(
    const std::shared_ptr<ui::ViewController>& controller, std::vector<std::string> merchantIds,
    std::optional<std::string> orderPrice, std::function<void(std::shared_ptr<KVRPromotionCode>)> block) {
    auto navigation = controller ? controller->navigationController() : nullptr;
    auto screen = promotionCodeScreen();
    if (!navigation || !screen) return;
    screen->action = MyPromotionCodeViewController::kActionSelect;
    screen->merchantIds = std::move(merchantIds);
    screen->orderPrice = std::move(orderPrice);
    // The wrapper lets the screen call it without checks: an empty caller block or a null voucher
    // is dropped here.
    screen->promotionCodeBlock = [block = std::move(block)](std::shared_ptr<KVRPromotionCode> code) {
        if (block && code) block(std::move(code));
    };
    screen->setHidesBottomBarWhenPushed(true);
    navigation->pushViewController(screen, true);
}

void TTPromotionCodeTool::goMyPromotionCodeActionViewController(const std::shared_ptr<ui::ViewController>& controller) {
    auto navigation = controller ? controller->navigationController() : nullptr;
    auto screen = promotionCodeScreen();
    if (!navigation || !screen) return;
    screen->action = MyPromotionCodeViewController::kActionPlain;
    screen->setHidesBottomBarWhenPushed(true);
    navigation->pushViewController(screen, true);
}

std::optional<KVRMoney> TTPromotionCodeTool::amountOf(const KVRPromotionCode& code) {
    // A voucher without an amount gives nothing, not zero, so callers can tell the two apart.
    if (!code.amountString) return std::nullopt;
    return KVRMoney::fromJson(*code.amountString);
}
