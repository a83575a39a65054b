#pragma once

#include <functional>
#include <memory>

namespace ui {
class ViewController;
}

// How a screen below the mall (the home top bar) opens the keyword search screen so that the chosen keyword's
// result list is pushed onto that screen's own navigation stack. The mall registers the opener at start-up.
struct KVRSearchOpener {
    using Opener = std::function<bool(const std::shared_ptr<ui::ViewController>& from)>;

    static void setOpener(Opener opener);
    // Presents the search screen over `from`; false when no opener is registered or it could not present.
    static bool openSearchFrom(const std::shared_ptr<ui::ViewController>& from);
};
