#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/ui/Geometry.h"

namespace ui {
class Button;
class View;
} // namespace ui

// Shows a view over a dimmed background that reacts to a touch, and fades both away again. A fade-out removes
// both views when it ends, unless the view was presented again in the meantime; one that is cut short removes
// them only when asked to (`evenWhenCut`), else leaves them in place, transparent.
class TTDimmedPresentation {
public:
    static constexpr double kFadeSeconds = 0.35;

    // Adds the background (made on first use; `onBackgroundTouch` runs on touch down), then the content, to
    // `host`, and fades both in.
    void present(const std::shared_ptr<ui::View>& content, const std::shared_ptr<ui::View>& host,
                 const ui::Rect& backgroundFrame, const std::function<void()>& onBackgroundTouch,
                 const std::string& backgroundIdentifier);
    void dismiss(const std::shared_ptr<ui::View>& content, bool evenWhenCut);
    const std::shared_ptr<ui::Button>& background() const { return background_; }

private:
    std::shared_ptr<ui::Button> background_;
    std::shared_ptr<std::uint64_t> presentation_ = std::make_shared<std::uint64_t>(0);
};
