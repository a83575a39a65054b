#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/Error.h"
#include "platform/ui/ViewController.h"

namespace media {

enum class MailComposeResult { Cancelled, Saved, Sent, Failed };

class MailComposeViewController;

class MailComposeDelegate {
public:
    virtual ~MailComposeDelegate() = default;
    // The sheet stays on screen until the delegate dismisses it. `error` is set for Failed.
    virtual void didFinishWithResult(MailComposeViewController& controller, MailComposeResult result,
                                     const std::optional<ui::Error>& error) = 0;
};

// The system's e-mail sheet, presented modally. Whether the device has a mail account is a setting of the device
// (setCanSendMail). How the user ends the sheet is either scripted (setNextResult: given on the next run-loop
// turn after the sheet has appeared) or done with finish(result), as the user's taps would. Every ended sheet
// is recorded with what it held. Main-thread use.
class MailComposeViewController : public ui::ViewController {
public:
    struct Record {
        std::vector<std::string> toRecipients, ccRecipients, bccRecipients;
        std::string subject;
        std::string body;
        bool isHTML = false;
        MailComposeResult result = MailComposeResult::Cancelled;
    };

    MailComposeViewController() = default;
    static std::shared_ptr<MailComposeViewController> create();
    std::string typeName() const override { return "MailComposeViewController"; }

    static bool canSendMail();
    static void setCanSendMail(bool can);

    void setToRecipients(std::vector<std::string> recipients) { toRecipients_ = std::move(recipients); }
    void setCcRecipients(std::vector<std::string> recipients) { ccRecipients_ = std::move(recipients); }
    void setBccRecipients(std::vector<std::string> recipients) { bccRecipients_ = std::move(recipients); }
    void setSubject(std::string subject) { subject_ = std::move(subject); }
    void setMessageBody(std::string body, bool isHTML) {
        body_ = std::move(body);
        isHTML_ = isHTML;
    }
    const std::vector<std::string>& toRecipients() const { return toRecipients_; }
    const std::string& subject() const { return subject_; }
    const std::string& messageBody() const { return body_; }
    bool isHTML() const { return isHTML_; }

    void setMailComposeDelegate(std::weak_ptr<MailComposeDelegate> delegate) { delegate_ = std::move(delegate); }

    // Ends the sheet with `result`; false when it has already ended.
    bool finish(MailComposeResult result);
    bool hasFinished() const { return finished_; }

    static void setNextResult(MailComposeResult result);
    static const std::vector<Record>& history();
    // Mail account present, no scripted result, empty history.
    static void resetForTesting();

    void viewDidAppear(bool animated) override;

private:
    std::vector<std::string> toRecipients_, ccRecipients_, bccRecipients_;
    std::string subject_;
    std::string body_;
    bool isHTML_ = false;
    bool finished_ = false;
    std::weak_ptr<MailComposeDelegate> delegate_;
};

} // namespace media
