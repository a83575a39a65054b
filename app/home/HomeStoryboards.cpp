#include "app/home/HomeStoryboards.h"

#include "app/home/KVRCouponListViewController.h"
#include "app/home/KVRHomeViewController.h"
#include "app/home/KVRnewUserExclusiveViewController.h"
#include "app/home/ThemeDetailViewController.h"
#include "app/home/ThemeMoreViewController.h"
#include "app/home/KVRWebPageViewController.h"
#include "app/product/KVRProductDetailViewController.h"
#include "platform/ui/Storyboard.h"

void registerHomeStoryboards() {
    ui::Storyboard::registerFactory(KVRHomeViewController::kStoryboardName, KVRHomeViewController::kIdentifier,
                                    [] { return std::make_shared<KVRHomeViewController>(); });
    ui::Storyboard::registerFactory(KVRCouponListViewController::kStoryboardName, KVRCouponListViewController::kIdentifier,
                                    [] { return std::make_shared<KVRCouponListViewController>(); });
    ui::Storyboard::registerFactory(KVRnewUserExclusiveViewController::kStoryboardName,
                                    KVRnewUserExclusiveViewController::kIdentifier,
                                    [] { return std::make_shared<KVRnewUserExclusiveViewController>(); });
    ui::Storyboard::registerFactory(ThemeMoreViewController::kStoryboardName, ThemeMoreViewController::kIdentifier,
                                    [] { return std::make_shared<ThemeMoreViewController>(); });
    ui::Storyboard::registerFactory(ThemeDetailViewController::kStoryboardName, ThemeDetailViewController::kIdentifier,
                                    [] { return std::make_shared<ThemeDetailViewController>(); });
    // The glasses page's lens guide opens the in-app web page.
    KVRProductDetailViewController::setWebPageFactory([](const std::string& url) {
        auto page = std::make_shared<KVRWebPageViewController>();
        page->loadWebViewURL(url);
        return page;
    });
}
