/*
 * Gives the panel its look by switching its direct labels and image views between two states,
 * whatever point was touched.
 */
#include "app/kit/TTHighlightView.h"

#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

std::shared_ptr<TTHighlightView> TTHighlightView::create(const ui::Rect& frame) {
    return std::make_shared<TTHighlightView>(frame);
}

void TTHighlightView::setSubviewsHighlighted(bool highlighted) {
    for (const auto& subview : subviews()) {
        if (auto label = std::dynamic_pointer_cast<ui::Label>(subview)) label->setHighlighted(highlighted);
        // Clearing sets the alpha to 1.0, not to an earlier value, so an image view's own alpha
        // does not survive a touch.
        if (std::dynamic_pointer_cast<ui::ImageView>(subview)) subview->setAlpha(highlighted ? kDimmedImageAlpha : 1.0);
    }
}

void TTHighlightView::setHighlightForLocation(ui::Point) { setSubviewsHighlighted(true); }

void TTHighlightView::setHighlightDisable() { setSubviewsHighlighted(false); }
