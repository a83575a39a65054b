/*
 * Hands the registration over to the merchandise page's own class-level method.
 */
#include "app/product/ProductPageStoryboards.h"

#include "app/product/KVRMerchandiseDetailViewController.h"

void registerProductPageStoryboards() { KVRMerchandiseDetailViewController::registerWithGoodsList(); }
