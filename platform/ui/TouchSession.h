#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

#include "platform/ui/Event.h"
#include "platform/ui/Geometry.h"

namespace ui {

class GestureRecognizer;
class ScrollView;
class View;
class Window;

// What became of a touch.
struct TouchResult {
    std::shared_ptr<View> view; // the view the touch began in; nullptr when the first point hit nothing
    // A gesture recogniser, or an enclosing scroll view's drag, took the touch (and cancelled it in the view).
    bool recognized = false;
    // The scroll view the finger dragged, if it dragged one.
    std::shared_ptr<ScrollView> dragged;
};

// One finger on a window, from the moment it goes down until it is lifted or cancelled, fed step by step as the
// screen reports it (window coordinates; times in seconds of one steady clock).
//
// The view under the first point and the gesture recognisers of that view and its ancestors follow the touch.
// Inside a scroll view the touch follows its settings: with `delaysContentTouches` the content hears the touch only
// when it turns out not to be a drag (the finger lifts, or rests for ScrollView::kContentTouchDelay); a finger that
// moves past ScrollView::kDragStartDistance along a direction the scroll view can scroll drags it, taking the touch
// from content that already has it when `canCancelContentTouches` and `touchesShouldCancelInContentView` allow, and
// leaving it there otherwise. The drag then moves the content with the finger from that point on, and the speed of
// the last moments before the lift carries it on.
class TouchSession : public std::enable_shared_from_this<TouchSession> {
public:
    // Velocity is measured over the last moments of the gesture only.
    static constexpr double kVelocityWindow = 0.1;

    // nullptr when nothing in the window takes a touch at `point`.
    static std::shared_ptr<TouchSession> begin(const std::shared_ptr<Window>& window, Point point, double time,
                                               int tapCount);
    ~TouchSession();
    TouchSession(const TouchSession&) = delete;
    TouchSession& operator=(const TouchSession&) = delete;

    void move(Point point, double time);
    TouchResult end(Point point, double time);
    // The system took the touch away (another window came up, the view went): everyone hears it cancelled.
    void cancel();

    // The scroll view that a drag beginning on `hit` and moving by `translation` would move: the nearest enclosing
    // one (the hit view itself included) that is enabled and can scroll along the drag's main direction.
    static std::shared_ptr<ScrollView> scrollViewDraggedFrom(const std::shared_ptr<View>& hit, Point translation);

    bool isDragging() const { return dragging_ != nullptr; }
    const std::shared_ptr<View>& view() const { return hit_; }

    // Public for make_shared; use begin().
    TouchSession(std::shared_ptr<View> hit, Point point, double time, int tapCount);

private:
    struct Sample {
        Point point;
        double time = 0;
    };
    // Marks the time the session itself feeds its recognisers, whose state changes it then handles in turn.
    struct Delivering {
        explicit Delivering(TouchSession& session) : session(session), was(session.delivering_) {
            session.delivering_ = true;
        }
        ~Delivering() { session.delivering_ = was; }
        Delivering(const Delivering&) = delete;
        Delivering& operator=(const Delivering&) = delete;
        TouchSession& session;
        bool was;
    };
    void start();
    // A recogniser changed state on its own (a timer), not in answer to a touch event.
    void recognizerChangedBetweenEvents();
    static void stopWatching(GestureRecognizer& recognizer);
    bool recognized() const;
    bool anyRecognizerActive() const;
    void excludeOthersOfARecognizedGesture();
    void deliverBeganToView();
    void cancelView();
    void startDragIfMoved(Point point);
    void cancelContentDelay();
    Point releaseVelocity() const;
    void resetRecognizers();

    std::shared_ptr<View> hit_;
    std::vector<std::shared_ptr<GestureRecognizer>> recognizers_;
    Touch touch_;
    Event event_;
    Point start_;
    std::deque<Sample> samples_;
    bool delayed_ = false;
    bool viewBegan_ = false;
    bool viewCancelled_ = false;
    bool anyRecognized_ = false;
    // Once the content kept a touch that the scroll view could not take, the touch stays the content's.
    bool contentKeepsTouch_ = false;
    bool finished_ = false;
    bool delivering_ = false;
    std::shared_ptr<ScrollView> dragging_;
    // Where the drag took over; the content follows the finger's movement from there.
    Point dragOrigin_;
    std::uint64_t contentDelayTimer_ = 0;
};

} // namespace ui
