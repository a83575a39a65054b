#pragma once

#include "platform/ui/Button.h"

// Placing a button's image after its title.
struct UIButtonTitleImage {
    // The normal title's size in the title label's font, and the normal image's size.
    static ui::Size titleSize(const ui::Button& button);
    static ui::Size imageSize(const ui::Button& button);
    // Widens the button to title + image + 20 + spacing and moves the image behind the title.
    static void titleImageAlignLeftWithSpacing(ui::Button& button, float spacing);
    static void titleImageAlignCenterWithSpacing(ui::Button& button, float spacing);
    static void titleImageAlignRightWithSpacing(ui::Button& button, float spacing);
};
