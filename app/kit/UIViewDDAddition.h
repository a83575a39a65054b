#pragma once

#include <memory>

#include "platform/ui/View.h"

namespace ui {
class ViewController;
}

// Frame accessors and view-tree lookups for hand-laid-out views. Setters keep whatever they do not name.
struct UIViewDDAddition {
    static double left(const ui::View& view) { return view.frame().x(); }
    static double top(const ui::View& view) { return view.frame().y(); }
    static double right(const ui::View& view) { return view.frame().x() + view.frame().width(); }
    static double bottom(const ui::View& view) { return view.frame().y() + view.frame().height(); }
    static double centerX(const ui::View& view) { return view.center().x; }
    static double centerY(const ui::View& view) { return view.center().y; }
    static double width(const ui::View& view) { return view.frame().width(); }
    static double height(const ui::View& view) { return view.frame().height(); }
    static ui::Point origin(const ui::View& view) { return view.frame().origin; }
    static ui::Size size(const ui::View& view) { return view.frame().size; }

    static void setLeft(ui::View& view, double x);
    static void setTop(ui::View& view, double y);
    // Moves the view so its right (bottom) edge is at the value; nothing when it already is.
    static void setRight(ui::View& view, double right);
    static void setBottom(ui::View& view, double bottom);
    static void setCenterX(ui::View& view, double x);
    static void setCenterY(ui::View& view, double y);
    static void setWidth(ui::View& view, double width);
    static void setHeight(ui::View& view, double height);
    static void setOrigin(ui::View& view, ui::Point origin);
    static void setSize(ui::View& view, ui::Size size);

    // The view itself when it is a T, else the first T in a depth-first, pre-order search of its subviews.
    template <class T>
    static std::shared_ptr<T> descendantOrSelfWithClass(const std::shared_ptr<ui::View>& view) {
        if (!view) return nullptr;
        if (auto match = std::dynamic_pointer_cast<T>(view)) return match;
        for (const auto& subview : view->subviews()) {
            if (auto match = descendantOrSelfWithClass<T>(subview)) return match;
        }
        return nullptr;
    }
    // The view itself when it is a T, else the nearest T up the superview chain.
    template <class T>
    static std::shared_ptr<T> ancestorOrSelfWithClass(const std::shared_ptr<ui::View>& view) {
        for (auto current = view; current; current = current->superview()) {
            if (auto match = std::dynamic_pointer_cast<T>(current)) return match;
        }
        return nullptr;
    }
    // The first direct subview with the tag (no deeper search).
    static std::shared_ptr<ui::View> subviewWithTag(const ui::View& view, int tag);
    static void removeAllSubviews(ui::View& view);
    // From the superview upwards, the controller of the first view that is a controller's root view. A
    // controller's own root view therefore finds the controller containing it, not its own.
    static std::shared_ptr<ui::ViewController> viewController(const ui::View& view);
    // Clipped, grey 1-point border, corner radius 5.
    static ui::View& roundedCornerAndBorderView(ui::View& view);
};
