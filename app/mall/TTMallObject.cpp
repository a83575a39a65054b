/*
 * Puts a fresh mall screen on the caller's navigation stack through one shared object created on
 * first use; a null caller or one without a stack is ignored.
 */
#include "app/mall/TTMallObject.h"

#include "app/mall/KVRMallViewController.h"
#include "platform/ui/NavigationController.h"

TTMallObject& TTMallObject::sharedMallObject() {
    static TTMallObject instance;
    return instance;
}

void TTMallObject::goMallViewController(const std::shared_ptr<ui::ViewController>& from, const SelectProductIDs&) {
    if (!from) return;
    auto navigation = from->navigationController();
    if (!navigation) return;
    auto mall = std::make_shared<KVRMallViewController>();
    mall->setHidesBottomBarWhenPushed(true);
    navigation->pushViewController(mall, true);
}
