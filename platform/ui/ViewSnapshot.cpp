/*
 * Turns a view into an image, either through a drawing function kept in one process-wide slot or,
 * while that slot is empty, as a plain fill. A mutex guards each access to the slot.
 */
#include "platform/ui/ViewSnapshot.h"

#include <cmath>
#include <mutex>

#include "platform/ui/Image.h"
#include "platform/ui/View.h"

namespace ui {

namespace {

struct InstalledDrawer {
    std::mutex mutex;
    ViewSnapshot::Drawer drawer;
};

InstalledDrawer& installed() {
    static InstalledDrawer shared;
    return shared;
}

} // namespace

void ViewSnapshot::setDrawer(Drawer drawer) {
    auto& slot = installed();
    std::lock_guard lock(slot.mutex);
    slot.drawer = std::move(drawer);
}

bool ViewSnapshot::hasDrawer() {
    auto& slot = installed();
    std::lock_guard lock(slot.mutex);
    return static_cast<bool>(slot.drawer);
}

std::shared_ptr<Image> ViewSnapshot::imageOfView(const View& view, double scale) {
    const Size size = view.bounds().size;
    if (!std::isfinite(scale) || scale <= 0 || !std::isfinite(size.width) || !std::isfinite(size.height)) {
        return nullptr;
    }
    // Each side rounds up on its own: a width of 10.2 at scale 2 counts as 21 pixels. Working in
    // double keeps a huge size from overflowing an integer before the limit check.
    const double pixels = std::ceil(size.width * scale) * std::ceil(size.height * scale);
    if (size.width <= 0 || size.height <= 0 || pixels > static_cast<double>(base::Bitmap::kMaxPixels)) return nullptr;
    // The drawer is copied out and runs after the lock is released, so it may itself call
    // setDrawer or hasDrawer without deadlocking.
    Drawer drawer;
    {
        auto& slot = installed();
        std::lock_guard lock(slot.mutex);
        drawer = slot.drawer;
    }
    if (drawer) {
        if (auto bitmap = drawer(view, scale)) {
            return Image::fromBitmap(std::make_shared<const base::Bitmap>(std::move(*bitmap)), scale);
        }
        return nullptr;
    }
    return Image::solid(view.backgroundColor(), size, scale);
}

} // namespace ui
