#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/Application.h"
#include "platform/ui/Geometry.h"

namespace ui {
class PresentedAlert;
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
// user's home) share it. Every action settles the run loop afterwards (without moving the clock).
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
    // Whether some visible view shows `text` (exactly) or carries it as its identifier.
    bool isShowing(const std::string& textOrIdentifier) const;
    // Every visible text on screen, back window first, in drawing order, without repeats.
    std::vector<std::string> visibleTexts() const;
    // The visible views, indented by depth, with their type, text, identifier and frame in window coordinates.
    std::string visibleTree() const;

    // --- Acting.
    // A finger tap at the view's centre: controls get touch down and touch up inside, gesture recognisers fire,
    // and a tap inside a table or grid cell selects its row or item. False when the view is not on screen or
    // the touch landed on another view.
    bool tap(const std::shared_ptr<ui::View>& view, int taps = 1);
    bool tap(const std::string& text);
    bool tapById(const std::string& accessibilityIdentifier);
    // A tap at a point of the key window (window coordinates); false when nothing was hit.
    bool tapAt(ui::Point point);
    // The view the last tap landed in (nullptr when it hit nothing).
    std::shared_ptr<ui::View> lastTouchedView() const { return lastTouched_.lock(); }
    // A finger moving by `translation` from the view's centre in a few steps: pan and swipe recognisers of the
    // view and its ancestors follow it. False when the view is not on screen.
    bool swipe(const std::shared_ptr<ui::View>& view, ui::Point translation);
    // A finger moving by `translation` from a screen point, as on the desktop host: gesture recognisers first;
    // when none takes the movement, the scroll view under the finger follows it. False when nothing is there.
    bool swipeAt(ui::Point point, ui::Point translation);
    // Makes the text field or text view first responder (as a tap would) and types `text` one character at a
    // time through its delegate rules. False when it cannot take text (not found, disabled, refused).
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
    // Finger movement over a scroll view (up scrolls down) and a flick with a finger velocity (points/second).
    bool drag(const std::shared_ptr<ui::ScrollView>& scrollView, ui::Point translation);
    bool fling(const std::shared_ptr<ui::ScrollView>& scrollView, ui::Point velocity);
    // The navigation bar's back button of the visible stack.
    bool tapBack();
    // A finger put down on the view's centre and kept there (time may pass, the app runs) until `liftFinger`, which
    // lifts it where it went down: a hold of a control such as a hold-to-talk button. False when the view is not on
    // screen, the touch would land on another view, or a finger is down already.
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
    // Every visible window's tree, indented, front window last; for failure messages.
    std::string dumpViewTree() const;

protected:
    std::vector<std::shared_ptr<ui::View>> collect(const std::function<bool(const ui::View&)>& match, Scope scope) const;
    // A tap at a window point; returns the view the touch landed in.
    std::shared_ptr<ui::View> touch(const std::shared_ptr<ui::Window>& window, ui::Point point, int taps);

private:
    std::weak_ptr<ui::View> lastTouched_;
    // The view a held finger went down on, and where (window coordinates).
    std::weak_ptr<ui::View> held_;
    ui::Point heldAt_;
};

} // namespace testing
