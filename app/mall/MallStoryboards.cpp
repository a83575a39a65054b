#include "app/mall/MallStoryboards.h"

#include "app/kit/KVRSearchOpener.h"
#include "app/mall/FilterMallViewController.h"
#include "app/mall/FilterViewController.h"
#include "app/mall/SearchResultViewController.h"
#include "app/mall/SearchViewController.h"
#include "platform/ui/Storyboard.h"

void registerMallStoryboards() {
    ui::Storyboard::registerFactory(SearchViewController::kStoryboardName, SearchViewController::kIdentifier,
                                    [] { return std::make_shared<SearchViewController>(); });
    ui::Storyboard::registerFactory(SearchResultViewController::kStoryboardName,
                                    SearchResultViewController::kIdentifier,
                                    [] { return std::make_shared<SearchResultViewController>(); });
    ui::Storyboard::registerFactory(FilterViewController::kStoryboardName, FilterViewController::kIdentifier,
                                    [] { return std::make_shared<FilterViewController>(); });
    ui::Storyboard::registerFactory(FilterMallViewController::kStoryboardName, FilterMallViewController::kIdentifier,
                                    [] { return std::make_shared<FilterMallViewController>(); });
    // The home top bar opens the search screen through the kit, with itself as the screen to push results on.
    KVRSearchOpener::setOpener(
        [](const std::shared_ptr<ui::ViewController>& from) { return SearchViewController::presentFrom(from); });
}
