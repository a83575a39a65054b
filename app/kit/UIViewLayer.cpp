#include "app/kit/UIViewLayer.h"

void UIViewLayer::setCornerRadius(ui::View& view, unsigned radius) {
    view.setCornerRadius(radius);
    view.setClipsToBounds(radius != 0);
}

void UIViewLayer::setBorderWidth(ui::View& view, unsigned width) { view.setBorderWidth(width); }

void UIViewLayer::setBorderColor(ui::View& view, const ui::Color& color) { view.setBorderColor(color); }
