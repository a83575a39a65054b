/*
 * Runs the text-message sheet's ending and keeps the state shared by its instances: whether
 * texting is possible, a scripted result and the history. Both endings meet in finish(), called
 * directly or posted by viewDidAppear() when a result was scripted beforehand.
 */
#include "platform/media/MessageComposeViewController.h"

#include <optional>

#include "platform/base/RunLoop.h"

namespace media {

namespace {

struct TextingDevice {
    bool canSendText = true;
    std::optional<MessageComposeResult> next;
    std::vector<MessageComposeViewController::Record> history;
};

TextingDevice& textingDevice() {
    static TextingDevice instance;
    return instance;
}

} // namespace

std::shared_ptr<MessageComposeViewController> MessageComposeViewController::create() {
    return std::make_shared<MessageComposeViewController>();
}

bool MessageComposeViewController::canSendText() {
    return textingDevice().canSendText;
}

void MessageComposeViewController::setCanSendText(bool can) {
    textingDevice().canSendText = can;
}

bool MessageComposeViewController::finish(MessageComposeResult result) {
    // The flag is set before the delegate runs, so a nested or later call returns false and adds
    // no second record. The history entry also comes first, so the delegate already finds it
    // there.
    if (finished_) return false;
    finished_ = true;
    textingDevice().history.push_back({recipients_, body_, result});
    auto self = shared_from_this(); // alive through the callback, which usually dismisses the sheet
    if (auto delegate = delegate_.lock()) delegate->didFinishWithResult(*this, result);
    return true;
}

void MessageComposeViewController::setNextResult(MessageComposeResult result) {
    textingDevice().next = result;
}

const std::vector<MessageComposeViewController::Record>& MessageComposeViewController::history() {
    return textingDevice().history;
}

void MessageComposeViewController::resetForTesting() {
    textingDevice() = TextingDevice{};
}

void MessageComposeViewController::viewDidAppear(bool animated) {
    ui::ViewController::viewDidAppear(animated);
    if (!textingDevice().next || finished_) return;
    const MessageComposeResult result = *textingDevice().next;
    // Cleared before posting, so one scripted result ends one sheet; a sheet that appears later
    // waits for finish() or a new setNextResult().
    textingDevice().next.reset();
    std::weak_ptr<MessageComposeViewController> weak =
        std::static_pointer_cast<MessageComposeViewController>(shared_from_this());
    base::RunLoop::main().post([weak, result] {
        // If the sheet was finished before this task runs, finish() returns false and the scripted
        // result is dropped.
        if (auto self = weak.lock()) self->finish(result);
    });
}

} // namespace media
