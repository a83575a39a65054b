#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/ui/Color.h"

namespace ui {
class Button;
class NavigationItem;
} // namespace ui

// The navigation-bar buttons the base screens install: a custom button wrapped in a bar item, always preceded
// by the edge spacer that pulls it towards the bar's edge.
struct TTBarButtons {
    static constexpr double kButtonSize = 44;
    static constexpr double kEdgeSpacerWidth = -12;
    static constexpr double kTitleFontSize = 14;

    static ui::Color lightTitleColor();        // white
    static ui::Color pressedTitleColor();      // grey 114
    static ui::Color defaultRightTitleColor(); // grey 134

    enum class Side { Left, Right };

    // Sets the side's items to exactly [edge spacer, button].
    static void install(ui::NavigationItem& item, Side side, const std::shared_ptr<ui::Button>& button);

    // 44 × 44 button showing "navi_back" inset 10 points on the right.
    static std::shared_ptr<ui::Button> backButton(std::function<void()> action);
    // Title button in bold 14 with the colours given; `width` 0 fits the title (never narrower than 44).
    static std::shared_ptr<ui::Button> titleButton(const std::string& title, const ui::Color& normal,
                                                   const ui::Color& highlighted, double width,
                                                   std::function<void()> action);
    // 44 × 44 image button (light and pressed title colours, bold 14).
    static std::shared_ptr<ui::Button> iconButton(const std::string& imageName, std::function<void()> action);
};
