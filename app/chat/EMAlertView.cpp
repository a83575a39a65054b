#include "app/chat/EMAlertView.h"

std::shared_ptr<ui::AlertView> EMAlertView::showAlertWithTitle(const std::string& title, const std::string& message,
                                                               CompletionBlock completion,
                                                               const std::optional<std::string>& cancelButtonTitle,
                                                               const std::vector<std::string>& otherButtonTitles) {
    // Like a nil-terminated list, the other titles end at the first missing one: with no first other title and
    // no cancel title the alert has no buttons.
    auto alert = ui::AlertView::create(title, message, {}, cancelButtonTitle, otherButtonTitles);
    if (completion) {
        alert->setClickHandler([completion](ui::AlertView& alertView, int buttonIndex) {
            completion(buttonIndex, alertView);
        });
    }
    alert->show();
    return alert;
}
