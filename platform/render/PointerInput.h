#pragma once

#include "platform/ui/Geometry.h"

#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace ui {
class ScrollView;
class Window;
} // namespace ui

namespace render {

// Turns a desktop pointer and keyboard into what the ui layer understands, independent of the windowing library:
//   - press, moves and release become one touch delivered through the topmost window's hit testing
//     (Window::sendTouch, so controls and gesture recognisers see taps and drags);
//   - a press that moves past a small slop inside a scroll view drags its content instead, and a release while
//     still moving fast flings it with the finger's velocity;
//   - the wheel scrolls the scroll view under the pointer;
//   - typed text, backspace and return go to the first responder (text field or text view).
// Positions are in screen points, times in seconds of any steady clock.
class PointerInput {
public:
    using WindowsProvider = std::function<std::vector<std::shared_ptr<ui::Window>>()>;

    // Movement before a press becomes a drag, in points.
    static constexpr double kDragSlop = 8;
    // Release speeds (points per second) from which a drag becomes a fling.
    static constexpr double kFlingSpeed = 250;
    // Points one wheel step scrolls.
    static constexpr double kWheelStep = 40;
    // Presses this close in time and place count as a double tap.
    static constexpr double kMultiTapInterval = 0.35;

    // `windows` lists the visible windows, lowest first; by default the application's.
    explicit PointerInput(WindowsProvider windows = {});

    void press(ui::Point point, double time);
    void move(ui::Point point, double time);
    void release(ui::Point point, double time);
    bool isPressed() const { return pressed_; }
    bool isDraggingScrollView() const { return dragging_; }

    // Scrolls the content under `point` by `delta` points of content offset (positive y shows what is below).
    // Returns whether a scroll view took it.
    bool scroll(ui::Point point, ui::Point delta);

    // Keyboard. Each returns whether a first responder took it.
    bool insertText(const std::string& text);
    bool deleteBackward();
    bool pressReturn();
    // Whether typed text has somewhere to go (the host turns the IME on and off with it).
    static bool acceptsText();

private:
    struct Sample {
        ui::Point point;
        double time = 0;
    };
    std::shared_ptr<ui::Window> windowAt(ui::Point point) const;
    static std::shared_ptr<ui::ScrollView> scrollViewAt(const std::shared_ptr<ui::Window>& window, ui::Point point);
    // The scroll view a drag from `point` by `translation` moves: the innermost one under the finger that can scroll
    // along the drag's main direction (a sideways drag on a list pages the pages holding it), else the innermost.
    static std::shared_ptr<ui::ScrollView> scrollViewFor(const std::shared_ptr<ui::Window>& window, ui::Point point,
                                                         ui::Point translation);
    ui::Point releaseVelocity() const;

    WindowsProvider windows_;
    bool pressed_ = false;
    bool dragging_ = false;
    std::weak_ptr<ui::Window> window_;
    std::weak_ptr<ui::ScrollView> scrollView_;
    std::vector<ui::Point> path_;
    std::deque<Sample> samples_;
    ui::Point lastDragPoint_;
    ui::Point lastTapPoint_;
    double lastTapTime_ = -1;
    int tapCount_ = 1;
};

} // namespace render
