#pragma once

#include "platform/ui/Color.h"
#include "platform/ui/Screen.h"

// Sizes and colours that the product page's panels, sheets and rows share.
namespace product_page {

// The status bar, the navigation bar and the tab bar together: what the panels leave of the screen's height.
constexpr double kTopBarsAndTabBarHeight = 44 + 20 + 49;

inline double screenWidth() { return ui::Screen::main().size().width; }

// Body text of the sheets and rows, and the red of a chosen entry.
inline const ui::Color kTextColor = ui::Color::fromRGB255(56, 49, 49);
inline const ui::Color kChosenColor = ui::Color::fromRGB255(221, 39, 39);
// Separator lines.
inline const ui::Color kLineColor = ui::Color::fromRGB255(134, 134, 134);

} // namespace product_page
