/*
 * Builds a system alert whose button taps reach a stored block. The factory first constructs the
 * alert and then makes it its own delegate, and the tap callback hands the button index and the
 * alert to the block.
 */
#include "app/chat/EMAlertView.h"

EMAlertView::EMAlertView(const std::string& title, const std::string& message, CompletionBlock completion,
                         const std::optional<std::string>& cancelButtonTitle,
                         const std::vector<std::string>& otherButtonTitles)
    : ui::AlertView(title, message, {}, cancelButtonTitle, otherButtonTitles), blockCallback_(std::move(completion)) {}

std::shared_ptr<EMAlertView> EMAlertView::initWithTitle(const std::string& title, const std::string& message,
                                                        CompletionBlock completion,
                                                        const std::optional<std::string>& cancelButtonTitle,
                                                        const std::vector<std::string>& otherButtonTitles) {
    auto alert = std::make_shared<EMAlertView>(title, message, std::move(completion), cancelButtonTitle,
                                               otherButtonTitles);
    // This cannot move into the constructor: a shared_ptr to the alert exists only once
    // make_shared has returned. An alert made through the constructor alone is not its own
    // delegate.
    alert->setDelegate(std::static_pointer_cast<ui::AlertViewDelegate>(alert));
    return alert;
}

std::shared_ptr<EMAlertView> EMAlertView::showAlertWithTitle(const std::string& title, const std::string& message,
                                                             CompletionBlock completion,
                                                             const std::optional<std::string>& cancelButtonTitle,
                                                             const std::vector<std::string>& otherButtonTitles) {
    // An alert without a button could never be closed.
    if (!cancelButtonTitle && otherButtonTitles.empty()) return nullptr;
    auto alert = initWithTitle(title, message, std::move(completion), cancelButtonTitle, otherButtonTitles);
    alert->show();
    return alert;
}

// An empty block is allowed, and the tap then does nothing here. The block gets this object rather
// than the first parameter, so it sees the EMAlertView type.
void EMAlertView::clickedButtonAtIndex(ui::AlertView&, int buttonIndex) {
    if (blockCallback_) blockCallback_(buttonIndex, *this);
}
