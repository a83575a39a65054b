#pragma once

#include "platform/ui/Geometry.h"
#include "platform/ui/TouchSession.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace ui {

class ScrollView;
class View;
class Window;

// Turns a pointer and a keyboard into what the views understand, independent of any windowing library; the
// desktop window, the test driver and the script runner all go through it, so they reach the app the same way:
//   - press, moves and release are one finger's touch on the topmost window that takes the point
//     (Window::beginTouch …): controls, gesture recognisers, cells and scroll views see taps, long presses, swipes
//     and drags as on the phone;
//   - the wheel is the desktop's drag: a run of wheel steps over a scroll view is one drag of its content, which
//     ends once the wheel rests for kWheelRest (so a list pulled past its end by the wheel loads more); over a
//     picker it turns the wheel under the pointer by a row per step;
//   - typed text, backspace and return go to the first responder (text field or text view).
// Positions are in screen points, times in seconds of any steady clock.
class PointerInput {
public:
    using WindowsProvider = std::function<std::vector<std::shared_ptr<Window>>()>;

    // Points one wheel step scrolls.
    static constexpr double kWheelStep = 40;
    // How far the wheel may pull content past its edge: beyond the pulls screens act on (a refresh header's 60
    // points, a tenth or an eighth of the screen to flip to the neighbouring panel).
    static constexpr double kWheelOverscroll = 120;
    // A wheel that rests this long (seconds on base::Clock) has let go of the content.
    static constexpr double kWheelRest = 0.2;
    // Presses this close in time and place count as a double tap.
    static constexpr double kMultiTapInterval = 0.35;
    static constexpr double kMultiTapDistance = 8;

    // `windows` lists the visible windows, lowest first; by default the application's.
    explicit PointerInput(WindowsProvider windows = {});
    ~PointerInput();
    PointerInput(const PointerInput&) = delete;
    PointerInput& operator=(const PointerInput&) = delete;

    void press(Point point, double time);
    void move(Point point, double time);
    // What became of the touch (nothing when no press was under way or it began on nothing).
    TouchResult release(Point point, double time);
    bool isPressed() const { return pressed_; }
    // The next press starts a new series of taps, as after a pause.
    void forgetLastTap() { lastTapTime_.reset(); }

    // The topmost window that takes a touch at `point`, and the view there a press would go to.
    std::shared_ptr<Window> windowAt(Point point) const;
    std::shared_ptr<View> viewAt(Point point) const;
    // `point` of the screen in `window`'s coordinates.
    static Point inWindow(const Window& window, Point screenPoint);

    // The wheel under `point` by `delta` points of content offset (positive y shows what is below). Returns
    // whether something took it.
    bool scroll(Point point, Point delta);
    // Lets go of the content the wheel holds now, rather than after kWheelRest.
    void endWheel();

    // Keyboard. Each returns whether a first responder took it.
    bool insertText(const std::string& text);
    bool deleteBackward();
    bool pressReturn();
    // Whether typed text has somewhere to go (the host turns the IME on and off with it).
    static bool acceptsText();

private:
    bool scrollContent(const std::shared_ptr<ScrollView>& scrollView, Point delta);

    WindowsProvider windows_;
    bool pressed_ = false;
    std::weak_ptr<Window> window_;
    Point lastTapPoint_;
    std::optional<double> lastTapTime_;
    int tapCount_ = 1;
    // The wheel's drag under way.
    std::weak_ptr<ScrollView> wheelScrollView_;
    Point wheelStart_;
    std::uint64_t wheelRestTimer_ = 0;
};

} // namespace ui
