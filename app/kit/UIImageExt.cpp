/*
 * Shrinks and crops pictures. The height-based methods work out a target size and pass it to
 * imageByScalingAndCroppingForSize, which draws the picture into a context of that size using
 * aspectFillRect. When nothing can be drawn the original image is returned, so a result may be
 * larger than asked for.
 */
#include "app/kit/UIImageExt.h"

#include <algorithm>

#include "platform/ui/Image.h"
#include "platform/ui/ImageContext.h"

ui::Rect UIImageExt::aspectFillRect(ui::Size size, ui::Size target) {
    // Neither side of size may be zero; the caller in this file checks that first.
    double widthFactor = target.width / size.width;
    double heightFactor = target.height / size.height;
    // The larger factor covers the whole target. For 100 × 50 into 40 × 40 the factors are 0.4 and
    // 0.8, so 80 × 40 is drawn at x = (40 - 80) / 2 = -20, cutting 20 off each side.
    double scale = widthFactor > heightFactor ? widthFactor : heightFactor;
    ui::Size drawn{size.width * scale, size.height * scale};
    ui::Point offset;
    if (widthFactor > heightFactor) {
        offset.y = (target.height - drawn.height) / 2;
    } else if (widthFactor < heightFactor) {
        offset.x = (target.width - drawn.width) / 2;
    }
    return {offset, drawn};
}

std::shared_ptr<ui::Image> UIImageExt::imageByScalingAndCroppingForSize(const std::shared_ptr<ui::Image>& image,
                                                                        ui::Size target) {
    if (!image) return nullptr;
    ui::Size size = image->size();
    // Hands back the same object, not a copy.
    if (size == target) return image;
    if (size.isEmpty() || target.isEmpty()) return image;
    ui::ImageContext context(target, 1.0);
    if (!context.isValid()) return image;
    context.drawImage(*image, aspectFillRect(size, target));
    auto result = context.makeImage();
    return result ? result : image;
}

std::shared_ptr<ui::Image> UIImageExt::imageByScalingToDefaultSizeAccordingToHeight(
    const std::shared_ptr<ui::Image>& image, float maxHeight) {
    if (!image) return nullptr;
    // Zero or a negative height selects the default limit.
    double limit = maxHeight > 0 ? maxHeight : kDefaultHeight;
    ui::Size size = image->size();
    // Keeps the aspect: 300 × 600 with a limit of 200 becomes 100 × 200. A lower picture is not
    // enlarged.
    if (size.height > limit) size = {size.width * limit / size.height, limit};
    // The height is not reduced along with the width, so a picture that is still too wide is
    // cropped at its sides, not squeezed.
    size.width = std::min(size.width, kMaxWidth);
    return imageByScalingAndCroppingForSize(image, size);
}

std::shared_ptr<ui::Image> UIImageExt::imageByScalingToDefaultSize(const std::shared_ptr<ui::Image>& image) {
    return imageByScalingToDefaultSizeAccordingToHeight(image, static_cast<float>(kDefaultHeight));
}

std::shared_ptr<const ui::Image> UIImageExt::fixOrientation(const std::shared_ptr<const ui::Image>& image) {
    return image ? image->withOrientationFixed() : nullptr;
}
