/*
 * Draws a bordered panel and keeps one outline, roundedPath, for both its mask and its touch test.
 * initBorder sets that outline to a plain rectangle, and addRoundedCorners replaces it with a
 * rounded one and installs the matching mask. Both outlines are taken from the bounds at the time
 * of the call, so after a size change they have to be set again.
 */
#include "app/kit/TTRoundedCornerView.h"

#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

TTRoundedCornerView::TTRoundedCornerView(const ui::Rect& frame) : TTHighlightPanel(frame) { initBorder(); }

std::shared_ptr<TTRoundedCornerView> TTRoundedCornerView::create(const ui::Rect& frame) {
    return std::make_shared<TTRoundedCornerView>(frame);
}

void TTRoundedCornerView::initBorder() {
    setBorderColor({kBorderGrey, kBorderGrey, kBorderGrey, 1});
    setBorderWidth(kBorderWidth);
    // Calling this after addRoundedCorners makes the touch outline rectangular again while the
    // mask stays in place.
    roundedPath = ui::BezierPath::withRect(bounds());
}

void TTRoundedCornerView::addRoundedCorners(ui::RectCorners corners, double radius) {
    setCornerRadius(radius);
    mask_ = maskForRoundedCorners(corners, radius);
    setMaskRect(mask_->frame);
    setMaskPath(mask_->path);
}

std::shared_ptr<ui::ShapeLayer> TTRoundedCornerView::maskForRoundedCorners(ui::RectCorners corners, double radius) {
    auto layer = std::make_shared<ui::ShapeLayer>();
    layer->frame = bounds();
    layer->fillColor = ui::Color::white();
    layer->backgroundColor = ui::Color::clear();
    layer->path = ui::BezierPath::withRoundedRect(outlineRect(bounds(), corners, radius), corners, radius);
    // Changes the touch outline even when the caller never installs the returned layer.
    roundedPath = layer->path;
    return layer;
}

ui::Rect TTRoundedCornerView::outlineRect(const ui::Rect& bounds, ui::RectCorners corners, double radius) {
    if (corners == ui::RectCorner::AllCorners) return bounds;
    // A side without rounded corners is cut back by the radius: the mask hides that strip.
    double top = bounds.y();
    double height = bounds.height();
    // With bounds {0, 0, 100, 60}, radius 10 and only bottom corners rounded, the result is {0,
    // 10, 100, 50}; with only top corners it is {0, 0, 100, 50}. One rounded corner on a side is
    // enough to keep that side whole.
    if ((corners & (ui::RectCorner::TopLeft | ui::RectCorner::TopRight)) == 0) {
        top = radius;
        height -= radius;
    }
    if ((corners & (ui::RectCorner::BottomLeft | ui::RectCorner::BottomRight)) == 0) height -= radius;
    return {bounds.x(), top, bounds.width(), height};
}

bool TTRoundedCornerView::outlineContains(ui::Point point) const {
    // roundedPath is public and may be cleared; the bounds rectangle then decides.
    return roundedPath ? roundedPath->contains(point) : bounds().contains(point);
}

void TTRoundedCornerView::setSubviewsHighlighted(bool highlighted) {
    for (const auto& subview : subviews()) {
        if (auto label = std::dynamic_pointer_cast<ui::Label>(subview)) label->setHighlighted(highlighted);
        if (auto image = std::dynamic_pointer_cast<ui::ImageView>(subview)) image->setHighlighted(highlighted);
    }
}

// The location plays no part: the whole panel is highlighted.
void TTRoundedCornerView::setHighlightForLocation(ui::Point) {
    setBackgroundColor(ui::Color::fromWhite(kHighlightGrey));
    setSubviewsHighlighted(true);
}

void TTRoundedCornerView::setHighlightDisable() {
    setBackgroundColor(ui::Color::white());
    setSubviewsHighlighted(false);
}
