#include "app/kit/TTHiddenNavigationBar.h"

#include <algorithm>

#include "platform/ui/NavigationController.h"

void TTHiddenNavigationBar::hide(ui::ViewController& screen) {
    auto navigation = screen.navigationController();
    if (!navigation) return;
    // Only the first appearance on the stack counts: coming back from a screen pushed above finds this screen's own
    // hidden bar.
    if (!foundHidden_) foundHidden_ = navigation->isNavigationBarHidden();
    navigation->setNavigationBarHidden(true, false);
}

bool TTHiddenNavigationBar::leave(ui::ViewController& screen) {
    auto navigation = screen.navigationController();
    if (!navigation) return false;
    const auto stack = navigation->viewControllers();
    const bool stays = std::any_of(stack.begin(), stack.end(), [&](const auto& c) { return c.get() == &screen; });
    if (stays) return false;
    if (foundHidden_) navigation->setNavigationBarHidden(*foundHidden_, false);
    foundHidden_.reset();
    return true;
}
