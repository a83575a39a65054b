/*
 * Ties storyboard scenes to the controllers that implement them. Each entry pairs a storyboard
 * name and an identifier with a factory that makes a new controller on every call, so no
 * controller is created during registration itself. The order scenes are added through their own
 * registration function.
 */
#include "app/cart/CartStoryboards.h"

#include "app/cart/Cart3OrderViewController.h"
#include "app/cart/Cart3PayViewController.h"
#include "app/cart/Cart3SuccessViewController.h"
#include "app/cart/Cart3ViewController.h"
#include "app/cart/GoodsListViewController.h"
#include "app/cart/OrderStoryboards.h"
#include "app/cart/PendingPaymentListViewController.h"
#include "platform/ui/Storyboard.h"

// The factories capture nothing, so they stay valid after this function returns. They use
// make_shared because a controller that calls weak_from_this must be owned by a shared_ptr.
void registerCartStoryboards() {
    ui::Storyboard::registerFactory(Cart3ViewController::kStoryboardName, Cart3ViewController::kIdentifier,
                                    [] { return std::make_shared<Cart3ViewController>(); });
    ui::Storyboard::registerFactory(Cart3OrderViewController::kStoryboardName, Cart3OrderViewController::kIdentifier,
                                    [] { return std::make_shared<Cart3OrderViewController>(); });
    // The goods list is registered under the cart controller's storyboard name, so changing that
    // constant moves both scenes.
    ui::Storyboard::registerFactory(Cart3ViewController::kStoryboardName, GoodsListViewController::kIdentifier,
                                    [] { return std::make_shared<GoodsListViewController>(); });
    registerOrderStoryboards();
    ui::Storyboard::registerFactory(Cart3PayViewController::kStoryboardName, Cart3PayViewController::kIdentifier,
                                    [] { return std::make_shared<Cart3PayViewController>(); });
    ui::Storyboard::registerFactory(Cart3SuccessViewController::kStoryboardName,
                                    Cart3SuccessViewController::kIdentifier,
                                    [] { return std::make_shared<Cart3SuccessViewController>(); });
    ui::Storyboard::registerFactory(PendingPaymentListViewController::kStoryboardName,
                                    PendingPaymentListViewController::kIdentifier,
                                    [] { return std::make_shared<PendingPaymentListViewController>(); });
}
