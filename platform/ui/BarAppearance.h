#pragma once

#include <functional>

namespace ui {

class NavigationBar;
class TabBar;

// App-wide looks of bars, as the toolkit's appearance proxies give them: a setting is applied at once to every
// bar of its kind that exists and is replayed, in the order the settings were made, on every bar of that kind
// built later. Bars join when they are built and leave when they are destroyed. Main thread only.
//
// A setting runs inside the bar's constructor for bars built later, so it may only use the bar's own setters and
// add subviews; it must not ask the bar for a shared pointer.
class BarAppearance {
public:
    using NavigationBarSetting = std::function<void(NavigationBar& bar)>;
    using TabBarSetting = std::function<void(TabBar& bar)>;

    static void forNavigationBars(NavigationBarSetting setting);
    static void forTabBars(TabBarSetting setting);

    // Called by the bars themselves: a new bar takes the recorded settings; a destroyed one leaves.
    static void adopt(NavigationBar& bar);
    static void leave(const NavigationBar& bar);
    static void adopt(TabBar& bar);
    static void leave(const TabBar& bar);

    // Forgets the recorded settings; bars keep the looks they have.
    static void resetForTesting();
};

} // namespace ui
