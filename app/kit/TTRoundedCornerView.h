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

    // Rounds `corners` at `radius`: the layer's corner radius, and a mask over the whole bounds whose chosen
    // corners are rounded (the other corners stay square and nothing is cut from the sides).
    void addRoundedCorners(ui::RectCorners corners, double radius);
    // A new mask layer over the bounds, white, whose outline rounds `corners`; the outline becomes `roundedPath`.
    std::shared_ptr<ui::ShapeLayer> maskForRoundedCorners(ui::RectCorners corners, double radius);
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
