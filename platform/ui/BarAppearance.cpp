/*
 * Keeps one registry per bar type, holding the live bars and the recorded settings, so that a look
 * set once reaches both present and future bars. A new setting is recorded and then run on the
 * bars alive at that moment; a new bar is listed and then has the recorded settings replayed on
 * it. The live list holds plain pointers and owns nothing, so a bar must leave before its memory
 * goes.
 */
#include "platform/ui/BarAppearance.h"

#include <algorithm>
#include <vector>

#include "platform/ui/NavigationBar.h"
#include "platform/ui/TabBar.h"

namespace ui {

namespace {

template <class Bar>
struct Registry {
    std::vector<Bar*> live;
    std::vector<std::function<void(Bar&)>> settings;

    static Registry& shared() {
        static Registry registry;
        return registry;
    }
    void apply(std::function<void(Bar&)> setting) {
        if (!setting) return;
        // A setting may build bars of its own; those take the recorded settings themselves.
        const std::vector<Bar*> existing = live;
        settings.push_back(std::move(setting));
        for (Bar* bar : existing) {
            // A setting may destroy a bar that is still in the copied list, so each pointer is
            // looked up in live before it is used.
            if (std::find(live.begin(), live.end(), bar) != live.end()) settings.back()(*bar);
        }
    }
    void adopt(Bar& bar) {
        live.push_back(&bar);
        // A copy, because a setting that records another one would grow the vector during the
        // loop. The bar is already in live by then, so such a setting reaches it through apply.
        const auto recorded = settings;
        for (const auto& setting : recorded) setting(bar);
    }
    void leave(const Bar& bar) { std::erase(live, &bar); }
};

} // namespace

void BarAppearance::forNavigationBars(NavigationBarSetting setting) {
    Registry<NavigationBar>::shared().apply(std::move(setting));
}

void BarAppearance::forTabBars(TabBarSetting setting) { Registry<TabBar>::shared().apply(std::move(setting)); }

void BarAppearance::adopt(NavigationBar& bar) { Registry<NavigationBar>::shared().adopt(bar); }
void BarAppearance::leave(const NavigationBar& bar) { Registry<NavigationBar>::shared().leave(bar); }
void BarAppearance::adopt(TabBar& bar) { Registry<TabBar>::shared().adopt(bar); }
void BarAppearance::leave(const TabBar& bar) { Registry<TabBar>::shared().leave(bar); }

void BarAppearance::resetForTesting() {
    // Only settings are dropped. The live lists stay, so existing bars still receive settings made
    // afterwards.
    Registry<NavigationBar>::shared().settings.clear();
    Registry<TabBar>::shared().settings.clear();
}

} // namespace ui
