#include "platform/testing/ScreenDriver.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <set>

#include "platform/base/Clock.h"
#include "platform/base/RunLoop.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/Button.h"
#include "platform/ui/CollectionView.h"
#include "platform/ui/CollectionViewCell.h"
#include "platform/ui/Control.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/PresentedAlert.h"
#include "platform/ui/ProgressHud.h"
#include "platform/ui/Screen.h"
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

namespace {

// The front-most of `views` (in the order collect gives them): within a window, later views in depth-first order
// are drawn over earlier ones; the front window comes first.
std::shared_ptr<ui::View> frontmostOf(const std::vector<std::shared_ptr<ui::View>>& views) {
    std::shared_ptr<ui::View> best;
    std::shared_ptr<ui::View> bestWindow;
    for (const auto& view : views) {
        auto window = view->window();
        if (bestWindow && window != bestWindow) break;
        bestWindow = window;
        best = view;
    }
    return best;
}

// Views that show `textOrIdentifier` or carry it as their identifier and are not part of a disabled control.
std::function<bool(const ui::View&)> tappableShowing(const std::string& textOrIdentifier) {
    return [&textOrIdentifier](const ui::View& v) {
        return (ScreenDriver::visibleText(v) == textOrIdentifier || v.accessibilityIdentifier() == textOrIdentifier) &&
               !isInDisabledControl(v);
    };
}

} // namespace

std::shared_ptr<ui::View> ScreenDriver::findFrontmost(const std::string& textOrIdentifier) const {
    if (textOrIdentifier.empty()) return nullptr;
    return frontmostOf(collect(tappableShowing(textOrIdentifier), {}));
}

std::shared_ptr<ui::View> ScreenDriver::findReachable(const std::string& textOrIdentifier) const {
    if (textOrIdentifier.empty()) return nullptr;
    auto matches = collect(tappableShowing(textOrIdentifier), {});
    std::erase_if(matches, [&](const auto& view) { return !isReachable(view); });
    return frontmostOf(matches);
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

namespace {

// A frame of the display: the pointer's steps come this far apart.
constexpr double kFrame = 1.0 / 60.0;
// How long a tap holds the button down.
constexpr double kTapHold = 0.05;
// A finger that rests this long before it lifts has no speed left.
constexpr double kRestBeforeLift = 0.2;
// Steps of a swipe or a drag.
constexpr int kStrokeSteps = 6;
// The bottom of a screen's top bar: the status bar and a navigation bar's height.
constexpr double kTopBarBottom = 64;

// Whether a press that lands on `hit` reaches `view`: the view itself, something inside it, or the control (or
// other touch-taking view) it is drawn as part of.
bool reaches(const std::shared_ptr<ui::View>& hit, const std::shared_ptr<ui::View>& view) {
    return hit && view && (hit == view || hit->isDescendantOf(view.get()) || view->isDescendantOf(hit.get()));
}

// A button drawn as nothing, laid over a panel to make all of it one click target: a person aims at what shows
// through it, and the click goes to the button, as the panel means it to.
bool isSeeThroughButton(const ui::View& view) {
    const auto* button = dynamic_cast<const ui::Button*>(&view);
    return button && view.backgroundColor().isClear() && view.displayedText().empty() && !button->currentImage() &&
           !button->currentBackgroundImage();
}

// Whether a press at the centre of `view` that lands on `hit` is a press on what the person sees there.
bool aimedAt(const std::shared_ptr<ui::View>& hit, const std::shared_ptr<ui::View>& view) {
    return reaches(hit, view) || (hit && view && isSeeThroughButton(*hit));
}

ui::Point plus(ui::Point a, ui::Point b) { return {a.x + b.x, a.y + b.y}; }
ui::Point scaled(ui::Point a, double f) { return {a.x * f, a.y * f}; }

} // namespace

ui::Point ScreenDriver::screenCentre(const ui::View& view) {
    const ui::Point inWindow = view.convertPointTo(view.bounds().center(), nullptr);
    const auto window = view.window();
    return window ? plus(inWindow, window->frame().origin) : inWindow;
}

std::shared_ptr<ui::View> ScreenDriver::viewAt(ui::Point screenPoint) const {
    for (const auto& window : application().windows()) window->layoutIfNeeded();
    return pointer_.viewAt(screenPoint);
}

bool ScreenDriver::isReachable(const std::shared_ptr<ui::View>& view) const {
    return isOnScreen(view) && aimedAt(viewAt(screenCentre(*view)), view);
}

ui::TouchResult ScreenDriver::stroke(ui::Point start, const std::vector<ui::Point>& path, double rest) {
    double time = base::Clock::current().now();
    pointer_.forgetLastTap();
    pointer_.press(start, time);
    for (const auto& point : path) pointer_.move(point, time += kFrame);
    const ui::Point end = path.empty() ? start : path.back();
    auto result = pointer_.release(end, time + rest);
    settle();
    return result;
}

bool ScreenDriver::tap(const std::shared_ptr<ui::View>& view, int taps) {
    lastTouched_.reset();
    if (!isOnScreen(view)) return false;
    const ui::Point point = screenCentre(*view);
    auto hit = viewAt(point);
    lastTouched_ = hit;
    if (!aimedAt(hit, view)) return false;
    double time = base::Clock::current().now();
    pointer_.forgetLastTap();
    for (int i = 0; i < std::max(1, taps); ++i) {
        pointer_.press(point, time);
        pointer_.release(point, time += kTapHold);
        time += kTapHold;
    }
    settle();
    return true;
}

std::optional<ui::Point> ScreenDriver::selectingPoint(const std::shared_ptr<ui::View>& cell) const {
    if (!cell || !isOnScreen(cell)) return std::nullopt;
    const ui::Rect visible = visiblePart(*cell);
    if (visible.isEmpty()) return std::nullopt;
    const auto window = cell->window();
    const ui::Point origin = window ? window->frame().origin : ui::Point{};
    auto onAControl = [&cell](std::shared_ptr<ui::View> hit) {
        for (; hit && hit != cell; hit = hit->superview()) {
            if (std::dynamic_pointer_cast<ui::Control>(hit)) return true;
        }
        return false;
    };
    // The middle first, then the rest of a grid over the visible part, as a person aims beside a row's buttons.
    for (double fy : {0.5, 0.3, 0.7, 0.1, 0.9}) {
        for (double fx : {0.5, 0.3, 0.7, 0.1, 0.9, 0.02}) {
            const ui::Point point{origin.x + visible.x() + visible.width() * fx,
                                  origin.y + visible.y() + visible.height() * fy};
            auto hit = viewAt(point);
            if (hit && (hit == cell || hit->isDescendantOf(cell.get())) && !onAControl(hit)) return point;
        }
    }
    return std::nullopt;
}

bool ScreenDriver::tapInList(const std::shared_ptr<ui::ScrollView>& list, const std::function<ui::Rect()>& rect,
                             const std::function<std::shared_ptr<ui::View>()>& cell) {
    lastTouched_.reset();
    if (!list || !isOnScreen(list)) return false;
    constexpr int kMaxDrags = 40;
    for (int drag = 0;; ++drag) {
        for (const auto& window : application().windows()) window->layoutIfNeeded();
        if (auto point = selectingPoint(cell())) {
            lastTouched_ = viewAt(*point);
            stroke(*point, {}, kTapHold);
            return true;
        }
        const ui::Rect target = rect();
        const ui::Rect visible = visiblePart(*list);
        if (drag == kMaxDrags || target.isEmpty() || visible.isEmpty() || !list->isScrollEnabled()) return false;
        // Bring the row's middle to the middle of what shows, a screenful at most per drag, never past the ends
        // (so no list loads more on the way).
        const ui::Point middle = list->convertPointFrom(visible.center(), nullptr);
        const ui::Point from = list->contentOffset();
        auto step = [](double want, double room) { return std::clamp(want, -0.8 * room, 0.8 * room); };
        const ui::Point wanted{from.x + step(target.center().x - middle.x, visible.width()),
                               from.y + step(target.center().y - middle.y, visible.height())};
        const ui::Point to = list->clampedOffset(wanted);
        const ui::Point finger{from.x - to.x, from.y - to.y};
        if (std::abs(finger.x) < 1 && std::abs(finger.y) < 1) return false;
        if (!this->drag(list, finger)) return false;
        list->finishScrolling();
        settle();
    }
}

bool ScreenDriver::tapRow(const std::shared_ptr<ui::TableView>& table, const ui::IndexPath& indexPath) {
    if (!table) return false;
    return tapInList(
        table, [&] { return table->rectForRow(indexPath); },
        [&]() -> std::shared_ptr<ui::View> { return table->cellForRow(indexPath); });
}

bool ScreenDriver::tapItem(const std::shared_ptr<ui::CollectionView>& grid, const ui::IndexPath& indexPath) {
    if (!grid) return false;
    return tapInList(
        grid,
        [&] {
            const auto attributes = grid->layoutAttributesForItem(indexPath);
            return attributes ? attributes->frame : ui::Rect{};
        },
        [&]() -> std::shared_ptr<ui::View> { return grid->cellForItem(indexPath); });
}

bool ScreenDriver::pressAndHold(const std::shared_ptr<ui::View>& view) {
    if (isHolding() || pointer_.isPressed() || !isOnScreen(view)) return false;
    const ui::Point point = screenCentre(*view);
    auto hit = viewAt(point);
    lastTouched_ = hit;
    if (!aimedAt(hit, view)) return false;
    held_ = hit;
    heldAt_ = point;
    pointer_.forgetLastTap();
    pointer_.press(point, base::Clock::current().now());
    settle();
    return true;
}

bool ScreenDriver::liftFinger() {
    const bool holding = held_.lock() != nullptr;
    held_.reset();
    if (!holding || !pointer_.isPressed()) return false;
    pointer_.release(heldAt_, base::Clock::current().now());
    settle();
    return true;
}

bool ScreenDriver::tap(const std::string& text) { return tap(find(text)); }

bool ScreenDriver::tapById(const std::string& accessibilityIdentifier) { return tap(findById(accessibilityIdentifier)); }

bool ScreenDriver::tapAt(ui::Point point) {
    auto hit = viewAt(point);
    lastTouched_ = hit;
    if (!hit) return false;
    stroke(point, {}, kTapHold);
    return true;
}

bool ScreenDriver::swipe(const std::shared_ptr<ui::View>& view, ui::Point translation) {
    if (!isReachable(view)) return false;
    return swipeAt(screenCentre(*view), translation);
}

bool ScreenDriver::swipeAt(ui::Point point, ui::Point translation) {
    if (!viewAt(point)) return false;
    std::vector<ui::Point> path;
    for (int i = 1; i <= kStrokeSteps; ++i) path.push_back(plus(point, scaled(translation, double(i) / kStrokeSteps)));
    stroke(point, path, kRestBeforeLift);
    return true;
}

ui::Rect ScreenDriver::visiblePart(const ui::View& view) const {
    ui::Rect visible = view.convertRectTo(view.bounds(), nullptr);
    for (auto outer = view.superview(); outer; outer = outer->superview()) {
        if (outer->clipsToBounds() || outer->isWindow()) {
            visible = visible.intersection(outer->convertRectTo(outer->bounds(), nullptr));
        }
    }
    return visible;
}

std::optional<ui::Point> ScreenDriver::dragStart(const std::shared_ptr<ui::ScrollView>& scrollView,
                                                 ui::Point direction) const {
    if (!scrollView || !scrollView->isScrollEnabled() || !isOnScreen(scrollView)) return std::nullopt;
    const ui::Rect visible = visiblePart(*scrollView);
    if (visible.isEmpty()) return std::nullopt;
    const auto window = scrollView->window();
    const ui::Point origin = window ? window->frame().origin : ui::Point{};
    // The middle first, then the rest of a grid over the visible part: the first point whose drag moves this
    // scroll view (not a control's, a nested scroll view's or one covering it).
    for (double fy : {0.5, 0.25, 0.75, 0.1, 0.9}) {
        for (double fx : {0.5, 0.25, 0.75, 0.1, 0.9}) {
            const ui::Point point{origin.x + visible.x() + visible.width() * fx,
                                  origin.y + visible.y() + visible.height() * fy};
            auto hit = viewAt(point);
            if (hit && ui::TouchSession::scrollViewDraggedFrom(hit, direction) == scrollView) return point;
        }
    }
    return std::nullopt;
}

bool ScreenDriver::drag(const std::shared_ptr<ui::ScrollView>& scrollView, ui::Point translation) {
    const double length = std::hypot(translation.x, translation.y);
    if (!(length > 0)) return scrollView && scrollView->isScrollEnabled();
    const auto start = dragStart(scrollView, translation);
    if (!start) return false;
    // The finger first travels the distance after which a touch becomes a drag; from there the content follows.
    const ui::Point slop = scaled(translation, (ui::ScrollView::kDragStartDistance + 0.5) / length);
    std::vector<ui::Point> path{plus(*start, slop)};
    for (int i = 1; i <= kStrokeSteps; ++i) {
        path.push_back(plus(path.front(), scaled(translation, double(i) / kStrokeSteps)));
    }
    return stroke(*start, path, kRestBeforeLift).dragged == scrollView;
}

bool ScreenDriver::fling(const std::shared_ptr<ui::ScrollView>& scrollView, ui::Point velocity) {
    const double speed = std::hypot(velocity.x, velocity.y);
    if (!(speed > 0)) return false;
    const auto start = dragStart(scrollView, velocity);
    if (!start) return false;
    double time = base::Clock::current().now();
    pointer_.forgetLastTap();
    pointer_.press(*start, time);
    // Past the drag distance at once, a moment later a few frames at the given speed, and lifted while moving.
    ui::Point point = plus(*start, scaled(velocity, (ui::ScrollView::kDragStartDistance + 0.5) / speed));
    pointer_.move(point, time);
    time += kRestBeforeLift;
    for (int i = 0; i < 4; ++i) pointer_.move(point = plus(point, scaled(velocity, kFrame)), time += kFrame);
    const auto result = pointer_.release(point, time);
    settle();
    return result.dragged == scrollView;
}

bool ScreenDriver::tapBack() {
    // The front-most navigation bar that offers a way back.
    auto bars = findAllOfType<ui::NavigationBar>();
    for (auto it = bars.rbegin(); it != bars.rend(); ++it) {
        const auto& bar = *it;
        if (std::shared_ptr<ui::View> back = bar->backButton(); back && isOnScreen(back)) return tap(back);
        auto item = bar->topItem();
        if (!item) continue;
        for (const auto& barItem : item->leftBarButtonItems()) {
            if (auto view = barItem->customView(); view && isOnScreen(view)) return tap(view);
        }
    }
    // A screen that draws its own top bar puts its back arrow where the navigation bar's would be: the left-most
    // enabled control a click reaches in the top-left corner.
    const ui::Rect corner{0, 0, ui::Screen::main().bounds().width() / 4, kTopBarBottom};
    std::shared_ptr<ui::View> back;
    for (const auto& view : collect(
             [&](const ui::View& v) {
                 return dynamic_cast<const ui::Control*>(&v) && !isDisabledControl(v) && corner.contains(screenCentre(v));
             },
             {})) {
        if (isReachable(view) && (!back || screenCentre(*view).x < screenCentre(*back).x)) back = view;
    }
    if (back) return tap(back);
    lastTouched_.reset();
    return false;
}

bool ScreenDriver::typeText(const std::shared_ptr<ui::View>& view, const std::string& text) {
    auto field = std::dynamic_pointer_cast<ui::TextField>(view);
    auto textView = std::dynamic_pointer_cast<ui::TextView>(view);
    if ((!field && !textView) || (field && !field->isEnabled()) || (textView && !textView->isEditable())) return false;
    if (!view->isFirstResponder() && (!tap(view) || !view->isFirstResponder())) return false;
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
    // The button as the alert draws it, in the topmost alert that has one with that title.
    auto shown = alerts();
    for (auto it = shown.rbegin(); it != shown.rend(); ++it) {
        std::shared_ptr<ui::View> drawn;
        if (auto view = std::dynamic_pointer_cast<ui::View>(*it)) drawn = view;
        else if (auto controller = std::dynamic_pointer_cast<ui::ViewController>(*it)) drawn = controller->viewIfLoaded();
        if (!drawn) continue;
        auto buttons = collect(
            [&](const ui::View& v) {
                return dynamic_cast<const ui::Button*>(&v) && v.isDescendantOf(drawn.get()) && v.displayedText() == title;
            },
            {});
        if (buttons.empty()) continue;
        if (isDisabledControl(*buttons.front())) return false;
        return tap(buttons.front());
    }
    return false;
}

std::vector<std::shared_ptr<ui::ProgressHud>> ScreenDriver::progressHuds() const {
    return findAllOfType<ui::ProgressHud>();
}

std::vector<std::shared_ptr<ui::TextHud>> ScreenDriver::textHuds() const { return findAllOfType<ui::TextHud>(); }

std::vector<std::shared_ptr<ui::Toast>> ScreenDriver::toasts() const { return findAllOfType<ui::Toast>(); }

std::vector<std::string> ScreenDriver::transientTexts() const {
    std::vector<std::string> texts;
    // A view that shows its text itself (a HUD whose text is its label's) counts once.
    std::function<void(const ui::View&)> gather = [&](const ui::View& view) {
        if (std::string shown = visibleText(view); !shown.empty()) {
            texts.push_back(std::move(shown));
            return;
        }
        for (const auto& subview : view.subviews()) gather(*subview);
    };
    const auto messages = collect(
        [](const ui::View& v) {
            return dynamic_cast<const ui::Toast*>(&v) || dynamic_cast<const ui::TextHud*>(&v) ||
                   dynamic_cast<const ui::ProgressHud*>(&v);
        },
        {});
    for (const auto& message : messages) gather(*message);
    return texts;
}

bool ScreenDriver::showsTransientText(const std::string& text) const {
    const auto texts = transientTexts();
    return std::find(texts.begin(), texts.end(), text) != texts.end();
}

std::vector<LayoutFault> ScreenDriver::layoutFaults() const {
    std::vector<LayoutFault> faults;
    for (const auto& window : application().windows()) {
        if (window->isHidden()) continue;
        window->layoutIfNeeded();
        for (auto& fault : LayoutCheck::faultsIn(window)) faults.push_back(std::move(fault));
    }
    return faults;
}

std::string ScreenDriver::dumpViewTree() const {
    std::string dump;
    for (const auto& window : application().windows()) dump += window->recursiveDescription();
    if (auto visible = visibleViewController()) dump += "visible controller: " + visible->typeName() + "\n";
    return dump;
}

} // namespace testing
