/*
 * Stores the views and blocks a caller supplies for a two-button alert and writes the four texts
 * into those views.
 */
#include "app/cart/KVRPayQuitAlertView.h"

#include "platform/ui/Button.h"
#include "platform/ui/Label.h"

KVRPayQuitAlertView::KVRPayQuitAlertView(const std::string& title, const std::string& content,
                                         const std::string& cancelTitle, const std::string& confirmTitle,
                                         Block confirm, Block cancel, std::shared_ptr<ui::Label> tip,
                                         std::shared_ptr<ui::Label> contentText, std::shared_ptr<ui::Button> confirmButton,
                                         std::shared_ptr<ui::Button> cancelButton)
    : tipLabel(std::move(tip)), contentLabel(std::move(contentText)), confirmBtn(std::move(confirmButton)),
      cancelBtn(std::move(cancelButton)), confirmBlock(std::move(confirm)), cancelBlock(std::move(cancel)) {
    // The body reads the members because the parameters were moved from in the initialiser list
    // and are empty by now. Each view may be null, and its text is then dropped.
    if (tipLabel) tipLabel->setText(title);
    if (contentLabel) contentLabel->setText(content);
    if (confirmBtn) confirmBtn->setTitle(confirmTitle);
    if (cancelBtn) cancelBtn->setTitle(cancelTitle);
}

void KVRPayQuitAlertView::setSize(const ui::Size& size) {
    const auto frame = this->frame();
    // A frame at 10, 20 sized 100 by 50 becomes 10, 20 with 200 by 80 after setSize({200, 80}).
    // showInView later sets the frame to the host's bounds.
    setFrame({frame.origin.x, frame.origin.y, size.width, size.height});
}
