#include "platform/media/MessageComposeViewController.h"

#include <optional>

#include "platform/base/RunLoop.h"

namespace media {

namespace {

struct Device {
    bool canSendText = true;
    std::optional<MessageComposeResult> next;
    std::vector<MessageComposeViewController::Record> history;
};

Device& device() {
    static Device instance;
    return instance;
}

} // namespace

std::shared_ptr<MessageComposeViewController> MessageComposeViewController::create() {
    return std::make_shared<MessageComposeViewController>();
}

bool MessageComposeViewController::canSendText() {
    return device().canSendText;
}

void MessageComposeViewController::setCanSendText(bool can) {
    device().canSendText = can;
}

bool MessageComposeViewController::finish(MessageComposeResult result) {
    if (finished_) return false;
    finished_ = true;
    device().history.push_back({recipients_, body_, result});
    auto self = shared_from_this(); // alive through the callback, which usually dismisses the sheet
    if (auto delegate = delegate_.lock()) delegate->didFinishWithResult(*this, result);
    return true;
}

void MessageComposeViewController::setNextResult(MessageComposeResult result) {
    device().next = result;
}

const std::vector<MessageComposeViewController::Record>& MessageComposeViewController::history() {
    return device().history;
}

void MessageComposeViewController::resetForTesting() {
    device() = Device{};
}

void MessageComposeViewController::viewDidAppear(bool animated) {
    ui::ViewController::viewDidAppear(animated);
    if (!device().next || finished_) return;
    const MessageComposeResult result = *device().next;
    device().next.reset();
    std::weak_ptr<MessageComposeViewController> weak =
        std::static_pointer_cast<MessageComposeViewController>(shared_from_this());
    base::RunLoop::main().post([weak, result] {
        if (auto self = weak.lock()) self->finish(result);
    });
}

} // namespace media
