/*
 * Builds a modal-looking alert from plain views, places it over a host view and runs one block
 * when a button is tapped. create assembles the whole view tree and stores the blocks, but leaves
 * all geometry to layoutSubviews, which sizes the box around the measured message. show adds the
 * lookup of the key window and passes it to showInView. A tap reaches tapped through the button's
 * action, which takes the alert off the screen before calling the block.
 */
#include "platform/ui/CustomAlertView.h"

#include <algorithm>

#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/Font.h"
#include "platform/ui/Label.h"
#include "platform/ui/TextMetrics.h"
#include "platform/ui/Window.h"

namespace ui {

namespace {
constexpr double kCustomAlertButtonHeight = 44;
constexpr double kCustomAlertPadding = 18;
} // namespace

// Leaves the box, labels and buttons null; create fills them in, and layoutSubviews relies on
// that.
CustomAlertView::CustomAlertView(const Rect& frame) : View(frame) {}

std::shared_ptr<CustomAlertView> CustomAlertView::create(const std::string& title, const std::string& message,
                                                         std::optional<std::string> leftButtonTitle,
                                                         const std::string& rightButtonTitle, Block leftBlock,
                                                         Block rightBlock) {
    // Shared ownership is required from the start, since showInView and tapped both call
    // shared_from_this.
    auto alert = std::make_shared<CustomAlertView>();
    alert->setBackgroundColor(Color::fromRGB255(0, 0, 0, 0.4));
    alert->setAccessibilityIdentifier("customAlert");
    alert->leftBlock_ = std::move(leftBlock);
    alert->rightBlock_ = std::move(rightBlock);
    alert->box_ = View::create();
    alert->box_->setBackgroundColor(Color::white());
    alert->box_->setCornerRadius(8);
    alert->box_->setClipsToBounds(true);
    alert->addSubview(alert->box_);
    alert->titleLabel_ = Label::create();
    alert->titleLabel_->setText(title);
    alert->titleLabel_->setFont(Font::boldSystemFont(17));
    alert->titleLabel_->setTextAlignment(TextAlignment::Center);
    alert->box_->addSubview(alert->titleLabel_);
    alert->messageLabel_ = Label::create();
    alert->messageLabel_->setText(message);
    alert->messageLabel_->setFont(Font::systemFont(14));
    alert->messageLabel_->setTextColor(Color::fromRGB255(102, 102, 102));
    alert->messageLabel_->setTextAlignment(TextAlignment::Center);
    alert->messageLabel_->setNumberOfLines(0);
    alert->box_->addSubview(alert->messageLabel_);
    alert->lines_ = View::create();
    alert->lines_->setBackgroundColor(Color::fromRGB255(220, 220, 220));
    alert->box_->addSubview(alert->lines_);
    // The alert owns its buttons and they own their actions, so a strong pointer in the action
    // would form a cycle and keep the alert alive for good.
    std::weak_ptr<View> weak = alert;
    // The helper may capture by reference because it is used only inside create. The action within
    // it outlives this call and so captures its values by copy.
    auto makeButton = [&](const std::string& text, bool left) {
        auto button = Button::create(ButtonType::Custom);
        button->setTitle(text);
        button->setTitleColor(left ? Color::fromRGB255(102, 102, 102) : Color::fromRGB255(252, 98, 98));
        button->titleLabel()->setFont(Font::systemFont(16));
        button->addAction(ControlEvent::TouchUpInside, [weak, left](Control&) {
            if (auto self = std::static_pointer_cast<CustomAlertView>(weak.lock())) self->tapped(left);
        });
        alert->box_->addSubview(button);
        return button;
    };
    // Only a missing title leaves the button out; an empty string still makes one. layoutSubviews
    // later tells the two layouts apart by whether leftButton_ is null.
    if (leftButtonTitle) alert->leftButton_ = makeButton(*leftButtonTitle, true);
    alert->rightButton_ = makeButton(rightButtonTitle, false);
    return alert;
}

std::shared_ptr<CustomAlertView> CustomAlertView::show(const std::string& title, const std::string& message,
                                                       std::optional<std::string> leftButtonTitle,
                                                       const std::string& rightButtonTitle, Block leftBlock,
                                                       Block rightBlock) {
    auto window = Application::shared().keyWindow();
    // Checked before anything is built, so without a key window both blocks are dropped uncalled.
    if (!window) return nullptr;
    auto alert = create(title, message, std::move(leftButtonTitle), rightButtonTitle, std::move(leftBlock),
                        std::move(rightBlock));
    alert->showInView(window);
    return alert;
}

void CustomAlertView::showInView(const std::shared_ptr<View>& host) {
    if (!host) return;
    // The backdrop takes the host's full bounds, in the host's own coordinates, so that the
    // dimming covers it and the box can be centred in it.
    setFrame(host->bounds());
    host->addSubview(shared_from_this());
    setNeedsLayout();
}

void CustomAlertView::dismiss() { removeFromSuperview(); }

void CustomAlertView::tapped(bool left) {
    // Keeps itself alive while its block runs.
    auto self = shared_from_this();
    // Dismissing first means the block already finds the alert gone from its host, and can present
    // something else there.
    dismiss();
    // The reference points into this object and stays valid during the call because self holds the
    // alert.
    const Block& block = left ? leftBlock_ : rightBlock_;
    if (block) block();
}

void CustomAlertView::layoutSubviews() {
    View::layoutSubviews();
    // The text width is 270 - 2 * 18 = 234. The message must be measured at the same width its
    // label gets below, or the lines would wrap differently from the computed height.
    const double inner = kBoxWidth - 2 * kCustomAlertPadding;
    const Size messageSize =
        TextMetrics::boundingSize(messageLabel_->text(), messageLabel_->font(), {inner, 400});
    const double messageHeight = std::max(20.0, messageSize.height);
    // From top to bottom: padding, title, gap, message, padding, buttons. A message at the minimum
    // height of 20 gives 18 + 22 + 10 + 20 + 18 + 44 = 132.
    const double boxHeight = kCustomAlertPadding + 22 + 10 + messageHeight + kCustomAlertPadding +
                             kCustomAlertButtonHeight;
    const Rect b = bounds();
    // Centred in the alert: in 320 x 480 bounds a box 132 high lands at x = 25, y = 174.
    box_->setFrame({(b.width() - kBoxWidth) / 2, (b.height() - boxHeight) / 2, kBoxWidth, boxHeight});
    titleLabel_->setFrame({kCustomAlertPadding, kCustomAlertPadding, inner, 22});
    // The offset of 32 is the title's height of 22 plus the gap of 10, so it has to change
    // together with boxHeight above.
    messageLabel_->setFrame({kCustomAlertPadding, kCustomAlertPadding + 32, inner, messageHeight});
    const double buttonsY = boxHeight - kCustomAlertButtonHeight;
    // A half-point line just above the buttons; for a box 132 high they start at 88 and the line
    // at 87.5.
    lines_->setFrame({0, buttonsY - 0.5, kBoxWidth, 0.5});
    if (leftButton_) {
        leftButton_->setFrame({0, buttonsY, kBoxWidth / 2, kCustomAlertButtonHeight});
        rightButton_->setFrame({kBoxWidth / 2, buttonsY, kBoxWidth / 2, kCustomAlertButtonHeight});
    } else {
        rightButton_->setFrame({0, buttonsY, kBoxWidth, kCustomAlertButtonHeight});
    }
}

} // namespace ui
