#pragma once

#include <optional>
#include <string>

namespace ui {
class ViewController;
}

// Page-view reporting shared by the base screens: the page name defaults to the screen's class name at the first
// appearance and then stays, so begin and end always name the same page.
struct KVRPageViewReporting {
    static void begin(std::optional<std::string>& pageTrackingID, const ui::ViewController& screen);
    static void end(const std::optional<std::string>& pageTrackingID, const ui::ViewController& screen);
};
