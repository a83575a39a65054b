/*
 * Creates a new page per call and sets its product id and tab bar flag before pushing, so both are
 * in place when navigation starts.
 */
#include "app/product/ProductPageOpener.h"

#include "app/product/KVRProductDetailViewController.h"
#include "platform/ui/NavigationController.h"

void pushProductPage(ui::NavigationController& navigation, const std::string& productId) {
    auto page = std::make_shared<KVRProductDetailViewController>();
    page->setProID(productId);
    page->setHidesBottomBarWhenPushed(true);
    navigation.pushViewController(page, true);
}
