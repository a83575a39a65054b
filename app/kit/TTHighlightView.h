#pragma once

#include <memory>

#include "app/kit/TTHighlightPanel.h"

// A tappable panel that highlights its direct labels and dims its direct image views to 0.8 while touched; the
// background is left alone. Touches count against the bounds rectangle.
class TTHighlightView : public TTHighlightPanel {
public:
    static constexpr double kDimmedImageAlpha = 0.8;

    explicit TTHighlightView(const ui::Rect& frame = {}) : TTHighlightPanel(frame) {}
    static std::shared_ptr<TTHighlightView> create(const ui::Rect& frame = {});
    std::string typeName() const override { return "TTHighlightView"; }

    void setHighlightForLocation(ui::Point location) override;
    void setHighlightDisable() override;

protected:
    bool outlineContains(ui::Point point) const override { return bounds().contains(point); }
    bool highlightsAtBegin(ui::Point) const override { return true; }

private:
    void setSubviewsHighlighted(bool highlighted);
};
