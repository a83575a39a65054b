#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/testing/LayoutCheck.h"
#include "platform/ui/Application.h"
#include "platform/ui/Geometry.h"
#include "platform/ui/PointerInput.h"

namespace ui {
class CollectionView;
class PresentedAlert;
class TableView;
struct IndexPath;
class ProgressHud;
class ScrollView;
class TabBarController;
class TextHud;
class Toast;
class View;
class ViewController;
class Window;
} // namespace ui

namespace testing {

// Which views a search considers.
struct UiFindScope {
    bool includeHidden = false; // hidden, transparent or off-screen views too
};

// Reads and works the screens of the running application the way a user would: finds views by text,
// accessibility identifier or type, taps, types, drags and flings, and reads what is on screen (the visible
// controller, the navigation stack, alerts, HUDs, toasts). It owns nothing and works under whatever clock runs,
// so the test driver (manual clock, fresh sandbox) and the script runner of the desktop host (system clock, the
// user's home) share it. It acts only through the pointer, as a mouse in the window does, and every action settles
// the run loop afterwards (without moving the clock).
class ScreenDriver {
public:
    using Scope = UiFindScope;

    ScreenDriver() = default;
    virtual ~ScreenDriver() = default;
    ScreenDriver(const ScreenDriver&) = delete;
    ScreenDriver& operator=(const ScreenDriver&) = delete;

    ui::Application& application() const;

    // Runs everything due now and lays the windows out, as happens between two frames.
    void settle();

    // --- Finding, front window first, depth first in subview order.
    // Views whose shown text (label, button title, text input …) equals `text`.
    std::shared_ptr<ui::View> find(const std::string& text, Scope scope = {}) const;
    std::vector<std::shared_ptr<ui::View>> findAll(const std::string& text, Scope scope = {}) const;
    // Views whose shown text contains `fragment`.
    std::vector<std::shared_ptr<ui::View>> findContaining(const std::string& fragment, Scope scope = {}) const;
    std::shared_ptr<ui::View> findById(const std::string& accessibilityIdentifier, Scope scope = {}) const;
    // Views whose typeName() is `typeName` ("Button", "TableViewCell" …).
    std::vector<std::shared_ptr<ui::View>> findAllByType(const std::string& typeName, Scope scope = {}) const;
    template <class T>
    std::vector<std::shared_ptr<T>> findAllOfType(Scope scope = {}) const {
        std::vector<std::shared_ptr<T>> found;
        for (const auto& view : collect([](const ui::View&) { return true; }, scope)) {
            if (auto typed = std::dynamic_pointer_cast<T>(view)) found.push_back(typed);
        }
        return found;
    }
    template <class T>
    std::shared_ptr<T> findFirstOfType(Scope scope = {}) const {
        auto all = findAllOfType<T>(scope);
        return all.empty() ? nullptr : all.front();
    }
    bool isOnScreen(const std::shared_ptr<ui::View>& view) const;

    // What a person reads off a view: its displayed text, or an empty text field's placeholder.
    static std::string visibleText(const ui::View& view);
    // The front-most visible view, not part of a disabled control, whose visible text or accessibility
    // identifier is `textOrIdentifier` (exact, blanks included); nullptr when there is none.
    std::shared_ptr<ui::View> findFrontmost(const std::string& textOrIdentifier) const;
    // The same among the views a press reaches (see isReachable): what a person can tap.
    std::shared_ptr<ui::View> findReachable(const std::string& textOrIdentifier) const;
    // Whether some visible view shows `text` (exactly) or carries it as its identifier.
    bool isShowing(const std::string& textOrIdentifier) const;
    // Every visible text on screen, back window first, in drawing order, without repeats.
    std::vector<std::string> visibleTexts() const;
    // The visible views, indented by depth, with their type, text, identifier and frame in window coordinates.
    std::string visibleTree() const;

    // --- Acting. Every act is a pointer's press, moves and release (ui::PointerInput), the same path a mouse in
    // the desktop window takes, so a test or a script can do nothing a person cannot.
    // Whether a press at the view's centre would land on it (or inside it, or on the control it is part of, or on
    // a button drawn as nothing that is laid over it): it is on screen and nothing else covers its centre.
    bool isReachable(const std::shared_ptr<ui::View>& view) const;
    // Where a finger aims at a view: its centre, in screen points.
    static ui::Point screenCentre(const ui::View& view);
    // The view a press at a screen point would land on, or nullptr.
    std::shared_ptr<ui::View> viewAt(ui::Point screenPoint) const;
    // A finger tap (or `taps` quick taps) at the view's centre: controls get touch down and touch up inside,
    // gesture recognisers fire, a table or grid cell selects its row or item. False, without touching anything,
    // when the view is not on screen or its centre is covered by another view (see lastTouchedView).
    bool tap(const std::shared_ptr<ui::View>& view, int taps = 1);
    // A click on a row of a table, or an item of a grid, where a person would click to select it: the list is
    // dragged (within its content) until part of the row shows uncovered, and the click lands on the row where
    // no control of it sits. False, without clicking, when no such point can be brought on screen.
    bool tapRow(const std::shared_ptr<ui::TableView>& table, const ui::IndexPath& indexPath);
    bool tapItem(const std::shared_ptr<ui::CollectionView>& grid, const ui::IndexPath& indexPath);
    bool tap(const std::string& text);
    bool tapById(const std::string& accessibilityIdentifier);
    // A tap at a point of the screen; false when nothing was hit.
    bool tapAt(ui::Point point);
    // The view the last tap landed in, or would have (nullptr when it hit nothing).
    std::shared_ptr<ui::View> lastTouchedView() const { return lastTouched_.lock(); }
    // A finger moving by `translation` from the view's centre and stopping before it lifts: pan and swipe
    // recognisers follow it, and a scroll view under it follows the finger (no flick; see fling). False when the
    // view is not on screen or covered.
    bool swipe(const std::shared_ptr<ui::View>& view, ui::Point translation);
    // The same from a screen point. False when nothing is there.
    bool swipeAt(ui::Point point, ui::Point translation);
    // Makes the text field or text view first responder by tapping it and types `text` one character at a time
    // through its delegate rules. False when it cannot take text (not reachable, disabled, refused).
    bool typeText(const std::shared_ptr<ui::View>& field, const std::string& text);
    // The text field or text view that has the keyboard focus, or nullptr.
    std::shared_ptr<ui::View> focusedTextInput() const;
    // Types into the focused text field or text view one character at a time; false when nothing has the focus
    // or every character was refused.
    bool typeIntoFocused(const std::string& text);
    // The keyboard's delete key on the focused text input; false when nothing has the focus or it refused.
    bool deleteBackward();
    // The return key of the first responder's keyboard: a text field's return action, or a line break typed into a
    // text view through its delegate. False when nothing takes the key or it is disabled (an empty text input whose
    // key turns on with text).
    bool pressReturn();
    // A finger pressed on the visible part of the scroll view that drags its content by `translation` (up scrolls
    // down) and rests before it lifts; false when no finger can drag that scroll view there.
    bool drag(const std::shared_ptr<ui::ScrollView>& scrollView, ui::Point translation);
    // A flick over the scroll view that leaves with the finger velocity (points/second).
    bool fling(const std::shared_ptr<ui::ScrollView>& scrollView, ui::Point velocity);
    // Taps the back button of the front navigation bar (the system back button, or the left item a screen put in
    // its place), or, on a screen that draws its own top bar, the control in the top-left corner where its back
    // arrow sits. False when there is none on screen or it is covered.
    bool tapBack();
    // A finger put down on the view's centre and kept there (time may pass, the app runs) until `liftFinger`, which
    // lifts it where it went down: a hold of a control such as a hold-to-talk button. False when the view is not on
    // screen or covered, or a finger is down already.
    bool pressAndHold(const std::shared_ptr<ui::View>& view);
    bool liftFinger();
    bool isHolding() const { return held_.lock() != nullptr; }

    // --- Reading.
    std::shared_ptr<ui::Window> keyWindow() const;
    // The topmost presented controller, else the visible screen of the selected tab / navigation stack / root.
    std::shared_ptr<ui::ViewController> visibleViewController() const;
    // The navigation stack shown (of the visible navigation controller), bottom first; empty when none.
    std::vector<std::shared_ptr<ui::ViewController>> navigationStack() const;
    // The tab bar controller at the root of the main window, or nullptr.
    std::shared_ptr<ui::TabBarController> rootTabBarController() const;
    // The front-most visible scroll view (table and grid views included), or nullptr.
    std::shared_ptr<ui::ScrollView> frontmostScrollView() const;
    std::vector<std::shared_ptr<ui::PresentedAlert>> alerts() const;
    // Taps the button of the topmost alert with that title; false when there is no such alert button.
    bool tapAlertButton(const std::string& title);
    std::vector<std::shared_ptr<ui::ProgressHud>> progressHuds() const;
    std::vector<std::shared_ptr<ui::TextHud>> textHuds() const;
    std::vector<std::shared_ptr<ui::Toast>> toasts() const;
    // The texts of the messages that go away by themselves (toasts and HUDs) now on screen.
    std::vector<std::string> transientTexts() const;
    // Whether one of those messages shows exactly `text`.
    bool showsTransientText(const std::string& text) const;
    // Every visible window's tree, indented, front window last; for failure messages.
    std::string dumpViewTree() const;
    // Texts on screen now that a person cannot read whole (see LayoutCheck), back window first.
    std::vector<LayoutFault> layoutFaults() const;

protected:
    std::vector<std::shared_ptr<ui::View>> collect(const std::function<bool(const ui::View&)>& match, Scope scope) const;
    // The pointer every act goes through; presses and releases are timed from the clock's now.
    ui::PointerInput& pointer() { return pointer_; }
    // A finger down at `start`, moving through `path` (screen points) a frame apart and lifted at the last point,
    // after resting there for `rest` seconds (0: lifted while moving). Returns what became of the touch.
    ui::TouchResult stroke(ui::Point start, const std::vector<ui::Point>& path, double rest);

private:
    // The part of `view` left visible by the views that clip it, in window coordinates (empty when none is).
    ui::Rect visiblePart(const ui::View& view) const;
    // A screen point of `cell` a press reaches the cell at, on none of its controls.
    std::optional<ui::Point> selectingPoint(const std::shared_ptr<ui::View>& cell) const;
    // Drags `list` until the content rectangle `rect` (the list's coordinates) shows, then clicks `cell()` where
    // it selects.
    bool tapInList(const std::shared_ptr<ui::ScrollView>& list, const std::function<ui::Rect()>& rect,
                   const std::function<std::shared_ptr<ui::View>()>& cell);
    // A point of the scroll view's visible part from which a finger moving along `direction` drags it.
    std::optional<ui::Point> dragStart(const std::shared_ptr<ui::ScrollView>& scrollView, ui::Point direction) const;

    ui::PointerInput pointer_;
    std::weak_ptr<ui::View> lastTouched_;
    // The view a held finger went down on, and where (window coordinates).
    std::weak_ptr<ui::View> held_;
    ui::Point heldAt_;
};

} // namespace testing
