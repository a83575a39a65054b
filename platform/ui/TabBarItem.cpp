/*
 * Keeps title colours in a map keyed by control state, where setting nullopt erases the state's
 * entry and a lookup then settles for Normal's, or for nullopt.
 */
#include "platform/ui/TabBarItem.h"

#include "platform/ui/Image.h"

namespace ui {

void TabBarItem::setTitleColor(std::optional<Color> color, ControlState state) {
    if (color) titleColors_[state] = *color;
    else titleColors_.erase(state);
}

std::optional<Color> TabBarItem::titleColor(ControlState state) const {
    if (auto it = titleColors_.find(state); it != titleColors_.end()) return it->second;
    if (auto it = titleColors_.find(ControlState::Normal); it != titleColors_.end()) return it->second;
    return std::nullopt;
}

} // namespace ui
