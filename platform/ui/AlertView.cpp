/*
 * Shows an alert made of labels and buttons in the application's shared alert window and reports
 * the choice. Showing the alert lays it out from the stored texts and registers it with the
 * application, which keeps it alive while it is up. A tap, from a button or through
 * `tapAlertButton`, first runs the click callbacks and then `dismiss`, which tells the delegate
 * before and after taking the alert down. The visible flag guards the whole cycle, so a second
 * show, tap or dismissal in the wrong state does nothing.
 */
#include "platform/ui/AlertView.h"

#include "platform/ui/AlertLayout.h"
#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/Window.h"

namespace ui {

AlertView::AlertView(std::string title, std::string message, std::weak_ptr<AlertViewDelegate> delegate,
                     std::optional<std::string> cancelButtonTitle, std::vector<std::string> otherButtonTitles)
    : title_(std::move(title)), message_(std::move(message)), delegate_(std::move(delegate)) {
    // The cancel title goes in first, so its index is either 0 or stays -1, and buttons appended
    // later never shift it.
    if (cancelButtonTitle) {
        buttons_.push_back(*cancelButtonTitle);
        cancelIndex_ = 0;
    }
    for (auto& other : otherButtonTitles) buttons_.push_back(std::move(other));
    setBackgroundColor(Color::fromWhite(0.97));
    setCornerRadius(7);
    setClipsToBounds(true);
}

// Showing and tapping call `shared_from_this`, which throws for an object no shared pointer owns,
// so an alert to be shown must be made this way or otherwise be shared.
std::shared_ptr<AlertView> AlertView::create(std::string title, std::string message,
                                             std::weak_ptr<AlertViewDelegate> delegate,
                                             std::optional<std::string> cancelButtonTitle,
                                             std::vector<std::string> otherButtonTitles) {
    return std::make_shared<AlertView>(std::move(title), std::move(message), std::move(delegate),
                                       std::move(cancelButtonTitle), std::move(otherButtonTitles));
}

int AlertView::addButton(const std::string& title) {
    buttons_.push_back(title);
    // An alert already on screen is laid out again at once; a hidden one waits for `show`.
    if (visible_) build();
    return static_cast<int>(buttons_.size()) - 1;
}

std::string AlertView::buttonTitle(int index) const {
    if (index < 0 || index >= numberOfButtons()) return {};
    return buttons_[static_cast<std::size_t>(index)];
}

// With titles {Cancel, OK} and a cancel button this gives 1; with only a cancel button, or no
// buttons at all, it gives -1.
int AlertView::firstOtherButtonIndex() const {
    const int first = cancelIndex_ == 0 ? 1 : 0;
    return first < numberOfButtons() ? first : -1;
}

void AlertView::show() {
    if (visible_) return;
    visible_ = true;
    // Layout happens here, so texts set before showing are picked up. The title and message
    // setters only store their text, and a change made while the alert is up waits for the next
    // build.
    build();
    auto& application = Application::shared();
    auto window = application.alertWindow();
    window->addSubview(shared_from_this());
    window->setHidden(false);
    application.addPresentedAlert(std::static_pointer_cast<AlertView>(shared_from_this()));
}

// Can run repeatedly: `parts_` holds the labels and buttons of the previous layout, and they are
// removed before new ones are made. `y` is the running top edge for the next piece.
void AlertView::build() {
    for (const auto& part : parts_) part->removeFromSuperview();
    parts_.clear();
    double y = 20;
    auto addLabel = [&](const std::string& text, const Font& font) {
        if (auto label = addAlertLabel(*this, text, font, kWidth, y)) parts_.push_back(label);
    };
    addLabel(title_, Font::boldSystemFont(17));
    addLabel(message_, Font::systemFont(13));
    y += 16;

    // Two buttons sit side by side (the cancel button on the left); otherwise they are stacked, cancel last.
    std::vector<int> order;
    // With a cancel button at 0 and others 1 and 2, the order becomes 1, 2, 0. With only 0 and 1
    // it becomes 0, 1.
    for (int i = 0; i < numberOfButtons(); ++i) {
        if (i != cancelIndex_) order.push_back(i);
    }
    if (cancelIndex_ >= 0) {
        if (numberOfButtons() == 2) order.insert(order.begin(), cancelIndex_);
        else order.push_back(cancelIndex_);
    }
    const bool sideBySide = order.size() == 2;
    for (std::size_t slot = 0; slot < order.size(); ++slot) {
        const int index = order[slot];
        auto button = Button::create(ButtonType::System);
        button->setTitle(buttons_[static_cast<std::size_t>(index)]);
        if (index == cancelIndex_) button->titleLabel()->setFont(Font::boldSystemFont(17));
        // Two buttons are 135 wide, at x 0 and 135. Three are full width at `y`, `y` + 44 and `y`
        // + 88, adding 132 to the height.
        if (sideBySide) {
            button->setFrame({slot * kWidth / 2, y, kWidth / 2, kButtonHeight});
        } else {
            button->setFrame({0, y + slot * kButtonHeight, kWidth, kButtonHeight});
        }
        // The alert owns its buttons through `parts_`, so a strong capture in the action would
        // keep the alert alive through itself.
        std::weak_ptr<View> weak = weak_from_this();
        button->addAction(ControlEvent::TouchUpInside, [weak, index](Control& sender) {
            // A click callback may add a button, and the rebuild drops this one; the extra
            // reference keeps the sender alive until its action returns.
            auto keepButton = sender.shared_from_this();
            if (auto self = std::static_pointer_cast<AlertView>(weak.lock())) {
                self->tapAlertButton(static_cast<std::size_t>(index));
            }
        });
        addSubview(button);
        parts_.push_back(button);
    }
    const double height = y + (sideBySide ? kButtonHeight : kButtonHeight * static_cast<double>(order.size()));
    const Rect screen = Application::shared().alertWindow()->bounds();
    setFrame({(screen.width() - kWidth) / 2, (screen.height() - height) / 2, kWidth, height});
}

bool AlertView::tapAlertButton(std::size_t index) {
    if (!visible_ || index >= buttons_.size()) return false;
    auto keepAlive = shared_from_this();
    const int buttonIndex = static_cast<int>(index);
    if (auto delegate = delegate_.lock()) delegate->clickedButtonAtIndex(*this, buttonIndex);
    if (handler_) {
        // Called through a copy, because the handler may replace itself with `setClickHandler`
        // while running.
        auto handler = handler_;
        handler(*this, buttonIndex);
    }
    // Does nothing more if a callback above has already dismissed the alert.
    dismiss(buttonIndex, true);
    return true;
}

void AlertView::dismiss(int buttonIndex, bool) {
    if (!visible_) return;
    // The application and the window both let go of the alert below, yet `didDismiss` still needs
    // it.
    auto keepAlive = shared_from_this();
    // Locked once, so the same delegate hears both calls even if it is replaced or released
    // elsewhere in between.
    auto delegate = delegate_.lock();
    if (delegate) delegate->willDismiss(*this, buttonIndex);
    visible_ = false;
    auto& application = Application::shared();
    application.removePresentedAlert(this);
    auto window = application.alertWindow();
    removeFromSuperview();
    // Another alert may still be showing in the shared window, so it is hidden only when the last
    // one has gone.
    if (window->subviews().empty()) window->setHidden(true);
    if (delegate) delegate->didDismiss(*this, buttonIndex);
}

} // namespace ui
