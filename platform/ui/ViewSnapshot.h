#pragma once

#include <functional>
#include <memory>
#include <optional>

#include "platform/base/Bitmap.h"

namespace ui {

class Image;
class View;

// Pictures of a view as the toolkit's layer rendering gives them: the view and its subtree drawn in the view's own
// coordinates, its visible part at the picture's origin. The renderer installs the drawing; without one (a run
// with no renderer) a picture is a plain one of the view's size filled with its background colour.
class ViewSnapshot {
public:
    // Draws `view` on a transparent picture of its bounds size × `scale`; nothing when it cannot.
    using Drawer = std::function<std::optional<base::Bitmap>(const View& view, double scale)>;

    static void setDrawer(Drawer drawer);
    static bool hasDrawer();

    // The picture of `view` at `scale`; nullptr for an empty, huge or non-finite size.
    static std::shared_ptr<Image> imageOfView(const View& view, double scale = 1.0);
};

} // namespace ui
