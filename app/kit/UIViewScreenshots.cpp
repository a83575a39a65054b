#include "app/kit/UIViewScreenshots.h"

#include "platform/ui/Image.h"
#include "platform/ui/View.h"
#include "platform/ui/ViewSnapshot.h"

std::shared_ptr<ui::Image> UIViewScreenshots::p_getFullScreenshotsWithView(const std::shared_ptr<ui::View>& view) {
    if (!view) return nullptr;
    auto picture = ui::ViewSnapshot::imageOfView(*view, 1.0);
    if (!picture) return nullptr;
    return picture->cropped(view->frame());
}
