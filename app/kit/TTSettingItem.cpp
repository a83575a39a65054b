/*
 * Turns a tap on a settings row into its effect: the row's own block if it has one, otherwise a
 * push of its destination screen. Which kinds of row may push is decided here, by their type and
 * the caller's rules.
 */
#include "app/kit/TTSettingItem.h"

#include "app/kit/TTSettingArrowItem.h"
#include "app/kit/TTSettingLabelArrowItem.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Storyboard.h"
#include "platform/ui/TableView.h"

bool TTSettingItem::performTap(const std::shared_ptr<TTSettingItem>& item, ui::TableView& table,
                               const ui::IndexPath& indexPath, ui::NavigationController* navigation,
                               TTSettingTapRules rules) {
    // Comes first so that the row loses its selection even when the tap leads nowhere.
    table.deselectRow(indexPath, true);
    if (!item) return false;
    if (item->option) {
        auto option = item->option; // the block may replace the row's option while it runs
        option();
        return true;
    }
    // Having a destination is not enough: arrow rows always qualify, label-arrow rows only when
    // the rules allow it.
    bool follows = std::dynamic_pointer_cast<TTSettingArrowItem>(item) ||
                   (rules.followLabelArrowRows && std::dynamic_pointer_cast<TTSettingLabelArrowItem>(item));
    const auto* destination = item->destination();
    if (!follows || !destination || !*destination || !navigation) return false;

    std::shared_ptr<ui::ViewController> screen;
    const auto* storyboardName = item->destinationStoryboard();
    // An empty storyboard name counts as none and falls to `make`. A name that yields no
    // storyboard does not: the screen stays null and the tap returns false.
    if (storyboardName && *storyboardName && !(*storyboardName)->empty()) {
        if (auto storyboard = ui::Storyboard::named(**storyboardName)) {
            screen = storyboard->instantiate((*destination)->name);
        }
    } else if ((*destination)->make) {
        screen = (*destination)->make();
    }
    if (!screen) return false; // a destination missing from its storyboard is the screen's set-up error
    screen->setTitle(item->title());
    // Set before the push so that it already holds when the screen is shown; without the rule, the
    // screen's own setting is kept.
    if (rules.hidesBottomBarWhenPushed) screen->setHidesBottomBarWhenPushed(true);
    navigation->pushViewController(screen, true);
    return true;
}
