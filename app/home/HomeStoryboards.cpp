#include "app/home/HomeStoryboards.h"

#include "app/home/KVRHomeViewController.h"
#include "app/home/KVRWebPageViewController.h"
#include "app/product/KVRProductDetailViewController.h"
#include "platform/ui/Storyboard.h"

void registerHomeStoryboards() {
    ui::Storyboard::registerFactory(KVRHomeViewController::kStoryboardName, KVRHomeViewController::kIdentifier,
                                    [] { return std::make_shared<KVRHomeViewController>(); });
    // The glasses page's lens guide opens the in-app web page.
    KVRProductDetailViewController::setWebPageFactory([](const std::string& url) {
        auto page = std::make_shared<KVRWebPageViewController>();
        page->loadWebViewURL(url);
        return page;
    });
}
