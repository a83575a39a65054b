#include "app/cart/CartStoryboards.h"

#include "app/cart/Cart3OrderViewController.h"
#include "app/cart/Cart3ViewController.h"
#include "app/cart/GoodsListViewController.h"
#include "app/cart/OrderStoryboards.h"
#include "platform/ui/Storyboard.h"

void registerCartStoryboards() {
    ui::Storyboard::registerFactory(Cart3ViewController::kStoryboardName, Cart3ViewController::kIdentifier,
                                    [] { return std::make_shared<Cart3ViewController>(); });
    ui::Storyboard::registerFactory(Cart3OrderViewController::kStoryboardName, Cart3OrderViewController::kIdentifier,
                                    [] { return std::make_shared<Cart3OrderViewController>(); });
    ui::Storyboard::registerFactory(Cart3ViewController::kStoryboardName, GoodsListViewController::kIdentifier,
                                    [] { return std::make_shared<GoodsListViewController>(); });
    registerOrderStoryboards();
}
