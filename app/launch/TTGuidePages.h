#pragma once

#include <memory>
#include <string>

namespace ui {
class Image;
class PageControl;
class ScrollView;
} // namespace ui

// What the two older guides share: the page shown for a scroll offset and their pictures from the bundle.
struct TTGuidePages {
    // floor((offset − width / 2) / width) + 1; page 0 for a width that is not positive.
    static int pageForOffset(double offset, double width);
    // The picture file of that name in the main bundle's resources, or nothing when there is none.
    static std::shared_ptr<ui::Image> bundlePicture(const std::string& fileName);
    // Follows a guide's scrolling: true once the pages are scrolled past `leaveOffset` (the guide leaves);
    // otherwise shows the page in view on the page control, unless the user is paging with the control.
    static bool followScroll(const ui::ScrollView& view, double leaveOffset, bool pageControlUsed,
                             ui::PageControl* pageControl);
};
