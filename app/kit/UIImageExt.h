#pragma once

#include <memory>

#include "platform/ui/Geometry.h"

namespace ui {
class Image;
}

// Scaling pictures for thumbnails.
struct UIImageExt {
    static constexpr double kDefaultHeight = 180;
    static constexpr double kMaxWidth = 170;

    // Aspect-fill into the target size, centred and cropped, at scale 1; the image itself when already that size.
    static std::shared_ptr<ui::Image> imageByScalingAndCroppingForSize(const std::shared_ptr<ui::Image>& image,
                                                                      ui::Size target);
    // Reduced to `maxHeight` (180 when not positive) keeping the aspect, never enlarged, the width capped at 170
    // points and the rest cut at the sides.
    static std::shared_ptr<ui::Image> imageByScalingToDefaultSizeAccordingToHeight(
        const std::shared_ptr<ui::Image>& image, float maxHeight);
    static std::shared_ptr<ui::Image> imageByScalingToDefaultSize(const std::shared_ptr<ui::Image>& image);
    // Where aspect-fill draws an image of `size` inside `target`.
    static ui::Rect aspectFillRect(ui::Size size, ui::Size target);
    // The photo redrawn upright; a photo already upright comes back as itself.
    static std::shared_ptr<const ui::Image> fixOrientation(const std::shared_ptr<const ui::Image>& image);
};
