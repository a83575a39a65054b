/*
 * Checks whether the device can do a job, then opens a URL or presents a system compose sheet, and
 * shows an alert when a call, mail or text message is not possible. Calls go through openURL, so
 * they pass the same URL checks as other links. Compose sheets are presented from the window's
 * root view controller with this service as their delegate; their outcome comes back through
 * didFinishWithResult, which picks a toast text and closes the sheet.
 */
#include "app/kit/TTSystemService.h"

#include <cctype>

#include "app/kit/UIViewControllerToast.h"
#include "platform/base/UrlEscaping.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Application.h"
#include "platform/ui/ApplicationDelegate.h"
#include "platform/ui/Device.h"
#include "platform/ui/Window.h"

namespace {

// Gives null when the delegate, its window or the window's root is absent, so callers test the
// result before using it.
std::shared_ptr<ui::ViewController> rootViewController() {
    auto delegate = ui::Application::shared().delegate();
    auto window = delegate ? delegate->window() : nullptr;
    return window ? window->rootViewController() : nullptr;
}

} // namespace

std::shared_ptr<TTSystemService> TTSystemService::sharedService() {
    // The instance has to be owned by a shared_ptr: the compose methods pass weak_from_this() as
    // the delegate, which would be empty otherwise and lose the sheet's outcome.
    static const std::shared_ptr<TTSystemService> service(new TTSystemService());
    return service;
}

bool TTSystemService::isWellFormedURL(const std::string& text) {
    if (text.empty()) return false;
    static const auto legal = base::UrlAllowedCharacters::legalInUrl().adding("[]");
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '%') {
            // Both digits must lie inside the text: "%4" has size 2, so 0 + 2 >= 2 refuses it
            // before text[2] is read, while "%41" has size 3 and passes. The casts are needed
            // because isxdigit is undefined for negative char values.
            if (i + 2 >= text.size() || !std::isxdigit(static_cast<unsigned char>(text[i + 1])) ||
                !std::isxdigit(static_cast<unsigned char>(text[i + 2]))) {
                return false;
            }
            // Skips the two digits; the loop's own increment then steps past the escape.
            i += 2;
            continue;
        }
        if (!legal.allows(c)) return false;
    }
    return true;
}

void TTSystemService::openURL(const std::string& urlText) {
    if (!isWellFormedURL(urlText)) return;
    auto& application = ui::Application::shared();
    if (application.canOpenURL(urlText)) application.openURL(urlText);
}

void TTSystemService::callTelephone(const std::string& phoneNumber) {
    const std::string& model = ui::Device::current().model();
    // The names are compared exactly, so any other model string goes on to dialling.
    if (model == "iPod touch" || model == "iPad" || model == "iPhone Simulator") {
        showAlert(kCannotCallTitle);
        return;
    }
    if (phoneNumber.empty()) return;
    static const auto dialable = base::UrlAllowedCharacters::unreserved().adding("+*");
    openURL("tel://" + base::percentEscape(phoneNumber, dialable));
}

void TTSystemService::sendEmailTo(const std::vector<std::string>& recipients, const std::string& subject,
                                  const std::string& body) {
    if (!media::MailComposeViewController::canSendMail()) {
        showAlert(kNoMailAccountTitle);
        return;
    }
    auto sheet = media::MailComposeViewController::create();
    // The delegate is held weakly, so it is the static instance that keeps the service alive until
    // the sheet reports back. It is set before presenting so that no outcome is missed.
    sheet->setMailComposeDelegate(weak_from_this());
    sheet->setToRecipients(recipients);
    sheet->setSubject(subject);
    sheet->setMessageBody(body, false);
    presentSheet(sheet);
}

void TTSystemService::sendMessageTo(const std::vector<std::string>& recipients, const std::string& body) {
    if (!media::MessageComposeViewController::canSendText()) {
        showAlert(kCannotSendTextTitle);
        return;
    }
    auto sheet = media::MessageComposeViewController::create();
    sheet->setMessageComposeDelegate(weak_from_this());
    sheet->setRecipients(recipients);
    sheet->setBody(body);
    presentSheet(sheet);
}

std::optional<std::string> TTSystemService::toastTextForMailResult(media::MailComposeResult result) {
    switch (result) {
    case media::MailComposeResult::Cancelled: return "邮件已取消";
    case media::MailComposeResult::Saved: return "邮件已保存";
    case media::MailComposeResult::Sent: return "邮件发送成功";
    case media::MailComposeResult::Failed: return "邮件发送失败";
    }
    // Reached just for a value outside the enumeration. Leaving out a default label lets compilers
    // warn when a new outcome has no text.
    return std::nullopt;
}

std::optional<std::string> TTSystemService::toastTextForMessageResult(media::MessageComposeResult result) {
    switch (result) {
    case media::MessageComposeResult::Cancelled: return "短消息已取消";
    case media::MessageComposeResult::Sent: return "短消息已发送";
    case media::MessageComposeResult::Failed: return "短消息发送失败";
    }
    return std::nullopt;
}

// The error is not looked at: a failed mail gets the same toast whatever its cause.
void TTSystemService::didFinishWithResult(media::MailComposeViewController& controller,
                                          media::MailComposeResult result, const std::optional<ui::Error>&) {
    finishSheet(controller, toastTextForMailResult(result));
}

void TTSystemService::didFinishWithResult(media::MessageComposeViewController& controller,
                                          media::MessageComposeResult result) {
    finishSheet(controller, toastTextForMessageResult(result));
}

void TTSystemService::showAlert(const std::string& title) {
    ui::AlertView::create(title, "", {}, std::string(kOkButton))->show();
}

void TTSystemService::presentSheet(const std::shared_ptr<ui::ViewController>& sheet) {
    // Without a root view controller the sheet is dropped silently, and no toast follows.
    if (auto root = rootViewController()) root->presentViewController(sheet, true);
}

void TTSystemService::finishSheet(ui::ViewController& sheet, const std::optional<std::string>& toastText) {
    UIViewControllerToast::showToast(toastText, static_cast<float>(kToastDuration));
    // The root dismisses just when it is presenting this very sheet, so a different controller on
    // top of the root is not closed by mistake. Otherwise the sheet is told to dismiss itself.
    if (auto root = rootViewController(); root && root->presentedViewController().get() == &sheet) {
        root->dismissViewController(true);
    } else {
        sheet.dismissViewController(true);
    }
}
