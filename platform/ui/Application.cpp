/*
 * Plays the system's part for one app: it drives the life cycle, tracks visible windows and
 * alerts, routes URLs and delivers notifications. A state change is stored first, then told to the
 * delegate, then posted to the notification center, so listeners see the new state. Launching
 * creates the delegate and ends with the app active, after which `main` hands control to the run
 * loop. Registration answers and local notifications come back through that loop and carry the
 * generation they were queued in, so a reset makes old ones do nothing.
 */
#include "platform/ui/Application.h"

#include <algorithm>
#include <cctype>

#include <nlohmann/json.hpp>

#include "platform/base/Clock.h"
#include "platform/base/NotificationCenter.h"
#include "platform/base/RunLoop.h"
#include "platform/ui/ApplicationDelegate.h"
#include "platform/ui/BarAppearance.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/PresentedAlert.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"

namespace ui {

namespace {

std::string lowercase(std::string text) {
    // The parameter is an unsigned char because `std::tolower` is undefined for negative values,
    // which plain char can give for non-ASCII bytes.
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

// The scheme of "scheme:rest", lower-cased; empty when the text has none.
std::string schemeOf(const std::string& url) {
    auto colon = url.find(':');
    if (colon == std::string::npos || colon == 0) return {};
    return lowercase(url.substr(0, colon));
}

std::string defaultDeviceToken() {
    std::string bytes(32, '\0');
    // A fixed pattern, so each run gets the same token. The mask keeps values within a byte: index
    // 1 gives 48, and index 7 gives 270, stored as 14.
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>((i * 37 + 11) & 0xFF);
    return bytes;
}

} // namespace

Application::Application() : deviceToken_(defaultDeviceToken()) {}

Application& Application::shared() {
    // Never destroyed: its windows and controllers must not outlive the statics they use at process exit.
    static Application* application = new Application();
    return *application;
}

int Application::main(int, char**, const DelegateFactory& delegateFactory) {
    auto& application = shared();
    application.launch(delegateFactory);
    base::RunLoop::main().run();
    return 0;
}

std::shared_ptr<ApplicationDelegate> Application::launch(const DelegateFactory& delegateFactory) {
    return launch(delegateFactory, base::Json());
}

std::shared_ptr<ApplicationDelegate> Application::launch(const DelegateFactory& delegateFactory,
                                                         const base::Json& options) {
    delegate_ = delegateFactory ? delegateFactory() : nullptr;
    // The state starts out as active, and `becomeActive` returns early in that state. Without this
    // step the delegate would never hear `didBecomeActive` at launch.
    state_ = ApplicationState::Inactive;
    Keyboard::shared().startObserving();
    if (delegate_) delegate_->didFinishLaunching(*this, options);
    post(kDidFinishLaunchingNotification);
    becomeActive();
    return delegate_;
}

void Application::quit() { base::RunLoop::main().quit(); }

void Application::resetForTesting() {
    // Registration answers and notification timers already queued compare this number and give up
    // once it has changed.
    ++generation_;
    ViewController::completePendingTransitions();
    // Hiding a window calls back into `windowDidBecomeHidden`, which erases from `windows_`.
    // Looping over a copy avoids changing the list underfoot, and clearing it first leaves no
    // window to inherit the key role.
    auto windows = windows_;
    windows_.clear();
    for (const auto& window : windows) window->setHidden(true);
    keyWindow_.reset();
    alertWindow_.reset();
    alerts_.clear();
    delegate_.reset();
    state_ = ApplicationState::Active;
    badge_ = 0;
    shakeToEdit_ = true;
    BarAppearance::resetForTesting();
    urlHandlers_.clear();
    openedURLs_.clear();
    notificationTypes_ = 0;
    registeredForRemote_ = false;
    remoteRegistrationRequests_ = 0;
    remoteFailure_.reset();
    deviceToken_ = defaultDeviceToken();
    scheduled_.clear();
    scheduledIds_.clear();
    delivered_.clear();
    Keyboard::shared().resetForTesting();
}

// The delegate comes after the application in the responder chain; without one the chain ends
// here.
Responder* Application::nextResponder() const { return delegate_.get(); }

void Application::post(const char* name) { base::NotificationCenter::defaultCenter().post(name, this); }

// --- State.

void Application::resignActive() {
    if (state_ != ApplicationState::Active) return;
    state_ = ApplicationState::Inactive;
    if (delegate_) delegate_->willResignActive(*this);
    post(kWillResignActiveNotification);
}

void Application::becomeActive() {
    if (state_ == ApplicationState::Active) return;
    state_ = ApplicationState::Active;
    if (delegate_) delegate_->didBecomeActive(*this);
    post(kDidBecomeActiveNotification);
}

void Application::enterBackground() {
    if (state_ == ApplicationState::Background) return;
    // The delegate of an active app hears `willResignActive` before `didEnterBackground`; an app
    // already inactive skips the first.
    resignActive();
    state_ = ApplicationState::Background;
    if (delegate_) delegate_->didEnterBackground(*this);
    post(kDidEnterBackgroundNotification);
}

void Application::enterForeground() {
    if (state_ == ApplicationState::Background) {
        state_ = ApplicationState::Inactive;
        if (delegate_) delegate_->willEnterForeground(*this);
        post(kWillEnterForegroundNotification);
    }
    // Also covers an app that was merely inactive, which becomes active without the foreground
    // callbacks. For an active app it does nothing.
    becomeActive();
}

// `quit` comes last, so the delegate and observers have been told before the run loop is asked to
// stop. The application state is left as it was.
void Application::terminate() {
    if (delegate_) delegate_->willTerminate(*this);
    post(kWillTerminateNotification);
    quit();
}

void Application::simulateMemoryWarning() {
    if (delegate_) delegate_->didReceiveMemoryWarning(*this);
    post(kDidReceiveMemoryWarningNotification);
    // Every controller on screen hears it too.
    std::vector<std::shared_ptr<ViewController>> pending;
    for (const auto& window : windows()) {
        if (auto root = window->rootViewController()) pending.push_back(root);
    }
    // Walks the controller trees with an explicit stack instead of recursion. Children and
    // presented controllers are read after the controller has handled the warning, so those it let
    // go of in response are not visited through it.
    while (!pending.empty()) {
        auto controller = pending.back();
        pending.pop_back();
        controller->didReceiveMemoryWarning();
        for (const auto& child : controller->childViewControllers()) pending.push_back(child);
        if (auto presented = controller->presentedViewController()) pending.push_back(presented);
    }
}

// --- Windows.

std::vector<std::shared_ptr<Window>> Application::windows() const {
    auto sorted = windows_;
    // The sort has to be stable: `windows_` is in the order windows became visible, and equal
    // levels must keep it.
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const auto& a, const auto& b) { return a->windowLevel() < b->windowLevel(); });
    return sorted;
}

std::shared_ptr<Window> Application::mainWindow() const {
    if (delegate_) {
        if (auto window = delegate_->window()) return window;
    }
    return keyWindow();
}

void Application::windowDidBecomeVisible(const std::shared_ptr<Window>& window) {
    // A window reported visible twice keeps its first place and is not listed again.
    if (std::find(windows_.begin(), windows_.end(), window) == windows_.end()) windows_.push_back(window);
}

void Application::windowDidBecomeHidden(const Window* window) {
    std::erase_if(windows_, [window](const auto& w) { return w.get() == window; });
    if (keyWindow_.lock().get() == window) {
        keyWindow_.reset();
        // The key role passes to the highest remaining window of normal level, as the system does.
        for (const auto& w : windows()) {
            // The list runs from lowest to highest, so the last assignment wins. Windows above
            // normal level are passed over, and if no other remains there is no key window.
            if (w->windowLevel() <= Window::kLevelNormal) keyWindow_ = w;
        }
    }
}

void Application::windowDidBecomeKey(const std::shared_ptr<Window>& window) { keyWindow_ = window; }

// --- URLs.

void Application::registerURLHandler(const std::string& scheme, URLHandler handler) {
    // Registering a scheme again replaces its handler, whatever the letter case.
    urlHandlers_[lowercase(scheme)] = std::move(handler);
}

void Application::removeURLHandler(const std::string& scheme) { urlHandlers_.erase(lowercase(scheme)); }

bool Application::canOpenURL(const std::string& url) const {
    const std::string scheme = schemeOf(url);
    return !scheme.empty() && urlHandlers_.count(scheme) > 0;
}

bool Application::openURL(const std::string& url) {
    // Recorded before the lookup, so the list also holds URLs nobody handled.
    openedURLs_.push_back(url);
    auto it = urlHandlers_.find(schemeOf(url));
    if (it == urlHandlers_.end() || !it->second) return false;
    auto handler = it->second; // the handler may replace itself
    return handler(url);
}

bool Application::handOverURL(const std::string& url, const std::string& sourceApplication) {
    return handOverURL(url, sourceApplication, base::Json());
}

bool Application::handOverURL(const std::string& url, const std::string& sourceApplication,
                              const base::Json& annotation) {
    if (!delegate_) return false;
    // A local reference keeps the delegate alive through the call, even if it replaces itself with
    // `setDelegate`. The notification methods below do the same.
    auto delegate = delegate_;
    return delegate->openURL(*this, url, sourceApplication, annotation);
}

// --- Remote notifications.

void Application::registerForRemoteNotifications() {
    // Counts requests as they are made, whether they later succeed or fail.
    ++remoteRegistrationRequests_;
    const auto generation = generation_;
    // The failure and the token are read when the task runs, so values set after the request but
    // before the next loop turn still apply.
    base::RunLoop::main().post([this, generation] {
        if (generation != generation_) return;
        auto delegate = delegate_;
        if (remoteFailure_) {
            registeredForRemote_ = false;
            if (delegate) delegate->didFailToRegisterForRemoteNotifications(*this, *remoteFailure_);
            return;
        }
        registeredForRemote_ = true;
        if (delegate) delegate->didRegisterForRemoteNotifications(*this, deviceToken_);
    });
}

// Leaves the application state alone, so the delegate can tell from it whether the push arrived in
// front or in the background.
void Application::receiveRemoteNotification(const base::Json& payload) {
    if (auto delegate = delegate_) delegate->didReceiveRemoteNotification(*this, payload);
}

// Each starting state leads to inactive before the payload is delivered: background passes through
// the foreground callbacks, active resigns first, and inactive stays as it is.
void Application::openRemoteNotification(const base::Json& payload) {
    if (state_ == ApplicationState::Background) {
        state_ = ApplicationState::Inactive;
        if (delegate_) delegate_->willEnterForeground(*this);
        post(kWillEnterForegroundNotification);
    } else if (state_ == ApplicationState::Active) {
        resignActive();
    }
    receiveRemoteNotification(payload);
    becomeActive();
}

// --- Local notifications.

void Application::scheduleLocalNotification(LocalNotification notification) {
    const std::uint64_t id = nextNotificationId_++;
    const double now = base::Clock::current().now();
    // At time 100, a fire date of 130 waits 30 seconds; a fire date of 90, or none, gives a delay
    // of 0.
    const double delay = notification.fireDate ? std::max(0.0, *notification.fireDate - now) : 0.0;
    scheduled_.push_back(std::move(notification));
    // `scheduled_` and `scheduledIds_` run in parallel: the id at a position belongs to the
    // notification at the same position, so both must be changed together.
    scheduledIds_.push_back(id);
    const auto generation = generation_;
    base::RunLoop::main().postDelayed(delay, [this, id, generation] {
        if (generation == generation_) deliverLocalNotification(id);
    });
}

void Application::presentLocalNotificationNow(LocalNotification notification) {
    // Without a fire date the delay is 0, but delivery still goes through the run loop and can be
    // cancelled until then.
    notification.fireDate.reset();
    scheduleLocalNotification(std::move(notification));
}

// The timers are not stopped; when they fire, their ids are no longer found. Notifications already
// delivered stay listed.
void Application::cancelAllLocalNotifications() {
    scheduled_.clear();
    scheduledIds_.clear();
}

void Application::deliverLocalNotification(std::uint64_t id) {
    auto it = std::find(scheduledIds_.begin(), scheduledIds_.end(), id);
    if (it == scheduledIds_.end()) return; // cancelled
    const auto index = static_cast<std::size_t>(it - scheduledIds_.begin());
    // Taken out of both lists before the delegate is called, so the delegate may schedule or
    // cancel notifications from its callback.
    LocalNotification notification = std::move(scheduled_[index]);
    scheduled_.erase(scheduled_.begin() + static_cast<std::ptrdiff_t>(index));
    scheduledIds_.erase(it);
    // An active app gets the notification directly: it is not added to the delivered list, and its
    // badge number is not applied.
    if (state_ == ApplicationState::Active) {
        if (auto delegate = delegate_) delegate->didReceiveLocalNotification(*this, notification);
        return;
    }
    // A badge number of 0 means no change, so it does not clear the current badge.
    if (notification.applicationIconBadgeNumber != 0) badge_ = notification.applicationIconBadgeNumber;
    delivered_.push_back(std::move(notification));
}

bool Application::openDeliveredLocalNotification(std::size_t index) {
    if (index >= delivered_.size()) return false;
    // Removed before any callback runs, so the same notification cannot be opened again from
    // within one, and later entries move down by one index.
    LocalNotification notification = std::move(delivered_[index]);
    delivered_.erase(delivered_.begin() + static_cast<std::ptrdiff_t>(index));
    if (state_ == ApplicationState::Background) {
        state_ = ApplicationState::Inactive;
        if (delegate_) delegate_->willEnterForeground(*this);
        post(kWillEnterForegroundNotification);
    }
    // After a background start the delegate hears this while the app is still inactive. An app
    // that was already active stays active throughout.
    if (auto delegate = delegate_) delegate->didReceiveLocalNotification(*this, notification);
    becomeActive();
    return true;
}

// --- Alerts.

void Application::addPresentedAlert(std::shared_ptr<PresentedAlert> alert) {
    if (!alert) return;
    // Adding an alert that is already listed moves it to the end, which is the top, instead of
    // listing it twice.
    removePresentedAlert(alert.get());
    alerts_.push_back(std::move(alert));
}

// Matches by address and ignores an alert that is not listed.
void Application::removePresentedAlert(const PresentedAlert* alert) {
    std::erase_if(alerts_, [alert](const auto& a) { return a.get() == alert; });
}

// The same window serves later alerts and is kept while hidden; only `resetForTesting` lets it go,
// and the next call then makes a new one.
std::shared_ptr<Window> Application::alertWindow() {
    if (!alertWindow_) {
        alertWindow_ = Window::create();
        alertWindow_->setWindowLevel(Window::kLevelAlert);
        alertWindow_->setBackgroundColor(Color::clear());
    }
    return alertWindow_;
}

} // namespace ui
