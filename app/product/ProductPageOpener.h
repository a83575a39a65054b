#pragma once

#include <string>

namespace ui {
class NavigationController;
} // namespace ui

// Pushes the glasses product page of `productId` on `navigation`, with the tab bar hidden, as the product grids and
// lists do when a product is tapped.
void pushProductPage(ui::NavigationController& navigation, const std::string& productId);
