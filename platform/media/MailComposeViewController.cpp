#include "platform/media/MailComposeViewController.h"

#include "platform/base/RunLoop.h"

namespace media {

namespace {

struct Device {
    bool canSendMail = true;
    std::optional<MailComposeResult> next;
    std::vector<MailComposeViewController::Record> history;
};

Device& device() {
    static Device instance;
    return instance;
}

} // namespace

std::shared_ptr<MailComposeViewController> MailComposeViewController::create() {
    return std::make_shared<MailComposeViewController>();
}

bool MailComposeViewController::canSendMail() {
    return device().canSendMail;
}

void MailComposeViewController::setCanSendMail(bool can) {
    device().canSendMail = can;
}

bool MailComposeViewController::finish(MailComposeResult result) {
    if (finished_) return false;
    finished_ = true;
    device().history.push_back({toRecipients_, ccRecipients_, bccRecipients_, subject_, body_, isHTML_, result});
    std::optional<ui::Error> error;
    if (result == MailComposeResult::Failed) error = ui::Error{"MFMailComposeErrorDomain", 1, "the mail could not be sent"};
    auto self = shared_from_this(); // alive through the callback, which usually dismisses the sheet
    if (auto delegate = delegate_.lock()) delegate->didFinishWithResult(*this, result, error);
    return true;
}

void MailComposeViewController::setNextResult(MailComposeResult result) {
    device().next = result;
}

const std::vector<MailComposeViewController::Record>& MailComposeViewController::history() {
    return device().history;
}

void MailComposeViewController::resetForTesting() {
    device() = Device{};
}

void MailComposeViewController::viewDidAppear(bool animated) {
    ui::ViewController::viewDidAppear(animated);
    if (!device().next || finished_) return;
    const MailComposeResult result = *device().next;
    device().next.reset();
    std::weak_ptr<MailComposeViewController> weak =
        std::static_pointer_cast<MailComposeViewController>(shared_from_this());
    base::RunLoop::main().post([weak, result] {
        if (auto self = weak.lock()) self->finish(result);
    });
}

} // namespace media
