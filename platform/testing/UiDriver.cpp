/*
 * Puts process-wide platform state in order around a UI test and moves time for it. The
 * constructor takes a temporary home, installs a manual clock and sizes the main screen; the
 * destructor puts the shared state back. In between, launching, time steps and completed long
 * presses end by settling, so the test reads the screens after queued work has run. Time-outs
 * count real seconds, while advance moves the manual clock.
 */
#include "platform/testing/UiDriver.h"

#include <cstdlib>

#include <nlohmann/json.hpp>

#include "platform/base/NotificationCenter.h"
#include "platform/base/RunLoop.h"
#include "platform/net/HttpTask.h"
#include "platform/net/ImageLoader.h"
#include "platform/testing/ShopServer.h"
#include "platform/ui/Animation.h"
#include "platform/ui/LongPressGestureRecognizer.h"
#include "platform/ui/MenuController.h"
#include "platform/ui/Nib.h"
#include "platform/ui/Pasteboard.h"
#include "platform/ui/Screen.h"
#include "platform/ui/Storyboard.h"
#include "platform/ui/View.h"
#include "platform/ui/WebView.h"

namespace testing {

namespace {
constexpr const char* kBaseUrlVariable = "KELVORA_API_BASE_URL";
} // namespace

UiDriver::UiDriver() : UiDriver(Options{}) {}

UiDriver::UiDriver(Options options) : options_(options) {
    // The home comes before resetPlatform, since the picture loader reset there has its cache
    // folder in it.
    home_ = std::make_unique<TemporaryHome>();
    clock_ = std::make_shared<base::ManualClock>(options_.clockStart);
    resetPlatform();
    base::Clock::setCurrent(clock_);
    ui::Screen::main().setSize(options_.screenSize);
    ui::Screen::main().setScale(options_.screenScale);
    if (options_.startShopServer) {
        server_ = std::make_unique<ShopServer>();
        // Copied into a string before setenv runs, because setenv may invalidate the pointer that
        // getenv returned.
        if (server_->start()) {
            // The app's API client reads its base URL from here, so its requests reach the loopback server.
            if (const char* previous = std::getenv(kBaseUrlVariable)) previousBaseUrl_ = previous;
            ::setenv(kBaseUrlVariable, server_->baseUrl().c_str(), 1);
        } else {
            // The variable is still untouched here, so a null server_ also tells the destructor
            // that there is nothing to restore.
            server_.reset();
        }
    }
}

UiDriver::~UiDriver() {
    if (server_) {
        server_->stop();
        // An empty previousBaseUrl_ means the variable was not set before, so it is removed rather
        // than left as an empty string.
        if (previousBaseUrl_) ::setenv(kBaseUrlVariable, previousBaseUrl_->c_str(), 1);
        else ::unsetenv(kBaseUrlVariable);
    }
    // Members are destroyed after this body, so the home's folder still exists during these
    // resets.
    resetPlatform();
    base::Clock::setCurrent(nullptr);
    ui::Screen::main().resetForTesting();
}

// Runs at both ends of a driver's life, so it has to work whether or not an application was
// launched.
void UiDriver::resetPlatform() {
    ui::Application::shared().resetForTesting();
    base::RunLoop::main().resetForTesting();
    ui::ViewAnimations::resetForTesting();
    base::NotificationCenter::defaultCenter().resetForTesting();
    ui::Storyboard::resetForTesting();
    ui::Nib::resetForTesting();
    ui::MenuController::shared().resetForTesting();
    ui::Pasteboard::general().resetForTesting();
    ui::WebView::setContentFactory(nullptr);
    // The shared picture loader outlives the test; its cache folder is in the test's home.
    net::ImageLoader::shared().resetForTesting();
}

std::shared_ptr<ui::ApplicationDelegate> UiDriver::launch(const ui::Application::DelegateFactory& factory) {
    auto delegate = application().launch(factory);
    settle();
    return delegate;
}

std::shared_ptr<ui::ApplicationDelegate> UiDriver::launch(const ui::Application::DelegateFactory& factory,
                                                          const base::Json& options) {
    auto delegate = application().launch(factory, options);
    settle();
    return delegate;
}

// --- Time.

void UiDriver::advance(double seconds) {
    clock_->advance(seconds);
    settle();
}

void UiDriver::runUntilIdle() { settle(); }

bool UiDriver::runUntil(const std::function<bool()>& done, double realTimeoutSeconds) {
    // The result is taken before settling, so work that runs afterwards cannot change the answer.
    const bool reached = base::RunLoop::main().runUntil(done, realTimeoutSeconds);
    settle();
    return reached;
}

bool UiDriver::runUntilRepliesHandled(double realTimeoutSeconds) {
    const bool done = runUntil([] { return net::HttpTask::inFlightCount() == 0; }, realTimeoutSeconds);
    runUntilIdle();
    return done;
}

bool UiDriver::longPress(const std::shared_ptr<ui::View>& view) {
    if (!isReachable(view)) return false;
    // Held as long as the nearest long-press recogniser of the view or an ancestor asks.
    std::optional<double> duration;
    // The nearest view with an enabled recogniser wins and disabled ones are passed over: if the
    // view's own is disabled and its parent's asks for 1 second, the press lasts 1 second.
    for (auto v = view; v && !duration; v = v->superview()) {
        for (const auto& recognizer : v->gestureRecognizers()) {
            auto press = std::dynamic_pointer_cast<ui::LongPressGestureRecognizer>(recognizer);
            if (press && press->isEnabled()) {
                duration = press->minimumPressDuration();
                break;
            }
        }
    }
    if (!duration) return false;
    const ui::Point point = screenCentre(*view);
    pointer().forgetLastTap();
    pointer().press(point, clock_->now());
    // The clock moves while the pointer is down, so a press at time 100 held for 0.5 is released
    // at 100.5.
    advance(*duration);
    pointer().release(point, clock_->now());
    settle();
    return true;
}

} // namespace testing
