#pragma once

#include <memory>
#include <vector>

#include "platform/ui/TouchSession.h"
#include "platform/ui/View.h"

namespace ui {

class ViewController;

// The root of a view tree on screen. Hidden until `makeKeyAndVisible`; visible windows are kept by the
// application, ordered by level. A window delivers touches: it hit-tests them and feeds the hit view, the gesture
// recognisers of that view and its ancestors, and the scroll views the finger drags.
class Window : public View {
public:
    static constexpr double kLevelNormal = 0;
    static constexpr double kLevelStatusBar = 1000;
    static constexpr double kLevelAlert = 2000;

    // An empty frame means the screen's bounds.
    explicit Window(const Rect& frame = {});
    ~Window() override;
    static std::shared_ptr<Window> create(const Rect& frame = {});
    std::string typeName() const override { return "Window"; }
    bool isWindow() const override { return true; }

    // The root controller's view fills the window; it appears when the window is visible.
    std::shared_ptr<ViewController> rootViewController() const { return root_; }
    void setRootViewController(std::shared_ptr<ViewController> controller);

    void makeKeyAndVisible();
    void makeKeyWindow();
    bool isKeyWindow() const;
    double windowLevel() const { return level_; }
    void setWindowLevel(double level) { level_ = level; }

    void setHidden(bool hidden) override;
    // window → application.
    Responder* nextResponder() const override;

    using TouchResult = ui::TouchResult;
    // One finger, step by step as the screen reports it: down at a point (window coordinates), moves, and up
    // (times in seconds of one steady clock). See TouchSession for what the views and recognisers hear. A new
    // touch cancels one still down; a touch that began on nothing is ignored until it ends.
    void beginTouch(Point point, double time, int tapCount = 1);
    void moveTouch(Point point, double time);
    TouchResult endTouch(Point point, double time);
    void cancelTouch();
    bool isTouching() const { return touch_ != nullptr; }

    // A whole touch at once, on the clock's time: down at the first point, moving through the others and lifted
    // at the last.
    TouchResult sendTouch(const std::vector<Point>& path, int tapCount = 1);

private:
    void layoutRoot();

    std::shared_ptr<ViewController> root_;
    double level_ = kLevelNormal;
    std::shared_ptr<TouchSession> touch_;
};

} // namespace ui
