/*
 * Ties the storyboard and identifier names of four order screens to factories, then registers the
 * order list's user data. It has to run before a storyboard is asked for one of these screens by
 * name.
 */
#include "app/cart/OrderStoryboards.h"

#include "app/cart/Cart3PayViewController.h"
#include "app/cart/ExpressListViewController.h"
#include "app/cart/KVRWaitReceivingViewController.h"
#include "app/cart/MyOrderController.h"
#include "app/cart/OrderDetailForPayViewController.h"
#include "platform/ui/Storyboard.h"

void registerOrderStoryboards() {
    ui::Storyboard::registerFactory(MyOrderController::kStoryboardName, MyOrderController::kIdentifier,
                                    [] { return std::make_shared<MyOrderController>(); });
    // OrderDetailOpening makes the same class directly, without this entry, so a change to how the
    // page is created has to be made in both places.
    ui::Storyboard::registerFactory(OrderDetailForPayViewController::kStoryboardName,
                                    OrderDetailForPayViewController::kIdentifier,
                                    [] { return std::make_shared<OrderDetailForPayViewController>(); });
    // The factory captures nothing and makes a new page on each call, so two openings of the
    // screen share no page state.
    ui::Storyboard::registerFactory(ExpressListViewController::kStoryboardName, ExpressListViewController::kIdentifier,
                                    [] { return std::make_shared<ExpressListViewController>(); });
    ui::Storyboard::registerFactory(KVRWaitReceivingViewController::kStoryboardName,
                                    KVRWaitReceivingViewController::kIdentifier,
                                    [] { return std::make_shared<KVRWaitReceivingViewController>(); });
    // The order list's cache is one user's data from the start.
    MyOrderController::registerUserData();
}
