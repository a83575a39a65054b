/*
 * Holds the scroll arithmetic and picture loading that both guides use. A guide passes each scroll
 * event to followScroll, which either reports that the guide should leave or turns the offset into
 * a page for the dots.
 */
#include "app/launch/TTGuidePages.h"

#include <cmath>
#include <limits>

#include "platform/base/Bundle.h"
#include "platform/ui/Image.h"
#include "platform/ui/PageControl.h"
#include "platform/ui/ScrollView.h"

int TTGuidePages::pageForOffset(double offset, double width) {
    if (!(width > 0) || !std::isfinite(offset)) return 0;
    // The page changes at the half-way point: with width 320, offset 159 gives floor(-1/320) + 1 =
    // 0 and offset 160 gives floor(0) + 1 = 1.
    const double page = std::floor((offset - width / 2) / width) + 1;
    // Converting a double outside int's range is undefined behaviour, so such pages become 0
    // before the cast.
    if (page < std::numeric_limits<int>::min() || page > std::numeric_limits<int>::max()) return 0;
    return static_cast<int>(page);
}

std::shared_ptr<ui::Image> TTGuidePages::bundlePicture(const std::string& fileName) {
    auto path = base::Bundle::main().pathForResource(fileName, "");
    return path ? ui::Image::fromFile(*path) : nullptr;
}

bool TTGuidePages::followScroll(const ui::ScrollView& view, double leaveOffset, bool pageControlUsed,
                                ui::PageControl* pageControl) {
    const double offset = view.contentOffset().x;
    if (offset > leaveOffset) return true;
    if (!pageControlUsed && pageControl) pageControl->setCurrentPage(pageForOffset(offset, view.frame().width()));
    return false;
}
