/*
 * Builds a row of buttons over a window-wide clear layer and takes both away again. Showing starts
 * from the stored items and target; a tap goes either to the layer, which hides the menu, or to a
 * button, which reaches its item by index. The window owns the two views and the controller only
 * watches them, so the menu counts as visible just as long as its strip is alive.
 */
#include "platform/ui/MenuController.h"

#include <algorithm>

#include "platform/ui/Button.h"
#include "platform/ui/Font.h"
#include "platform/ui/Label.h"
#include "platform/ui/TapGestureRecognizer.h"
#include "platform/ui/TextMetrics.h"
#include "platform/ui/View.h"

namespace ui {

namespace {

const Font& itemFont() {
    static const Font font = Font::systemFont(14);
    return font;
}

} // namespace

MenuController& MenuController::shared() {
    static MenuController controller;
    return controller;
}

void MenuController::setMenuItems(std::vector<MenuItem> items) { items_ = std::move(items); }

void MenuController::setTargetRect(const Rect& rect, const std::shared_ptr<View>& view) {
    targetRect_ = rect;
    targetView_ = view;
}

void MenuController::setMenuVisible(bool visible, bool /*animated*/) {
    if (visible) {
        show();
    } else {
        hide();
    }
}

bool MenuController::isMenuVisible() const { return strip_.lock() != nullptr; }

std::shared_ptr<View> MenuController::menuView() const { return strip_.lock(); }

void MenuController::show() {
    // Hiding first keeps a second call from stacking another strip, and also means a call that
    // then finds no window or items leaves no menu up.
    hide();
    auto target = targetView_.lock();
    auto window = target ? target->window() : nullptr;
    if (!window || items_.empty()) return;

    auto cover = View::create(window->bounds());
    cover->setBackgroundColor(Color::clear());
    cover->setAccessibilityIdentifier("editMenuCover");
    cover->addGestureRecognizer(std::make_shared<TapGestureRecognizer>([](GestureRecognizer&) {
        MenuController::shared().hide();
    }));

    auto strip = View::create();
    strip->setBackgroundColor(Color::black().withAlpha(0.85));
    strip->setCornerRadius(6);
    strip->setClipsToBounds(true);
    strip->setAccessibilityIdentifier("editMenu");
    double x = 0;
    for (std::size_t index = 0; index < items_.size(); ++index) {
        // Each button is as wide as its title plus padding on both sides: a title 30 wide gives
        // 58. `x` adds these up and ends as the strip's width.
        const double width = TextMetrics::width(items_[index].title, itemFont()) + 2 * kItemPadding;
        auto button = Button::create(ButtonType::Custom, {x, 0, width, kHeight});
        button->setTitle(items_[index].title);
        button->setTitleColor(Color::white());
        button->setTitleColor(Color::gray(), ControlState::Highlighted);
        button->titleLabel()->setFont(itemFont());
        button->addAction(ControlEvent::TouchUpInside, [index](Control&) { MenuController::shared().perform(index); });
        strip->addSubview(button);
        x += width;
    }

    // Above the target when it fits under the status bar, else below it; never outside the window.
    const Rect pointed = target->convertRectTo(targetRect_, window.get());
    const Rect bounds = window->bounds();
    double left = pointed.x() + pointed.width() / 2 - x / 2;
    // A strip 100 wide over a target at x 10, width 40, would start at -20 and is moved to 4.
    left = std::max(4.0, std::min(left, bounds.width() - x - 4));
    double top = pointed.y() - kHeight - kArrowGap;
    // A target at y 50 gives 50 - 36 - 6 = 8, which is under 20, so with a height of 20 the strip
    // goes below it, at 76.
    if (top < 20) top = pointed.y() + pointed.height() + kArrowGap;
    top = std::max(20.0, std::min(top, bounds.height() - kHeight));
    strip->setFrame({left, top, x, kHeight});

    // The cover goes in before the strip, so the strip lies in front and its buttons get their
    // taps.
    window->addSubview(cover);
    window->addSubview(strip);
    cover_ = cover;
    strip_ = strip;
}

void MenuController::hide() {
    if (auto strip = strip_.lock()) strip->removeFromSuperview();
    if (auto cover = cover_.lock()) cover->removeFromSuperview();
    strip_.reset();
    cover_.reset();
}

void MenuController::perform(std::size_t index) {
    // The items can be replaced while the strip is up, so the index is checked against the current
    // list.
    if (index >= items_.size()) return;
    // Copied because the action may set new items, which would destroy the function while it runs.
    // Hiding comes first, so a menu shown by the action stays up.
    auto action = items_[index].action;
    hide();
    if (action) action();
}

void MenuController::resetForTesting() {
    hide();
    items_.clear();
    targetView_.reset();
    targetRect_ = {};
}

} // namespace ui
