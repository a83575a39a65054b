#pragma once

#include <memory>

#include "app/kit/TTDimmedPresentation.h"
#include "platform/ui/View.h"

namespace ui {
class Button;
}

// A plain view shown over a screen with a dimmed background below the top 44 points; touching the background
// removes it. Its content is whatever the owner puts into it.
class TTPopoverView : public ui::View {
public:
    static constexpr double kUndimmedTop = 44;

    using ui::View::View;
    std::string typeName() const override { return "TTPopoverView"; }

    void popoverFromView(const std::shared_ptr<ui::View>& view);
    // Fades out, then removes the popover and its background whether or not the fade finished.
    void dismissModalView();
    const std::shared_ptr<ui::Button>& backgroundButton() const { return dimming_.background(); }

private:
    TTDimmedPresentation dimming_;
};
