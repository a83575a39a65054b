#include "platform/testing/ScreenDriver.h"

#include <algorithm>
#include <cstdio>
#include <set>

#include "platform/base/Clock.h"
#include "platform/base/RunLoop.h"
#include "platform/ui/Button.h"
#include "platform/ui/CollectionView.h"
#include "platform/ui/CollectionViewCell.h"
#include "platform/ui/Control.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/PresentedAlert.h"
#include "platform/ui/ProgressHud.h"
#include "platform/ui/ScrollView.h"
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

bool isDisabledControl(const ui::View& view) {
    const auto* control = dynamic_cast<const ui::Control*>(&view);
    return control && !control->isEnabled();
}

// A view of a disabled control (its title label, its image) takes no taps either.
bool isInDisabledControl(const ui::View& view) {
    for (const ui::View* v = &view; v; v = v->superviewPointer()) {
        if (isDisabledControl(*v)) return true;
    }
    return false;
}

std::string describeNumber(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", value);
    return text;
}

} // namespace

ui::Application& ScreenDriver::application() const { return ui::Application::shared(); }

void ScreenDriver::settle() {
    auto& loop = base::RunLoop::main();
    loop.runUntilIdle();
    ui::Keyboard::shared().update();
    for (const auto& window : application().windows()) window->layoutIfNeeded();
    loop.runUntilIdle();
}

// --- Finding.

std::vector<std::shared_ptr<ui::View>> ScreenDriver::collect(const std::function<bool(const ui::View&)>& match,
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

std::shared_ptr<ui::View> ScreenDriver::find(const std::string& text, Scope scope) const {
    auto all = findAll(text, scope);
    return all.empty() ? nullptr : all.front();
}

std::vector<std::shared_ptr<ui::View>> ScreenDriver::findAll(const std::string& text, Scope scope) const {
    return collect([&](const ui::View& v) { return v.displayedText() == text; }, scope);
}

std::vector<std::shared_ptr<ui::View>> ScreenDriver::findContaining(const std::string& fragment, Scope scope) const {
    return collect(
        [&](const ui::View& v) {
            const std::string shown = v.displayedText();
            return !shown.empty() && shown.find(fragment) != std::string::npos;
        },
        scope);
}

std::shared_ptr<ui::View> ScreenDriver::findById(const std::string& accessibilityIdentifier, Scope scope) const {
    auto all = collect([&](const ui::View& v) { return v.accessibilityIdentifier() == accessibilityIdentifier; }, scope);
    return all.empty() ? nullptr : all.front();
}

std::vector<std::shared_ptr<ui::View>> ScreenDriver::findAllByType(const std::string& typeName, Scope scope) const {
    return collect([&](const ui::View& v) { return v.typeName() == typeName; }, scope);
}

bool ScreenDriver::isOnScreen(const std::shared_ptr<ui::View>& view) const {
    if (!view) return false;
    auto all = collect([&](const ui::View& v) { return &v == view.get(); }, {});
    return !all.empty();
}

std::string ScreenDriver::visibleText(const ui::View& view) {
    if (const auto* field = dynamic_cast<const ui::TextField*>(&view); field && field->text().empty()) {
        return field->placeholder();
    }
    return view.displayedText();
}

std::shared_ptr<ui::View> ScreenDriver::findFrontmost(const std::string& textOrIdentifier) const {
    if (textOrIdentifier.empty()) return nullptr;
    auto matches = [&](const ui::View& v) {
        return (visibleText(v) == textOrIdentifier || v.accessibilityIdentifier() == textOrIdentifier) &&
               !isInDisabledControl(v);
    };
    // Within a window, later views in depth-first order are drawn over earlier ones; the front window comes first.
    std::shared_ptr<ui::View> best;
    std::shared_ptr<ui::View> bestWindow;
    for (const auto& view : collect(matches, {})) {
        auto window = view->window();
        if (bestWindow && window != bestWindow) break;
        bestWindow = window;
        best = view;
    }
    return best;
}

bool ScreenDriver::isShowing(const std::string& textOrIdentifier) const {
    if (textOrIdentifier.empty()) return false;
    return !collect(
                [&](const ui::View& v) {
                    return visibleText(v) == textOrIdentifier || v.accessibilityIdentifier() == textOrIdentifier;
                },
                {})
                .empty();
}

std::vector<std::string> ScreenDriver::visibleTexts() const {
    std::vector<std::string> texts;
    std::set<std::string> seen;
    for (const auto& view : collect([](const ui::View& v) { return !visibleText(v).empty(); }, {})) {
        std::string text = visibleText(*view);
        if (seen.insert(text).second) texts.push_back(std::move(text));
    }
    return texts;
}

std::string ScreenDriver::visibleTree() const {
    std::string out;
    std::function<void(const std::shared_ptr<ui::View>&, const ui::Rect&, int)> visit =
        [&](const std::shared_ptr<ui::View>& view, const ui::Rect& clip, int depth) {
            if (view->isHidden() || view->alpha() < 0.01) return;
            const ui::Rect inWindow = view->convertRectTo(view->bounds(), nullptr);
            const ui::Rect visible = inWindow.intersection(clip);
            if (visible.isEmpty()) return;
            out.append(static_cast<std::size_t>(depth) * 2, ' ');
            out += view->typeName();
            if (const std::string text = visibleText(*view); !text.empty()) out += " \"" + text + "\"";
            if (!view->accessibilityIdentifier().empty()) out += " #" + view->accessibilityIdentifier();
            if (isDisabledControl(*view)) out += " (disabled)";
            out += " (" + describeNumber(inWindow.origin.x) + "," + describeNumber(inWindow.origin.y) + " " +
                   describeNumber(inWindow.size.width) + "x" + describeNumber(inWindow.size.height) + ")\n";
            const ui::Rect childClip = view->clipsToBounds() ? visible : clip;
            for (const auto& child : view->subviews()) visit(child, childClip, depth + 1);
        };
    for (const auto& window : application().windows()) {
        window->layoutIfNeeded();
        visit(window, window->bounds(), 0);
    }
    if (auto visible = visibleViewController()) out += "visible controller: " + visible->typeName() + "\n";
    return out;
}

// --- Acting.

bool ScreenDriver::tap(const std::shared_ptr<ui::View>& view, int taps) {
    if (!isOnScreen(view)) return false;
    auto window = std::dynamic_pointer_cast<ui::Window>(view->window());
    if (!window) return false;
    auto hit = touch(window, view->convertPointTo(view->bounds().center(), nullptr), taps);
    return hit && (hit == view || hit->isDescendantOf(view.get()) || view->isDescendantOf(hit.get()));
}

std::shared_ptr<ui::View> ScreenDriver::touch(const std::shared_ptr<ui::Window>& window, ui::Point point, int taps) {
    auto result = window->sendTouch({point}, std::max(1, taps));
    lastTouched_ = result.view;
    // A tap inside a cell that no control or recogniser took selects the row or item.
    if (result.view && !result.recognized && !ancestorOfType<ui::Control>(result.view)) {
        // The innermost cell takes the tap: a grid inside a table row selects its item, not the row.
        auto cell = ancestorOfType<ui::TableViewCell>(result.view);
        auto gridCell = ancestorOfType<ui::CollectionViewCell>(result.view);
        if (cell && gridCell && gridCell->isDescendantOf(cell.get())) cell = nullptr;
        if (cell) {
            if (auto table = ancestorOfType<ui::TableView>(cell->superview())) {
                if (auto indexPath = table->indexPathForCell(*cell)) table->userTapRow(*indexPath);
            }
        } else if (gridCell) {
            if (auto grid = ancestorOfType<ui::CollectionView>(gridCell->superview())) {
                if (auto indexPath = grid->indexPathForCell(*gridCell)) grid->userTapItem(*indexPath);
            }
        }
    }
    settle();
    return result.view;
}

namespace {

// A finger that stays where it went down, now.
ui::Touch restingFinger(ui::Point point, ui::TouchPhase phase, const std::shared_ptr<ui::View>& view) {
    ui::Touch touch;
    touch.windowLocation = point;
    touch.previousWindowLocation = point;
    touch.phase = phase;
    touch.timestamp = base::Clock::current().now();
    touch.view = view;
    return touch;
}

ui::Event eventAt(const ui::Touch& touch) {
    ui::Event event;
    event.timestamp = touch.timestamp;
    return event;
}

} // namespace

bool ScreenDriver::pressAndHold(const std::shared_ptr<ui::View>& view) {
    if (isHolding() || !isOnScreen(view)) return false;
    auto window = std::dynamic_pointer_cast<ui::Window>(view->window());
    if (!window) return false;
    const ui::Point point = view->convertPointTo(view->bounds().center(), nullptr);
    auto hit = window->hitTest(point);
    if (!hit || !(hit == view || hit->isDescendantOf(view.get()) || view->isDescendantOf(hit.get()))) return false;
    held_ = hit;
    heldAt_ = point;
    lastTouched_ = hit;
    const ui::Touch touch = restingFinger(point, ui::TouchPhase::Began, hit);
    hit->touchesBegan({touch}, eventAt(touch));
    settle();
    return true;
}

bool ScreenDriver::liftFinger() {
    auto hit = held_.lock();
    held_.reset();
    if (!hit) return false;
    const ui::Touch touch = restingFinger(heldAt_, ui::TouchPhase::Ended, hit);
    hit->touchesEnded({touch}, eventAt(touch));
    settle();
    return true;
}

bool ScreenDriver::tap(const std::string& text) { return tap(find(text)); }

bool ScreenDriver::tapById(const std::string& accessibilityIdentifier) { return tap(findById(accessibilityIdentifier)); }

bool ScreenDriver::tapAt(ui::Point point) {
    auto windows = application().windows();
    for (auto it = windows.rbegin(); it != windows.rend(); ++it) {
        if ((*it)->hitTest(point)) return touch(*it, point, 1) != nullptr;
    }
    lastTouched_.reset();
    return false;
}

bool ScreenDriver::swipe(const std::shared_ptr<ui::View>& view, ui::Point translation) {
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

bool ScreenDriver::swipeAt(ui::Point point, ui::Point translation) {
    auto windows = application().windows();
    for (auto it = windows.rbegin(); it != windows.rend(); ++it) {
        auto hit = (*it)->hitTest(point);
        if (!hit) continue;
        constexpr int kSteps = 5;
        std::vector<ui::Point> path;
        for (int i = 0; i <= kSteps; ++i) {
            const double f = static_cast<double>(i) / kSteps;
            path.push_back({point.x + translation.x * f, point.y + translation.y * f});
        }
        const auto result = (*it)->sendTouch(path);
        if (!result.recognized) {
            for (auto view = result.view; view; view = view->superview()) {
                auto scrollView = std::dynamic_pointer_cast<ui::ScrollView>(view);
                if (scrollView && scrollView->isScrollEnabled()) {
                    scrollView->simulateDrag(translation);
                    break;
                }
            }
        }
        settle();
        return true;
    }
    return false;
}

bool ScreenDriver::typeText(const std::shared_ptr<ui::View>& view, const std::string& text) {
    auto field = std::dynamic_pointer_cast<ui::TextField>(view);
    auto textView = std::dynamic_pointer_cast<ui::TextView>(view);
    if ((!field && !textView) || (field && !field->isEnabled()) || (textView && !textView->isEditable())) return false;
    if (!view->isFirstResponder()) {
        tap(view);
        if (!view->isFirstResponder() && !view->becomeFirstResponder()) return false;
    }
    settle();
    return typeIntoFocused(text) || text.empty();
}

std::shared_ptr<ui::View> ScreenDriver::focusedTextInput() const {
    auto* responder = ui::Responder::currentFirstResponder();
    auto* view = dynamic_cast<ui::View*>(responder);
    if (!view || (!dynamic_cast<ui::TextField*>(view) && !dynamic_cast<ui::TextView*>(view))) return nullptr;
    return view->shared_from_this();
}

bool ScreenDriver::typeIntoFocused(const std::string& text) {
    auto focused = focusedTextInput();
    if (!focused) return false;
    auto field = std::dynamic_pointer_cast<ui::TextField>(focused);
    auto textView = std::dynamic_pointer_cast<ui::TextView>(focused);
    bool changed = false;
    for (const auto& character : characters(text)) {
        changed = (field ? field->insertText(character) : textView->insertText(character)) || changed;
    }
    settle();
    return changed;
}

bool ScreenDriver::deleteBackward() {
    auto focused = focusedTextInput();
    if (!focused) return false;
    bool deleted = false;
    if (auto field = std::dynamic_pointer_cast<ui::TextField>(focused)) deleted = field->deleteBackward();
    else if (auto textView = std::dynamic_pointer_cast<ui::TextView>(focused)) deleted = textView->deleteBackward();
    settle();
    return deleted;
}

bool ScreenDriver::pressReturn() {
    auto* responder = ui::Responder::currentFirstResponder();
    if (auto* textView = dynamic_cast<ui::TextView*>(responder)) {
        // A text view's return key types a line break, which its delegate may take as "send" instead.
        if (textView->enablesReturnKeyAutomatically() && textView->text().empty()) return false;
        textView->insertText("\n");
        settle();
        return true;
    }
    auto* field = dynamic_cast<ui::TextField*>(responder);
    if (!field) return false;
    const bool allowed = field->pressReturn();
    settle();
    return allowed;
}

bool ScreenDriver::drag(const std::shared_ptr<ui::ScrollView>& scrollView, ui::Point translation) {
    if (!scrollView || !scrollView->isScrollEnabled()) return false;
    scrollView->simulateDrag(translation);
    settle();
    return true;
}

bool ScreenDriver::fling(const std::shared_ptr<ui::ScrollView>& scrollView, ui::Point velocity) {
    if (!scrollView || !scrollView->isScrollEnabled()) return false;
    scrollView->simulateFling(velocity);
    settle();
    return true;
}

bool ScreenDriver::tapBack() {
    for (const auto& bar : findAllOfType<ui::NavigationBar>()) {
        if (std::shared_ptr<ui::View> back = bar->backButton(); back && isOnScreen(back)) return tap(back);
    }
    return false;
}

// --- Reading.

std::shared_ptr<ui::Window> ScreenDriver::keyWindow() const {
    if (auto key = application().keyWindow()) return key;
    return application().mainWindow();
}

std::shared_ptr<ui::ViewController> ScreenDriver::visibleViewController() const {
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

std::vector<std::shared_ptr<ui::ViewController>> ScreenDriver::navigationStack() const {
    auto visible = visibleViewController();
    if (!visible) return {};
    if (auto navigation = std::dynamic_pointer_cast<ui::NavigationController>(visible)) {
        return navigation->viewControllers();
    }
    if (auto navigation = visible->navigationController()) return navigation->viewControllers();
    return {};
}

std::shared_ptr<ui::TabBarController> ScreenDriver::rootTabBarController() const {
    auto window = application().mainWindow();
    if (!window) window = keyWindow();
    return window ? std::dynamic_pointer_cast<ui::TabBarController>(window->rootViewController()) : nullptr;
}

std::shared_ptr<ui::ScrollView> ScreenDriver::frontmostScrollView() const {
    std::shared_ptr<ui::ScrollView> best;
    std::shared_ptr<ui::View> bestWindow;
    for (const auto& scrollView : findAllOfType<ui::ScrollView>()) {
        auto window = scrollView->window();
        if (bestWindow && window != bestWindow) break;
        bestWindow = window;
        best = scrollView;
    }
    return best;
}

std::vector<std::shared_ptr<ui::PresentedAlert>> ScreenDriver::alerts() const { return application().presentedAlerts(); }

bool ScreenDriver::tapAlertButton(const std::string& title) {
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

std::vector<std::shared_ptr<ui::ProgressHud>> ScreenDriver::progressHuds() const {
    return findAllOfType<ui::ProgressHud>();
}

std::vector<std::shared_ptr<ui::TextHud>> ScreenDriver::textHuds() const { return findAllOfType<ui::TextHud>(); }

std::vector<std::shared_ptr<ui::Toast>> ScreenDriver::toasts() const { return findAllOfType<ui::Toast>(); }

std::string ScreenDriver::dumpViewTree() const {
    std::string dump;
    for (const auto& window : application().windows()) dump += window->recursiveDescription();
    if (auto visible = visibleViewController()) dump += "visible controller: " + visible->typeName() + "\n";
    return dump;
}

} // namespace testing
