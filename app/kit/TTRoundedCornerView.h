#pragma once

#include <memory>

#include "app/kit/TTHighlightPanel.h"
#include "platform/ui/BezierPath.h"
#include "platform/ui/ShapeLayer.h"

// A tappable panel with a hairline grey border that can round chosen corners. Touches count against its
// rounded outline (`roundedPath`), not its rectangle; the highlight is a light grey background with the direct
// label and image subviews highlighted.
class TTRoundedCornerView : public TTHighlightPanel {
public:
    static constexpr double kBorderGrey = 202.0 / 255.0;
    static constexpr double kBorderWidth = 0.5;
    static constexpr double kHighlightGrey = 0.851;

    explicit TTRoundedCornerView(const ui::Rect& frame = {});
    static std::shared_ptr<TTRoundedCornerView> create(const ui::Rect& frame = {});
    std::string typeName() const override { return "TTRoundedCornerView"; }

    // For views made by a nib factory: the same set-up as the constructor.
    void awakeFromNib() { initBorder(); }
    // Grey hairline border; the outline becomes the bounds rectangle.
    void initBorder();

    // Rounds `corners` at `radius`: the layer's corner radius, and the mask of maskForRoundedCorners.
    void addRoundedCorners(ui::RectCorners corners, double radius);
    // A new mask layer over the bounds, white, whose outline is outlineRect with `corners` rounded; the outline
    // becomes `roundedPath`.
    std::shared_ptr<ui::ShapeLayer> maskForRoundedCorners(ui::RectCorners corners, double radius);
    // The bounds, or with some corners left square, the bounds cut back by the radius on each side that has no
    // rounded corner (the top starting at the radius itself): the mask hides that strip.
    static ui::Rect outlineRect(const ui::Rect& bounds, ui::RectCorners corners, double radius);
    // The mask set by addRoundedCorners, if any.
    const std::shared_ptr<ui::ShapeLayer>& mask() const { return mask_; }

    // The outline used for touches and for the mask.
    std::shared_ptr<ui::BezierPath> roundedPath;

    void setHighlightForLocation(ui::Point location) override;
    void setHighlightDisable() override;

protected:
    bool outlineContains(ui::Point point) const override;
    bool highlightsAtBegin(ui::Point point) const override { return outlineContains(point); }

private:
    void setSubviewsHighlighted(bool highlighted);

    std::shared_ptr<ui::ShapeLayer> mask_;
};
