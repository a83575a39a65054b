#pragma once

#include <memory>
#include <vector>

#include "platform/ui/View.h"

namespace ui {

class ViewController;

// The root of a view tree on screen. Hidden until `makeKeyAndVisible`; visible windows are kept by the
// application, ordered by level. A window delivers touches: it hit-tests them and feeds the hit view and the
// gesture recognisers of that view and its ancestors.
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

    struct TouchResult {
        std::shared_ptr<View> view; // the view the touch began in; nullptr when the first point hit nothing
        // A gesture recogniser, or an enclosing scroll view's drag, took the touch (and cancelled it in the view).
        bool recognized = false;
    };
    // A finger down at the first point, moving through the others and lifted at the last (window coordinates).
    // Inside a scroll view the touch follows its settings: with `delaysContentTouches` the content hears the touch
    // only when it turns out not to be a drag; a finger that moves past ScrollView::kDragStartDistance along a
    // direction the scroll view can scroll drags it, taking the touch from content that already has it when
    // `canCancelContentTouches` and `touchesShouldCancelInContentView` allow, and leaving it there otherwise.
    TouchResult sendTouch(const std::vector<Point>& path, int tapCount = 1);

private:
    void layoutRoot();

    std::shared_ptr<ViewController> root_;
    double level_ = kLevelNormal;
};

} // namespace ui
