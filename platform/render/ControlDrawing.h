#pragma once

#include <cstdint>

#include "platform/ui/Geometry.h"

#include <cairo.h>

namespace ui {
class ActivityIndicatorView;
class AlertView;
class NavigationBar;
class ProgressHud;
class Switch;
class TabBar;
class TableView;
class TableViewCell;
class TextField;
class TextView;
} // namespace ui

namespace render {

class ImageDrawing;

// The look of controls whose content is not made of subviews: everything is drawn in the view's own coordinates.
class ControlDrawing {
public:
    // A path of a rectangle with rounded corners (the radius is limited to half the shorter side).
    static void roundedRectPath(cairo_t* cr, const ui::Rect& rect, double radius);
    // The same with only the chosen corners rounded (ui::RectCorner flags).
    static void roundedRectPath(cairo_t* cr, const ui::Rect& rect, double radius, std::uint32_t corners);

    static void drawSwitch(cairo_t* cr, const ui::Switch& control);
    static void drawActivityIndicator(cairo_t* cr, const ui::ActivityIndicatorView& indicator);
    static void drawTextField(cairo_t* cr, const ui::TextField& field);
    static void drawTextView(cairo_t* cr, const ui::TextView& view);
    // Hairlines under each visible cell, drawn over the cells (they are the table's own subviews).
    static void drawTableSeparators(cairo_t* cr, const ui::TableView& table);
    // The standard accessory (chevron, check mark, info circle) when the cell has no accessory view.
    static void drawCellAccessory(cairo_t* cr, const ui::TableViewCell& cell);
    // Bar colour, background image and the hairline between bar and content.
    static void drawNavigationBar(cairo_t* cr, const ui::NavigationBar& bar, ImageDrawing& images);
    static void drawTabBar(cairo_t* cr, const ui::TabBar& bar);
    // Hairlines between an alert's text and its buttons, and between side-by-side buttons.
    static void drawAlertSeparators(cairo_t* cr, const ui::AlertView& alert);
    // The pie of a determinate progress HUD, in the indicator's place at the top of its box.
    static void drawHudProgress(cairo_t* cr, const ui::ProgressHud& hud);
};

} // namespace render
