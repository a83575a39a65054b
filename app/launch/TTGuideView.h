#pragma once

#include <memory>

#include "app/kit/TTPageControl.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/ScrollViewDelegate.h"
#include "platform/ui/View.h"

// The older four-page guide as a view: paging pictures with a picture page control; its buttons on the last
// page, or scrolling past it, fade the view out and remove it. Build it with `create` (it delegates its scroll
// view to itself, which needs the shared owner).
class TTGuideView : public ui::View, public ui::ScrollViewDelegate {
public:
    static constexpr double kPageWidth = 320;
    static constexpr int kPageCount = 4;
    static constexpr double kLeaveOffset = 1024;
    static constexpr double kFadeDuration = 0.35;

    explicit TTGuideView(const ui::Rect& frame = {});
    static std::shared_ptr<TTGuideView> create(const ui::Rect& frame);
    std::string typeName() const override { return "TTGuideView"; }

    // Fades to transparent over 0.35 s, then leaves its superview.
    void enter();

    void scrollViewDidScroll(ui::ScrollView& scrollView) override;
    void scrollViewWillBeginDragging(ui::ScrollView& scrollView) override;
    void scrollViewDidEndDecelerating(ui::ScrollView& scrollView) override;

    std::shared_ptr<ui::ScrollView> scrollView;
    std::shared_ptr<TTPageControl> pageControl;
    bool pageControlUsed = false;

private:
    void build();
    bool leaving_ = false;
};
