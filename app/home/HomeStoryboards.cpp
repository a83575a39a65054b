/*
 * Ties pairs of storyboard name and identifier to factories, so that other code can open these
 * screens by name without including their classes. The factories capture nothing and run only when
 * a scene is asked for, so registering builds no screen. The last step hands the product detail
 * screen a factory of its own, which takes a URL instead of a name pair.
 */
#include "app/home/HomeStoryboards.h"

#include "app/home/KVRCouponListViewController.h"
#include "app/home/KVRHomeViewController.h"
#include "app/home/KVRnewUserExclusiveViewController.h"
#include "app/home/ThemeDetailViewController.h"
#include "app/home/ThemeMoreViewController.h"
#include "app/home/KVRPDHDetaileViewController.h"
#include "app/home/KVRSpikeListViewController.h"
#include "app/home/PDHMoreViewController.h"
#include "app/home/KVRWebPageViewController.h"
#include "app/product/KVRProductDetailViewController.h"
#include "platform/ui/Storyboard.h"

void registerHomeStoryboards() {
    // Both halves of the key come from the controller's own constants, so a change there reaches
    // this table by itself. A factory makes a new controller on each call, so two openings of the
    // same scene share no member state.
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
    // The function market and the flash-sale list, opened by the home feed and the web page by these names.
    ui::Storyboard::registerFactory(KVRSpikeListViewController::kStoryboardName, KVRSpikeListViewController::kIdentifier,
                                    [] { return std::make_shared<KVRSpikeListViewController>(); });
    ui::Storyboard::registerFactory(PDHMoreViewController::kStoryboardName, PDHMoreViewController::kIdentifier,
                                    [] { return std::make_shared<PDHMoreViewController>(); });
    ui::Storyboard::registerFactory(KVRPDHDetaileViewController::kStoryboardName, KVRPDHDetaileViewController::kIdentifier,
                                    [] { return std::make_shared<KVRPDHDetaileViewController>(); });
    // The glasses page's lens guide opens the in-app web page.
    KVRProductDetailViewController::setWebPageFactory([](const std::string& url) {
        auto page = std::make_shared<KVRWebPageViewController>();
        // The address is handed over before the page is returned, so the product screen receives a
        // page that already knows what to load.
        page->loadWebViewURL(url);
        return page;
    });
}
