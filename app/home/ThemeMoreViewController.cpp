/*
 * Loads the list of themes and shows it as a grid of square tiles, two to a row. The list is
 * requested when the view loads, not on each appearance, and a good reply replaces the stored
 * entries before the grid reloads. Choosing a tile passes the theme's id and title to a detail
 * page: the one directly beneath if there is one, otherwise a new one pushed on top.
 */
#include "app/home/ThemeMoreViewController.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "app/api/KvrApi.h"
#include "app/home/HomePageNavBar.h"
#include "app/home/KVRHomeScenes.h"
#include "app/home/ThemeDetailViewController.h"
#include "app/home/ThemeMoreCell.h"
#include "app/kit/UIViewControllerLoading.h"
#include "platform/ui/Button.h"
#include "platform/ui/CollectionViewFlowLayout.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Screen.h"

void ThemeMoreViewController::viewDidLoad() {
    KVRPageTrackingViewController::viewDidLoad();
    const double W = ui::Screen::main().size().width;
    const double H = ui::Screen::main().size().height;
    // Created first because its lower edge decides where the grid starts and how much height is
    // left for it.
    navBar_ = addHomePageNavBar(*this, kTitle, &ThemeMoreViewController::backButtonClicked);
    std::weak_ptr<ui::ViewController> weakSelf = weak_from_this();

    // Two tiles fill a row: no spacing, no insets.
    auto layout = std::make_shared<ui::CollectionViewFlowLayout>();
    layout->setMinimumLineSpacing(0);
    layout->setMinimumInteritemSpacing(0);
    layout->setSectionInset({0, 0, 0, 0});
    const double top = navBar_->frame().maxY();
    collectionView_ = ui::CollectionView::create({0, top, W, H - top}, layout);
    collectionView_->setBackgroundColor(ui::Color::white());
    collectionView_->setAccessibilityIdentifier("collectionView");
    collectionView_->registerCell(ThemeMoreCell::kReuseIdentifier,
                                  [](const std::string&) { return std::make_shared<ThemeMoreCell>(); });
    // The grid belongs to this controller, so it receives only weak pointers back to it.
    if (auto self = std::dynamic_pointer_cast<ThemeMoreViewController>(weakSelf.lock())) {
        collectionView_->setDataSource(std::weak_ptr<ui::CollectionViewDataSource>(self));
        collectionView_->setDelegate(std::weak_ptr<ui::CollectionViewDelegate>(self));
    }
    view()->addSubview(collectionView_);
    // Last, because the reply reloads collectionView_. Coming back from a detail page keeps the
    // list already loaded.
    refresh();
}

void ThemeMoreViewController::viewWillAppear(bool animated) {
    KVRPageTrackingViewController::viewWillAppear(animated);
    // Hidden on appearing and handed back through leave() on disappearing, so the two overrides
    // must stay matched.
    hiddenBar_.hide(*this);
}

void ThemeMoreViewController::viewWillDisappear(bool animated) {
    KVRPageTrackingViewController::viewWillDisappear(animated);
    hiddenBar_.leave(*this);
}

void ThemeMoreViewController::backButtonClicked() {
    if (auto navigation = navigationController()) navigation->popViewController(true);
}

// Gives an empty list when "theme" is missing or is not an array, which the caller still treats as
// a good reply. Non-object entries are dropped, so didSelectItem can look up members without
// checking the kind again.
std::vector<base::Json> ThemeMoreViewController::themesOfData(const base::Json& data) {
    std::vector<base::Json> themes;
    if (!data.is_object()) return themes;
    auto list = data.find("theme");
    if (list == data.end() || !list->is_array()) return themes;
    for (const auto& entry : *list) {
        if (entry.is_object()) themes.push_back(entry);
    }
    return themes;
}

void ThemeMoreViewController::refresh() {
    UIViewControllerLoading::showLoadingHUDWithText(*this, kLoadingText);
    std::weak_ptr<ui::ViewController> weakSelf = weak_from_this();
    KvrApi::sharedKvrApi().versionThree_getThemeMoreListCallback(
        [weakSelf](std::shared_ptr<const base::Json> data, std::optional<KvrError> error) {
            auto self = std::dynamic_pointer_cast<ThemeMoreViewController>(weakSelf.lock());
            if (!self) return;
            if (data && !error && data->is_object()) {
                // Replaced only on success; after a failure the previous entries stay on screen.
                self->dataArray_ = themesOfData(*data);
                self->collectionView_->reloadData();
                UIViewControllerLoading::showHUDWithSuccess(*self, kLoadedText);
            } else {
                UIViewControllerLoading::showHUDWithSuccess(*self, kFailedText);
            }
        });
}

int ThemeMoreViewController::numberOfItems(ui::CollectionView&, int) { return static_cast<int>(dataArray_.size()); }

std::shared_ptr<ui::CollectionViewCell> ThemeMoreViewController::cellForItem(ui::CollectionView& collectionView,
                                                                            const ui::IndexPath& indexPath) {
    auto cell = std::dynamic_pointer_cast<ThemeMoreCell>(
        collectionView.dequeueReusableCell(ThemeMoreCell::kReuseIdentifier, indexPath));
    const auto item = static_cast<std::size_t>(indexPath.item());
    // The range check keeps an outdated index from reading past the stored entries.
    if (cell && item < dataArray_.size()) cell->setCellWithDict(dataArray_[item]);
    return cell;
}

std::optional<ui::Size> ThemeMoreViewController::sizeForItem(ui::CollectionView&, const ui::IndexPath&) {
    // Half the width each, with zero spacing: on a 375-wide screen two tiles of 187.5 fill the row
    // exactly, and any spacing added to the layout would push the second tile to the next row.
    const double w = ui::Screen::main().size().width * 0.5;
    return ui::Size{w, w};
}

void ThemeMoreViewController::didSelectItem(ui::CollectionView&, const ui::IndexPath& indexPath) {
    const auto item = static_cast<std::size_t>(indexPath.item());
    auto navigation = navigationController();
    if (item >= dataArray_.size() || !navigation) return;
    const auto& entry = dataArray_[item];
    // An unusable id or title becomes nullopt and is still passed on; the detail page then
    // requests with a null id or shows an empty title.
    const auto themeId = ThemeDetailViewController::idText(entry, "theme_id");
    const auto it = entry.find("theme_tittle");
    const std::optional<std::string> title =
        it != entry.end() && it->is_string() ? std::optional<std::string>(it->get<std::string>()) : std::nullopt;

    // The controller directly beneath this one, when there is one.
    const auto& stack = navigation->viewControllers();
    const auto here = std::find_if(stack.begin(), stack.end(), [this](const auto& c) { return c.get() == this; });
    std::shared_ptr<ThemeDetailViewController> beneath;
    // The bottom controller has nothing beneath it, so begin() is excluded before stepping back.
    if (here != stack.end() && here != stack.begin()) {
        beneath = std::dynamic_pointer_cast<ThemeDetailViewController>(*(here - 1));
    }
    // Reuses the page that opened this list: from home, detail, list the stack goes back to home,
    // detail. Both values are set before the pop because the page reloads from them when it
    // appears, and an unset value overwrites the old one too.
    if (beneath) {
        beneath->setThemeId(themeId);
        beneath->setTitleString(title);
        navigation->popViewController(true);
        return;
    }
    auto detail = std::dynamic_pointer_cast<ThemeDetailViewController>(
        homeScene(ThemeDetailViewController::kStoryboardName, ThemeDetailViewController::kIdentifier));
    if (!detail) return;
    // Set before the push, since the new page starts its first load on appearing.
    detail->setThemeId(themeId);
    detail->setTitleString(title);
    // The bottom bar follows the list's own opener: the list hides it for the screens above it when it was asked to.
    navigation->pushViewController(detail, true);
}
