#include "platform/testing/UiDriver.h"

#include <cstdlib>

#include <nlohmann/json.hpp>

#include "platform/base/NotificationCenter.h"
#include "platform/base/RunLoop.h"
#include "platform/testing/ShopServer.h"
#include "platform/ui/Animation.h"
#include "platform/ui/Button.h"
#include "platform/ui/CollectionView.h"
#include "platform/ui/CollectionViewCell.h"
#include "platform/ui/Control.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/LongPressGestureRecognizer.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Nib.h"
#include "platform/ui/PresentedAlert.h"
#include "platform/ui/ProgressHud.h"
#include "platform/ui/Screen.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/Storyboard.h"
#include "platform/ui/TabBarController.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TableViewCell.h"
#include "platform/ui/TextField.h"
#include "platform/ui/TextHud.h"
#include "platform/ui/TextView.h"
#include "platform/ui/Toast.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"

namespace testing {

namespace {

constexpr const char* kBaseUrlVariable = "KELVORA_API_BASE_URL";

// Splits UTF-8 text into its characters (code points), as a keyboard types them one by one.
std::vector<std::string> characters(const std::string& text) {
    std::vector<std::string> out;
    for (std::size_t i = 0; i < text.size();) {
        const auto lead = static_cast<unsigned char>(text[i]);
        std::size_t length = lead < 0x80 ? 1 : (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xE ? 3 : (lead >> 3) == 0x1E ? 4 : 1;
        length = std::min(length, text.size() - i);
        out.push_back(text.substr(i, length));
        i += length;
    }
    return out;
}

template <class T>
std::shared_ptr<T> ancestorOfType(std::shared_ptr<ui::View> view) {
    for (; view; view = view->superview()) {
        if (auto typed = std::dynamic_pointer_cast<T>(view)) return typed;
    }
    return nullptr;
}

} // namespace

UiDriver::UiDriver() : UiDriver(Options{}) {}

UiDriver::UiDriver(Options options) : options_(options) {
    home_ = std::make_unique<TemporaryHome>();
    clock_ = std::make_shared<base::ManualClock>(options_.clockStart);
    resetPlatform();
    base::Clock::setCurrent(clock_);
    ui::Screen::main().setSize(options_.screenSize);
    ui::Screen::main().setScale(options_.screenScale);
    if (options_.startShopServer) {
        server_ = std::make_unique<ShopServer>();
        if (server_->start()) {
            // The app's API client reads its base URL from here, so its requests reach the loopback server.
            if (const char* previous = std::getenv(kBaseUrlVariable)) previousBaseUrl_ = previous;
            ::setenv(kBaseUrlVariable, server_->baseUrl().c_str(), 1);
        } else {
            server_.reset();
        }
    }
}

UiDriver::~UiDriver() {
    if (server_) {
        server_->stop();
        if (previousBaseUrl_) ::setenv(kBaseUrlVariable, previousBaseUrl_->c_str(), 1);
        else ::unsetenv(kBaseUrlVariable);
    }
    resetPlatform();
    base::Clock::setCurrent(nullptr);
    ui::Screen::main().resetForTesting();
}

void UiDriver::resetPlatform() {
    ui::Application::shared().resetForTesting();
    base::RunLoop::main().resetForTesting();
    ui::ViewAnimations::resetForTesting();
    base::NotificationCenter::defaultCenter().resetForTesting();
    ui::Storyboard::resetForTesting();
    ui::Nib::resetForTesting();
}

ui::Application& UiDriver::application() const { return ui::Application::shared(); }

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
    const bool reached = base::RunLoop::main().runUntil(done, realTimeoutSeconds);
    settle();
    return reached;
}

void UiDriver::settle() {
    auto& loop = base::RunLoop::main();
    loop.runUntilIdle();
    ui::Keyboard::shared().update();
    for (const auto& window : application().windows()) window->layoutIfNeeded();
    loop.runUntilIdle();
}

// --- Finding.

std::vector<std::shared_ptr<ui::View>> UiDriver::collect(const std::function<bool(const ui::View&)>& match,
                                                         Scope scope) const {
    std::vector<std::shared_ptr<ui::View>> found;
    std::function<void(const std::shared_ptr<ui::View>&, const ui::Rect&)> visit =
        [&](const std::shared_ptr<ui::View>& view, const ui::Rect& clip) {
            if (!scope.includeHidden && (view->isHidden() || view->alpha() < 0.01)) return;
            const ui::Rect inWindow = view->convertRectTo(view->bounds(), nullptr);
            const ui::Rect visible = inWindow.intersection(clip);
            const bool shown = scope.includeHidden || !visible.isEmpty();
            if (shown && match(*view)) found.push_back(view);
            const ui::Rect childClip = view->clipsToBounds() && !scope.includeHidden ? visible : clip;
            for (const auto& child : view->subviews()) visit(child, childClip);
        };
    // What the user sees has been laid out.
    auto windows = application().windows();
    for (const auto& window : windows) window->layoutIfNeeded();
    // Front window first.
    for (auto it = windows.rbegin(); it != windows.rend(); ++it) visit(*it, (*it)->bounds());
    return found;
}

std::shared_ptr<ui::View> UiDriver::find(const std::string& text, Scope scope) const {
    auto all = findAll(text, scope);
    return all.empty() ? nullptr : all.front();
}

std::vector<std::shared_ptr<ui::View>> UiDriver::findAll(const std::string& text, Scope scope) const {
    return collect([&](const ui::View& v) { return v.displayedText() == text; }, scope);
}

std::vector<std::shared_ptr<ui::View>> UiDriver::findContaining(const std::string& fragment, Scope scope) const {
    return collect(
        [&](const ui::View& v) {
            const std::string shown = v.displayedText();
            return !shown.empty() && shown.find(fragment) != std::string::npos;
        },
        scope);
}

std::shared_ptr<ui::View> UiDriver::findById(const std::string& accessibilityIdentifier, Scope scope) const {
    auto all = collect([&](const ui::View& v) { return v.accessibilityIdentifier() == accessibilityIdentifier; }, scope);
    return all.empty() ? nullptr : all.front();
}

std::vector<std::shared_ptr<ui::View>> UiDriver::findAllByType(const std::string& typeName, Scope scope) const {
    return collect([&](const ui::View& v) { return v.typeName() == typeName; }, scope);
}

bool UiDriver::isOnScreen(const std::shared_ptr<ui::View>& view) const {
    if (!view) return false;
    auto all = collect([&](const ui::View& v) { return &v == view.get(); }, {});
    return !all.empty();
}

// --- Acting.

bool UiDriver::tap(const std::shared_ptr<ui::View>& view, int taps) {
    if (!isOnScreen(view)) return false;
    auto window = std::dynamic_pointer_cast<ui::Window>(view->window());
    if (!window) return false;
    auto hit = touch(window, view->convertPointTo(view->bounds().center(), nullptr), taps);
    return hit && (hit == view || hit->isDescendantOf(view.get()) || view->isDescendantOf(hit.get()));
}

std::shared_ptr<ui::View> UiDriver::touch(const std::shared_ptr<ui::Window>& window, ui::Point point, int taps) {
    auto result = window->sendTouch({point}, std::max(1, taps));
    // A tap inside a cell that no control or recogniser took selects the row or item.
    if (result.view && !result.recognized && !ancestorOfType<ui::Control>(result.view)) {
        if (auto cell = ancestorOfType<ui::TableViewCell>(result.view)) {
            if (auto table = ancestorOfType<ui::TableView>(cell->superview())) {
                if (auto indexPath = table->indexPathForCell(*cell)) table->userTapRow(*indexPath);
            }
        } else if (auto gridCell = ancestorOfType<ui::CollectionViewCell>(result.view)) {
            if (auto grid = ancestorOfType<ui::CollectionView>(gridCell->superview())) {
                if (auto indexPath = grid->indexPathForCell(*gridCell)) grid->userTapItem(*indexPath);
            }
        }
    }
    settle();
    return result.view;
}

bool UiDriver::tap(const std::string& text) { return tap(find(text)); }

bool UiDriver::tapById(const std::string& accessibilityIdentifier) { return tap(findById(accessibilityIdentifier)); }

bool UiDriver::tapAt(ui::Point point) {
    auto windows = application().windows();
    for (auto it = windows.rbegin(); it != windows.rend(); ++it) {
        if ((*it)->hitTest(point)) return touch(*it, point, 1) != nullptr;
    }
    return false;
}

bool UiDriver::swipe(const std::shared_ptr<ui::View>& view, ui::Point translation) {
    if (!isOnScreen(view)) return false;
    auto window = std::dynamic_pointer_cast<ui::Window>(view->window());
    if (!window) return false;
    const ui::Point start = view->convertPointTo(view->bounds().center(), nullptr);
    constexpr int kSteps = 5;
    std::vector<ui::Point> path;
    for (int i = 0; i <= kSteps; ++i) {
        const double f = static_cast<double>(i) / kSteps;
        path.push_back({start.x + translation.x * f, start.y + translation.y * f});
    }
    window->sendTouch(path);
    settle();
    return true;
}

bool UiDriver::longPress(const std::shared_ptr<ui::View>& view) {
    if (!isOnScreen(view)) return false;
    for (auto v = view; v; v = v->superview()) {
        for (const auto& recognizer : v->gestureRecognizers()) {
            auto press = std::dynamic_pointer_cast<ui::LongPressGestureRecognizer>(recognizer);
            if (!press || !press->isEnabled()) continue;
            press->simulatePressBegan(v->convertPointFrom(view->convertPointTo(view->bounds().center(), nullptr), nullptr));
            clock_->advance(press->minimumPressDuration());
            press->simulatePressEnded();
            settle();
            return true;
        }
    }
    return false;
}

bool UiDriver::typeText(const std::shared_ptr<ui::View>& view, const std::string& text) {
    auto field = std::dynamic_pointer_cast<ui::TextField>(view);
    auto textView = std::dynamic_pointer_cast<ui::TextView>(view);
    if ((!field && !textView) || (field && !field->isEnabled()) || (textView && !textView->isEditable())) return false;
    if (!view->isFirstResponder()) {
        tap(view);
        if (!view->isFirstResponder() && !view->becomeFirstResponder()) return false;
    }
    settle();
    bool changed = false;
    for (const auto& character : characters(text)) {
        changed = (field ? field->insertText(character) : textView->insertText(character)) || changed;
    }
    settle();
    return changed || text.empty();
}

bool UiDriver::pressReturn() {
    auto* responder = ui::Responder::currentFirstResponder();
    auto* field = dynamic_cast<ui::TextField*>(responder);
    if (!field) return false;
    const bool allowed = field->pressReturn();
    settle();
    return allowed;
}

bool UiDriver::drag(const std::shared_ptr<ui::ScrollView>& scrollView, ui::Point translation) {
    if (!scrollView || !scrollView->isScrollEnabled()) return false;
    scrollView->simulateDrag(translation);
    settle();
    return true;
}

bool UiDriver::fling(const std::shared_ptr<ui::ScrollView>& scrollView, ui::Point velocity) {
    if (!scrollView || !scrollView->isScrollEnabled()) return false;
    scrollView->simulateFling(velocity);
    settle();
    return true;
}

bool UiDriver::tapBack() {
    for (const auto& bar : findAllOfType<ui::NavigationBar>()) {
        if (std::shared_ptr<ui::View> back = bar->backButton(); back && isOnScreen(back)) return tap(back);
    }
    return false;
}

// --- Reading.

std::shared_ptr<ui::Window> UiDriver::keyWindow() const {
    if (auto key = application().keyWindow()) return key;
    return application().mainWindow();
}

std::shared_ptr<ui::ViewController> UiDriver::visibleViewController() const {
    auto window = application().mainWindow();
    if (!window) window = keyWindow();
    auto controller = window ? window->rootViewController() : nullptr;
    while (controller) {
        if (auto presented = controller->presentedViewController()) {
            controller = presented;
        } else if (auto tabs = std::dynamic_pointer_cast<ui::TabBarController>(controller)) {
            auto selected = tabs->selectedViewController();
            if (!selected) break;
            controller = selected;
        } else if (auto navigation = std::dynamic_pointer_cast<ui::NavigationController>(controller)) {
            auto top = navigation->topViewController();
            if (!top) break;
            controller = top;
        } else {
            break;
        }
    }
    return controller;
}

std::vector<std::shared_ptr<ui::ViewController>> UiDriver::navigationStack() const {
    auto visible = visibleViewController();
    if (!visible) return {};
    if (auto navigation = std::dynamic_pointer_cast<ui::NavigationController>(visible)) {
        return navigation->viewControllers();
    }
    if (auto navigation = visible->navigationController()) return navigation->viewControllers();
    return {};
}

std::vector<std::shared_ptr<ui::PresentedAlert>> UiDriver::alerts() const { return application().presentedAlerts(); }

bool UiDriver::tapAlertButton(const std::string& title) {
    auto shown = alerts();
    for (auto it = shown.rbegin(); it != shown.rend(); ++it) {
        const auto titles = (*it)->alertButtonTitles();
        for (std::size_t i = 0; i < titles.size(); ++i) {
            if (titles[i] != title) continue;
            const bool tapped = (*it)->tapAlertButton(i);
            settle();
            return tapped;
        }
    }
    return false;
}

std::vector<std::shared_ptr<ui::ProgressHud>> UiDriver::progressHuds() const {
    return findAllOfType<ui::ProgressHud>();
}

std::vector<std::shared_ptr<ui::TextHud>> UiDriver::textHuds() const { return findAllOfType<ui::TextHud>(); }

std::vector<std::shared_ptr<ui::Toast>> UiDriver::toasts() const { return findAllOfType<ui::Toast>(); }

std::string UiDriver::dumpViewTree() const {
    std::string dump;
    for (const auto& window : application().windows()) dump += window->recursiveDescription();
    if (auto visible = visibleViewController()) dump += "visible controller: " + visible->typeName() + "\n";
    return dump;
}

} // namespace testing
