#pragma once

#include "platform/ui/Control.h"

#include <vector>

namespace ui {

// A row of dots, one per page, the current one highlighted. The dots are the control's own subviews, in page
// order (subclasses may dress them, e.g. with images). A tap left or right of the middle moves one page back or
// on and sends ValueChanged.
class PageControl : public Control {
public:
    static constexpr double kDotSize = 7;
    static constexpr double kDotSpacing = 9;
    static constexpr double kHeight = 37;

    explicit PageControl(const Rect& frame = {});
    static std::shared_ptr<PageControl> create(const Rect& frame = {});
    std::string typeName() const override { return "PageControl"; }

    int numberOfPages() const { return numberOfPages_; }
    void setNumberOfPages(int pages);
    int currentPage() const { return currentPage_; }
    // Clamped to the pages there are.
    virtual void setCurrentPage(int page);
    bool hidesForSinglePage() const { return hidesForSinglePage_; }
    void setHidesForSinglePage(bool hides);
    // When set, a tap changes currentPage but the dots wait for updateCurrentPageDisplay.
    bool defersCurrentPageDisplay() const { return defersCurrentPageDisplay_; }
    void setDefersCurrentPageDisplay(bool defers) { defersCurrentPageDisplay_ = defers; }
    virtual void updateCurrentPageDisplay();

    // The dots' diameter and the gap between two dots, in points.
    double indicatorDiameter() const { return indicatorDiameter_; }
    void setIndicatorDiameter(double diameter);
    double indicatorMargin() const { return indicatorMargin_; }
    void setIndicatorMargin(double margin);

    const Color& pageIndicatorTintColor() const { return pageIndicatorTintColor_; }
    void setPageIndicatorTintColor(const Color& color);
    const Color& currentPageIndicatorTintColor() const { return currentPageIndicatorTintColor_; }
    void setCurrentPageIndicatorTintColor(const Color& color);

    // The page whose dot is shown as current (differs from currentPage only while display is deferred).
    int displayedPage() const { return displayedPage_; }
    // Width of `pages` dots with their spacing, and the standard height.
    virtual Size sizeForNumberOfPages(int pages) const;
    Size sizeThatFits(Size size) const override;
    void layoutSubviews() override;
    void endTracking(const Touch& touch, const Event& event) override;
    std::string debugDescription() const override;

private:
    void rebuildDots();
    void refreshDots();

    int numberOfPages_ = 0;
    int currentPage_ = 0;
    int displayedPage_ = 0;
    bool hidesForSinglePage_ = false;
    bool defersCurrentPageDisplay_ = false;
    double indicatorDiameter_ = kDotSize;
    double indicatorMargin_ = kDotSpacing;
    Color pageIndicatorTintColor_ = Color::fromWhite(1, 0.2);
    Color currentPageIndicatorTintColor_ = Color::white();
    std::vector<std::shared_ptr<View>> dots_;
};

} // namespace ui
