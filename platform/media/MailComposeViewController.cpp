/*
 * Simulates the mail sheet against one shared device state: the can-send setting, a scripted
 * result and the history. Both ways of ending, a direct call and the result that viewDidAppear
 * posts, go through finish, which lets the first one win, records the sheet and then tells the
 * delegate.
 */
#include "platform/media/MailComposeViewController.h"

#include "platform/base/RunLoop.h"

namespace media {

namespace {

struct MailDevice {
    bool canSendMail = true;
    std::optional<MailComposeResult> next;
    std::vector<MailComposeViewController::Record> history;
};

MailDevice& mailDevice() {
    static MailDevice instance;
    return instance;
}

} // namespace

std::shared_ptr<MailComposeViewController> MailComposeViewController::create() {
    return std::make_shared<MailComposeViewController>();
}

bool MailComposeViewController::canSendMail() {
    return mailDevice().canSendMail;
}

void MailComposeViewController::setCanSendMail(bool can) {
    mailDevice().canSendMail = can;
}

bool MailComposeViewController::finish(MailComposeResult result) {
    if (finished_) return false;
    // Set before the callback, so that a finish from inside it returns false and adds no second
    // record.
    finished_ = true;
    mailDevice().history.push_back({toRecipients_, ccRecipients_, bccRecipients_, subject_, body_, isHTML_, result});
    std::optional<ui::Error> error;
    if (result == MailComposeResult::Failed) error = ui::Error{"MFMailComposeErrorDomain", 1, "the mail could not be sent"};
    auto self = shared_from_this(); // alive through the callback, which usually dismisses the sheet
    if (auto delegate = delegate_.lock()) delegate->didFinishWithResult(*this, result, error);
    return true;
}

void MailComposeViewController::setNextResult(MailComposeResult result) {
    mailDevice().next = result;
}

const std::vector<MailComposeViewController::Record>& MailComposeViewController::history() {
    return mailDevice().history;
}

void MailComposeViewController::resetForTesting() {
    mailDevice() = MailDevice{};
}

void MailComposeViewController::viewDidAppear(bool animated) {
    ui::ViewController::viewDidAppear(animated);
    if (!mailDevice().next || finished_) return;
    const MailComposeResult result = *mailDevice().next;
    // A scripted result serves one sheet; a sheet that has already finished leaves it for the
    // next.
    mailDevice().next.reset();
    std::weak_ptr<MailComposeViewController> weak =
        std::static_pointer_cast<MailComposeViewController>(shared_from_this());
    // The user may still end the sheet before this turn; finish then returns false and the
    // scripted result is lost.
    base::RunLoop::main().post([weak, result] {
        if (auto self = weak.lock()) self->finish(result);
    });
}

} // namespace media
