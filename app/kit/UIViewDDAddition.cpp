#include "app/kit/UIViewDDAddition.h"

#include "platform/ui/ViewController.h"

namespace {

void setFrameOrigin(ui::View& view, double x, double y) {
    ui::Rect frame = view.frame();
    view.setFrame({x, y, frame.width(), frame.height()});
}

void setFrameSize(ui::View& view, double width, double height) {
    ui::Rect frame = view.frame();
    view.setFrame({frame.x(), frame.y(), width, height});
}

} // namespace

void UIViewDDAddition::setLeft(ui::View& view, double x) { setFrameOrigin(view, x, top(view)); }
void UIViewDDAddition::setTop(ui::View& view, double y) { setFrameOrigin(view, left(view), y); }

void UIViewDDAddition::setRight(ui::View& view, double value) {
    if (value != right(view)) setFrameOrigin(view, value - width(view), top(view));
}

void UIViewDDAddition::setBottom(ui::View& view, double value) {
    if (value != bottom(view)) setFrameOrigin(view, left(view), value - height(view));
}

void UIViewDDAddition::setCenterX(ui::View& view, double x) { view.setCenter({x, view.center().y}); }
void UIViewDDAddition::setCenterY(ui::View& view, double y) { view.setCenter({view.center().x, y}); }
void UIViewDDAddition::setWidth(ui::View& view, double value) { setFrameSize(view, value, height(view)); }

void UIViewDDAddition::setHeight(ui::View& view, double value) {
    if (value != height(view)) setFrameSize(view, width(view), value);
}

void UIViewDDAddition::setOrigin(ui::View& view, ui::Point value) { setFrameOrigin(view, value.x, value.y); }
void UIViewDDAddition::setSize(ui::View& view, ui::Size value) { setFrameSize(view, value.width, value.height); }

std::shared_ptr<ui::View> UIViewDDAddition::subviewWithTag(const ui::View& view, int tag) {
    for (const auto& subview : view.subviews()) {
        if (subview->tag() == tag) return subview;
    }
    return nullptr;
}

void UIViewDDAddition::removeAllSubviews(ui::View& view) {
    while (!view.subviews().empty()) view.subviews().back()->removeFromSuperview();
}

std::shared_ptr<ui::ViewController> UIViewDDAddition::viewController(const ui::View& view) {
    for (auto current = view.superview(); current; current = current->superview()) {
        if (auto controller = std::dynamic_pointer_cast<ui::ViewController>(current->owningController())) {
            return controller;
        }
    }
    return nullptr;
}

ui::View& UIViewDDAddition::roundedCornerAndBorderView(ui::View& view) {
    view.setClipsToBounds(true);
    view.setBorderColor(ui::Color::gray());
    view.setBorderWidth(1);
    view.setCornerRadius(5);
    return view;
}
