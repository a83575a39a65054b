#pragma once

#include "platform/ui/Color.h"
#include "platform/ui/View.h"

// Layer attributes settable on any view, as a storyboard or nib sets them. The arguments are whole numbers, so a
// fractional radius or width loses its fraction.
struct UIViewLayer {
    // The corner radius; the view clips its content to its bounds exactly when the radius is not 0.
    static void setCornerRadius(ui::View& view, unsigned radius);
    static void setBorderWidth(ui::View& view, unsigned width);
    static void setBorderColor(ui::View& view, const ui::Color& color);
};
