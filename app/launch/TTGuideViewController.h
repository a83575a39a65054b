#pragma once

#include <memory>
#include <string>

#include "platform/ui/PageControl.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/ScrollViewDelegate.h"
#include "platform/ui/ViewController.h"

// The older first-launch guide: three full-screen pictures in a paging scroll view with a page control, shown once
// per installation over the root controller. Scrolling past the last picture, or its button, closes it.
class TTGuideViewController : public ui::ViewController, public ui::ScrollViewDelegate {
public:
    // User-defaults flag recording that the guide has been shown.
    static constexpr const char* kShownDefaultsKey = "com.kelvora.guide.shown";
    static constexpr double kPageWidth = 320;
    static constexpr int kPageCount = 3;
    // A horizontal offset beyond this closes the guide.
    static constexpr double kLeaveOffset = 704;
    // The dots of the page control: gap and diameter in points.
    static constexpr double kIndicatorMargin = 8;
    static constexpr double kIndicatorDiameter = 6;

    std::string typeName() const override { return "TTGuideViewController"; }

    // Presents the guide on the application window's root controller, unless it has been shown before; then
    // records that it has.
    static void showGuide();
    // The picture file of page `index`: "guide_<i>@2x.png" on a 640 × 1136-pixel screen, else "guide_4_<i>@2x.png".
    static std::string pictureFileName(int index);

    void viewDidLoad() override;
    // Closes the guide, animated.
    void enter();

    void scrollViewDidScroll(ui::ScrollView& scrollView) override;
    void scrollViewWillBeginDragging(ui::ScrollView& scrollView) override;
    void scrollViewDidEndDecelerating(ui::ScrollView& scrollView) override;

    std::shared_ptr<ui::ScrollView> scrollView;
    std::shared_ptr<ui::PageControl> pageControl;
    bool pageControlUsed = false;

private:
    bool leaving_ = false;
};
