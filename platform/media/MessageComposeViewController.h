#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/ui/ViewController.h"

namespace media {

enum class MessageComposeResult { Cancelled, Sent, Failed };

class MessageComposeViewController;

class MessageComposeDelegate {
public:
    virtual ~MessageComposeDelegate() = default;
    // The sheet stays on screen until the delegate dismisses it.
    virtual void didFinishWithResult(MessageComposeViewController& controller, MessageComposeResult result) = 0;
};

// The system's text-message sheet, presented modally; the SMS counterpart of MailComposeViewController, with the
// same scripted (setNextResult) or user-driven (finish) ending and the same history.
class MessageComposeViewController : public ui::ViewController {
public:
    struct Record {
        std::vector<std::string> recipients;
        std::string body;
        MessageComposeResult result = MessageComposeResult::Cancelled;
    };

    MessageComposeViewController() = default;
    static std::shared_ptr<MessageComposeViewController> create();
    std::string typeName() const override { return "MessageComposeViewController"; }

    static bool canSendText();
    static void setCanSendText(bool can);

    void setRecipients(std::vector<std::string> recipients) { recipients_ = std::move(recipients); }
    void setBody(std::string body) { body_ = std::move(body); }
    const std::vector<std::string>& recipients() const { return recipients_; }
    const std::string& body() const { return body_; }

    void setMessageComposeDelegate(std::weak_ptr<MessageComposeDelegate> delegate) { delegate_ = std::move(delegate); }

    // Ends the sheet with `result`; false when it has already ended.
    bool finish(MessageComposeResult result);
    bool hasFinished() const { return finished_; }

    static void setNextResult(MessageComposeResult result);
    static const std::vector<Record>& history();
    // Texting possible, no scripted result, empty history.
    static void resetForTesting();

    void viewDidAppear(bool animated) override;

private:
    std::vector<std::string> recipients_;
    std::string body_;
    bool finished_ = false;
    std::weak_ptr<MessageComposeDelegate> delegate_;
};

} // namespace media
