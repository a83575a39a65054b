#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/base/Clock.h"
#include "platform/base/Json.h"
#include "platform/testing/TemporaryHome.h"
#include "platform/ui/Application.h"
#include "platform/ui/Geometry.h"

namespace ui {
class PresentedAlert;
class ProgressHud;
class ScrollView;
class TextHud;
class Toast;
class View;
class ViewController;
class Window;
} // namespace ui

namespace testing {

class ShopServer;

// Which views a UiDriver search considers.
struct UiFindScope {
    bool includeHidden = false; // hidden, transparent or off-screen views too
};

// Drives the app's screens in tests the way a user would: it launches the application in a fresh sandbox with a
// manual clock (and, if asked, a loopback shop server), finds views by text, accessibility identifier or type,
// taps, types, drags and flings, advances the clock and reads what is on screen (the visible controller, the
// navigation stack, alerts, HUDs, toasts). One driver per test; it resets the application, run loop, clock,
// notification centre and the storyboard and nib registries when it starts and when it ends.
class UiDriver {
public:
    struct Options {
        ui::Size screenSize{375, 667};
        double screenScale = 2;
        bool startShopServer = false;
        // Where the manual clock starts (seconds since 1970).
        double clockStart = 1'765'500'000.0;
    };
    using Scope = UiFindScope;

    UiDriver();
    explicit UiDriver(Options options);
    ~UiDriver();
    UiDriver(const UiDriver&) = delete;
    UiDriver& operator=(const UiDriver&) = delete;

    // --- Launch. Creates the delegate, runs the launch and settles the loop; returns the delegate.
    std::shared_ptr<ui::ApplicationDelegate> launch(const ui::Application::DelegateFactory& factory);
    std::shared_ptr<ui::ApplicationDelegate> launch(const ui::Application::DelegateFactory& factory,
                                                    const base::Json& options);
    ui::Application& application() const;
    base::ManualClock& clock() const { return *clock_; }
    const TemporaryHome& home() const { return *home_; }
    // The loopback server when the options asked for one and it started; nullptr otherwise. While it runs,
    // KELVORA_API_BASE_URL points at it.
    ShopServer* server() const { return server_.get(); }

    // --- Time.
    // Moves the manual clock, running everything that falls due on the way.
    void advance(double seconds);
    void runUntilIdle();
    // Runs the loop (waiting for other threads' posts, e.g. HTTP replies) until `done` or the real time-out.
    bool runUntil(const std::function<bool()>& done, double realTimeoutSeconds = 10.0);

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

    // --- Acting. Each settles the run loop afterwards (without moving the clock).
    // A finger tap at the view's centre: controls get touch down and touch up inside, gesture recognisers fire,
    // and a tap inside a table or grid cell selects its row or item. False when the view is not on screen or
    // the touch landed on another view.
    bool tap(const std::shared_ptr<ui::View>& view, int taps = 1);
    bool tap(const std::string& text);
    bool tapById(const std::string& accessibilityIdentifier);
    // A tap at a point of the key window (window coordinates); false when nothing was hit.
    bool tapAt(ui::Point point);
    // A finger moving by `translation` from the view's centre in a few steps: pan and swipe recognisers of the
    // view and its ancestors follow it. False when the view is not on screen.
    bool swipe(const std::shared_ptr<ui::View>& view, ui::Point translation);
    // Presses on the view, holds while the clock moves on by the minimum duration of its (or an ancestor's)
    // long-press recogniser, then lifts. False when there is no such recogniser.
    bool longPress(const std::shared_ptr<ui::View>& view);
    // Makes the text field or text view first responder (as a tap would) and types `text` one character at a
    // time through its delegate rules. False when it cannot take text (not found, disabled, refused).
    bool typeText(const std::shared_ptr<ui::View>& field, const std::string& text);
    // The return key of the first responder's keyboard.
    bool pressReturn();
    // Finger movement over a scroll view (up scrolls down) and a flick with a finger velocity (points/second).
    bool drag(const std::shared_ptr<ui::ScrollView>& scrollView, ui::Point translation);
    bool fling(const std::shared_ptr<ui::ScrollView>& scrollView, ui::Point velocity);
    // The navigation bar's back button of the visible stack.
    bool tapBack();

    // --- Reading.
    std::shared_ptr<ui::Window> keyWindow() const;
    // The topmost presented controller, else the visible screen of the selected tab / navigation stack / root.
    std::shared_ptr<ui::ViewController> visibleViewController() const;
    // The navigation stack shown (of the visible navigation controller), bottom first; empty when none.
    std::vector<std::shared_ptr<ui::ViewController>> navigationStack() const;
    std::vector<std::shared_ptr<ui::PresentedAlert>> alerts() const;
    // Taps the button of the topmost alert with that title; false when there is no such alert button.
    bool tapAlertButton(const std::string& title);
    std::vector<std::shared_ptr<ui::ProgressHud>> progressHuds() const;
    std::vector<std::shared_ptr<ui::TextHud>> textHuds() const;
    std::vector<std::shared_ptr<ui::Toast>> toasts() const;
    // Every visible window's tree, indented, front window last; for failure messages.
    std::string dumpViewTree() const;

private:
    std::vector<std::shared_ptr<ui::View>> collect(const std::function<bool(const ui::View&)>& match, Scope scope) const;
    // A tap at a window point; returns the view the touch landed in.
    std::shared_ptr<ui::View> touch(const std::shared_ptr<ui::Window>& window, ui::Point point, int taps);
    void resetPlatform();
    void settle();

    Options options_;
    std::unique_ptr<TemporaryHome> home_;
    std::shared_ptr<base::ManualClock> clock_;
    std::unique_ptr<ShopServer> server_;
    std::optional<std::string> previousBaseUrl_;
};

} // namespace testing
