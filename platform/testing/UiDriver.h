#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/base/Clock.h"
#include "platform/base/Json.h"
#include "platform/testing/ScreenDriver.h"
#include "platform/testing/TemporaryHome.h"
#include "platform/ui/Application.h"
#include "platform/ui/Geometry.h"

namespace ui {
class View;
} // namespace ui

namespace testing {

class ShopServer;

// Drives the app's screens in tests the way a user would: it launches the application in a fresh sandbox with a
// manual clock (and, if asked, a loopback shop server), and adds to the screen driver's finding, acting and
// reading what only a test may do: advancing the clock and long presses. One driver per test; it resets the
// application, run loop, clock, notification centre and the storyboard and nib registries when it starts and
// when it ends.
class UiDriver : public ScreenDriver {
public:
    struct Options {
        ui::Size screenSize{375, 667};
        double screenScale = 2;
        bool startShopServer = false;
        // Where the manual clock starts (seconds since 1970).
        double clockStart = 1'765'500'000.0;
    };

    UiDriver();
    explicit UiDriver(Options options);
    ~UiDriver() override;

    // --- Launch. Creates the delegate, runs the launch and settles the loop; returns the delegate.
    std::shared_ptr<ui::ApplicationDelegate> launch(const ui::Application::DelegateFactory& factory);
    std::shared_ptr<ui::ApplicationDelegate> launch(const ui::Application::DelegateFactory& factory,
                                                    const base::Json& options);
    base::ManualClock& clock() const { return *clock_; }
    const TemporaryHome& home() const { return *home_; }
    // The loopback server when the options asked for one and it started; nullptr otherwise. While it runs,
    // KELVORA_API_BASE_URL points at it.
    ShopServer* server() const { return server_.get(); }

    // --- Time.
    // Moves the manual clock, running everything that falls due on the way.
    void advance(double seconds);
    void runUntilIdle();
    // Runs the loop (waiting for other threads' posts, e.g. HTTP replies) until `done` or the real time-out, which is
    // generous so that a loaded two-core machine under the sanitizers never fails a passing test.
    bool runUntil(const std::function<bool()>& done, double realTimeoutSeconds = 30.0);
    // Runs the loop until no HTTP request is in flight and every answer has been handled.
    bool runUntilRepliesHandled(double realTimeoutSeconds = 30.0);

    // Presses on the view, holds while the clock moves on by the minimum duration of its (or an ancestor's)
    // long-press recogniser, then lifts. False when there is no such recogniser.
    bool longPress(const std::shared_ptr<ui::View>& view);

private:
    void resetPlatform();

    Options options_;
    std::unique_ptr<TemporaryHome> home_;
    std::shared_ptr<base::ManualClock> clock_;
    std::unique_ptr<ShopServer> server_;
    std::optional<std::string> previousBaseUrl_;
};

} // namespace testing
