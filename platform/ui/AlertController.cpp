/*
 * Builds an alert or action sheet from its actions and carries a tap through to the chosen
 * handler. The view gets its labels and one button per action in loadView, so actions have to be
 * added before the view loads. A button's tap goes through tapAlertButton, which takes the alert
 * off the application's list, dismisses it and runs the action on completion.
 */
#include "platform/ui/AlertController.h"

#include <algorithm>

#include "platform/ui/AlertLayout.h"
#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/Screen.h"

namespace ui {

AlertController::AlertController(std::string title, std::string message, AlertControllerStyle style)
    : message_(std::move(message)), style_(style) {
    ViewController::setTitle(title);
}

std::shared_ptr<AlertController> AlertController::create(std::string title, std::string message,
                                                         AlertControllerStyle style) {
    return std::make_shared<AlertController>(std::move(title), std::move(message), style);
}

// Dropping null here lets the other methods dereference each entry unchecked, and a single cancel
// action is what loadView's one optional index can hold.
void AlertController::addAction(std::shared_ptr<AlertAction> action) {
    if (!action) return;
    if (action->style() == AlertActionStyle::Cancel &&
        std::any_of(actions_.begin(), actions_.end(),
                    [](const auto& a) { return a->style() == AlertActionStyle::Cancel; })) {
        return;
    }
    actions_.push_back(std::move(action));
}

std::vector<std::string> AlertController::alertButtonTitles() const {
    std::vector<std::string> titles;
    for (const auto& action : actions_) titles.push_back(action->title());
    return titles;
}

void AlertController::loadView() {
    const Rect screen = Screen::main().bounds();
    auto root = View::create(screen);
    root->setBackgroundColor(Color::black().withAlpha(0.4));
    auto box = View::create();
    box->setBackgroundColor(Color::fromWhite(0.97));
    box->setCornerRadius(style_ == AlertControllerStyle::Alert ? 13 : 10);
    box->setClipsToBounds(true);
    const double width = style_ == AlertControllerStyle::Alert ? 270 : screen.width() - 20;

    // The top edge of the next item. With a title 20 high and a message 16 high it goes 16, 40,
    // 60, and then 72 for the buttons.
    double y = 16;
    addAlertLabel(*box, title(), Font::boldSystemFont(17), width, y);
    addAlertLabel(*box, message_, Font::systemFont(13), width, y);
    y += 12;

    // Two alert buttons sit side by side with the cancel action on the left; otherwise they stack, cancel last.
    std::vector<std::size_t> order;
    std::optional<std::size_t> cancel;
    for (std::size_t i = 0; i < actions_.size(); ++i) {
        if (actions_[i]->style() == AlertActionStyle::Cancel) cancel = i;
        else order.push_back(i);
    }
    const bool sideBySide = style_ == AlertControllerStyle::Alert && actions_.size() == 2;
    // Actions A, B, Cancel added as Cancel, A, B give the order 1, 2, 0. An alert with just A and
    // Cancel gives 1, 0, so cancel takes the left slot.
    if (cancel) {
        if (sideBySide) order.insert(order.begin(), *cancel);
        else order.push_back(*cancel);
    }
    // The controller owns the view and so the buttons; a strong pointer in their closures would
    // make a cycle that keeps all of them alive.
    std::weak_ptr<ViewController> weak = weak_from_this();
    for (std::size_t slot = 0; slot < order.size(); ++slot) {
        const std::size_t index = order[slot];
        const auto& action = actions_[index];
        auto button = Button::create(ButtonType::System);
        button->setTitle(action->title());
        button->setEnabled(action->isEnabled());
        if (action->style() == AlertActionStyle::Destructive) button->setTitleColor(Color::red());
        if (action->style() == AlertActionStyle::Cancel) button->titleLabel()->setFont(Font::boldSystemFont(17));
        if (sideBySide) button->setFrame({slot * width / 2, y, width / 2, 44});
        else button->setFrame({0, y + 44.0 * static_cast<double>(slot), width, 44});
        // Captures the index into actions_, not the slot, because the layout order can differ from
        // the order of adding.
        button->addAction(ControlEvent::TouchUpInside, [weak, index](Control& sender) {
            // Dismissing may release the view tree, so the button is held until its own callback
            // returns.
            auto keepButton = sender.shared_from_this();
            if (auto self = std::dynamic_pointer_cast<AlertController>(weak.lock())) self->tapAlertButton(index);
        });
        box->addSubview(button);
    }
    // With y at 72, two buttons side by side give 116 and three stacked ones 204. On a 375 by 667
    // screen that alert's box starts at (52.5, 275.5) and that sheet's at (10, 453).
    const double height = y + (sideBySide ? 44.0 : 44.0 * static_cast<double>(order.size()));
    if (style_ == AlertControllerStyle::Alert) {
        box->setFrame({(screen.width() - width) / 2, (screen.height() - height) / 2, width, height});
    } else {
        box->setFrame({10, screen.height() - height - 10, width, height});
    }
    root->addSubview(box);
    setView(root);
}

void AlertController::viewWillAppear(bool animated) {
    ViewController::viewWillAppear(animated);
    // Lets a controller that was dismissed by a tap accept taps again when it is presented anew.
    dismissing_ = false;
    Application::shared().addPresentedAlert(std::dynamic_pointer_cast<AlertController>(shared_from_this()));
}

void AlertController::viewDidDisappear(bool animated) {
    ViewController::viewDidDisappear(animated);
    // Covers dismissals that did not come from a button; after a tap the alert has already been
    // removed.
    Application::shared().removePresentedAlert(this);
}

// Returns false and changes nothing for an index out of range, a disabled action, an alert not
// presented or one already going, so a second tap during the animation cannot run another handler.
bool AlertController::tapAlertButton(std::size_t index) {
    if (index >= actions_.size() || !actions_[index]->isEnabled() || dismissing_ || !presentingViewController()) {
        return false;
    }
    dismissing_ = true;
    auto action = actions_[index];
    Application::shared().removePresentedAlert(this);
    // The closure owns the action rather than the controller, so the handler can run even if the
    // controller has gone by then.
    dismissViewController(true, [action] { action->run(); });
    return true;
}

} // namespace ui
