#pragma once

#include <memory>
#include <string>

namespace ui {
class Image;
}

// What the two older guides share: the page shown for a scroll offset and their pictures from the bundle.
struct TTGuidePages {
    // floor((offset − width / 2) / width) + 1; page 0 for a width that is not positive.
    static int pageForOffset(double offset, double width);
    // The picture file of that name in the main bundle's resources, or nothing when there is none.
    static std::shared_ptr<ui::Image> bundlePicture(const std::string& fileName);
};
