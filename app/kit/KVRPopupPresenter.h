#pragma once

#include <functional>
#include <memory>

namespace ui {
class View;
class ViewController;
} // namespace ui

// Shows a view centred over a screen on a dimmed background and closes it again with an animation: the one it was
// presented with, a fade, a slide out through the bottom edge, a spring or a drop. One popup per screen; the
// dismissal callback given on presenting runs once the popup has gone.
class KVRPopupPresenter {
public:
    enum class Animation { Fade, SlideBottom, Spring, Drop };
    static constexpr double kSeconds = 0.3;

    // False when the screen already shows a popup or has no view.
    static bool presentPopupView(const std::shared_ptr<ui::View>& popup,
                                 const std::shared_ptr<ui::ViewController>& over, Animation animation,
                                 std::function<void()> dismissed = {});
    // Closes the screen's popup with the animation it was presented with.
    static void dismissPopupView(const std::shared_ptr<ui::ViewController>& over);
    static void dismissPopupView(const std::shared_ptr<ui::ViewController>& over, Animation animation);
    static std::shared_ptr<ui::View> popupViewOf(const std::shared_ptr<ui::ViewController>& over);
};
