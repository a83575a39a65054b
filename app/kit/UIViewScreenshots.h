#pragma once

#include <memory>

namespace ui {
class Image;
class View;
} // namespace ui

// Pictures of views, for screens that show a still of another screen behind their own.
struct UIViewScreenshots {
    // The view drawn at scale 1 into a picture of its bounds size, then cut to its frame rectangle: a view at
    // (0, 0) gives its whole picture; otherwise only the part of the picture that the frame rectangle overlaps,
    // taken from the frame's offset. Nothing for no view, an empty view or a frame that misses the picture.
    static std::shared_ptr<ui::Image> p_getFullScreenshotsWithView(const std::shared_ptr<ui::View>& view);
};
