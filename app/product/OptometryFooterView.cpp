/*
 * Sets up a white strip, 50 high and as wide as the screen.
 */
#include "app/product/OptometryFooterView.h"

#include "platform/ui/Screen.h"

OptometryFooterView::OptometryFooterView() {
    setFrame({0, 0, ui::Screen::main().size().width, 50});
    setBackgroundColor(ui::Color::white());
    p_createUI();
}
