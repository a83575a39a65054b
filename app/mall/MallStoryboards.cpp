/*
 * Connects storyboard names with the mall's screen classes and gives the kit a way to open the
 * search screen. Each factory is stored under the storyboard name and identifier that its class
 * declares, so code that asks for a scene uses the same two constants.
 */
#include "app/mall/MallStoryboards.h"

#include "app/kit/KVRSearchOpener.h"
#include "app/mall/FilterMallViewController.h"
#include "app/mall/FilterViewController.h"
#include "app/mall/HomeResultViewController.h"
#include "app/mall/HomeSearchViewController.h"
#include "app/mall/HomeViewController.h"
#include "app/mall/SearchResultViewController.h"
#include "app/mall/SearchViewController.h"
#include "platform/ui/Storyboard.h"

// Has to run before the first scene is asked for or the home search is opened, since both depend
// on what is stored here.
void registerMallStoryboards() {
    // The factories capture nothing, so they stay usable however long they are kept, and each call
    // makes a new controller.
    ui::Storyboard::registerFactory(SearchViewController::kStoryboardName, SearchViewController::kIdentifier,
                                    [] { return std::make_shared<SearchViewController>(); });
    ui::Storyboard::registerFactory(SearchResultViewController::kStoryboardName,
                                    SearchResultViewController::kIdentifier,
                                    [] { return std::make_shared<SearchResultViewController>(); });
    ui::Storyboard::registerFactory(FilterViewController::kStoryboardName, FilterViewController::kIdentifier,
                                    [] { return std::make_shared<FilterViewController>(); });
    // The Mall tab's filter button asks for this scene and casts the result to this class; with
    // another class here the button would do nothing.
    ui::Storyboard::registerFactory(FilterMallViewController::kStoryboardName, FilterMallViewController::kIdentifier,
                                    [] { return std::make_shared<FilterMallViewController>(); });
    // The older price-tier home family: nothing in the app opens it; it is reached by these names.
    ui::Storyboard::registerFactory(HomeViewController::kStoryboardName, HomeViewController::kIdentifier,
                                    [] { return std::make_shared<HomeViewController>(); });
    ui::Storyboard::registerFactory(HomeSearchViewController::kStoryboardName, HomeSearchViewController::kIdentifier,
                                    [] { return std::make_shared<HomeSearchViewController>(); });
    ui::Storyboard::registerFactory(HomeResultViewController::kStoryboardName, HomeResultViewController::kIdentifier,
                                    [] { return std::make_shared<HomeResultViewController>(); });
    // The home top bar opens the search screen through the kit, with itself as the screen to push results on.
    KVRSearchOpener::setOpener(
        [](const std::shared_ptr<ui::ViewController>& from) { return SearchViewController::presentFrom(from); });
}
