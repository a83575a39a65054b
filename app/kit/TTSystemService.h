#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/media/MailComposeViewController.h"
#include "platform/media/MessageComposeViewController.h"

// Hands simple jobs to the phone's own facilities: opening a URL, dialling a number, and composing an e-mail or a
// text message in the system sheets, whose outcome is shown as a toast on the application window.
class TTSystemService : public media::MailComposeDelegate,
                        public media::MessageComposeDelegate,
                        public std::enable_shared_from_this<TTSystemService> {
public:
    static constexpr const char* kCannotCallTitle = "您的设备不能打电话";
    static constexpr const char* kNoMailAccountTitle = "您的设备没有配置邮箱帐号";
    static constexpr const char* kCannotSendTextTitle = "您的设备不能发送短信";
    static constexpr const char* kOkButton = "确定";
    static constexpr double kToastDuration = 1.0;

    static std::shared_ptr<TTSystemService> sharedService();

    // Opens the URL when the text is a well-formed URL the application can open; otherwise nothing.
    static bool isWellFormedURL(const std::string& text);
    void openURL(const std::string& urlText);
    // Devices without a phone show an alert; an empty number does nothing. The number is percent-escaped, so
    // blanks or a "#" cannot break or extend the "tel://" URL.
    void callTelephone(const std::string& phoneNumber);
    // The mail sheet with the recipients, subject and plain-text body, or an alert when no mail account is set up.
    void sendEmailTo(const std::vector<std::string>& recipients, const std::string& subject, const std::string& body);
    // The message sheet with the recipients and body, or an alert when the device cannot send text messages.
    void sendMessageTo(const std::vector<std::string>& recipients, const std::string& body);

    // The toast text for a sheet's outcome; nothing for an outcome without one.
    static std::optional<std::string> toastTextForMailResult(media::MailComposeResult result);
    static std::optional<std::string> toastTextForMessageResult(media::MessageComposeResult result);

    // Sheet outcomes: the toast, then the sheet is dismissed, animated.
    void didFinishWithResult(media::MailComposeViewController& controller, media::MailComposeResult result,
                             const std::optional<ui::Error>& error) override;
    void didFinishWithResult(media::MessageComposeViewController& controller,
                             media::MessageComposeResult result) override;

private:
    static void showAlert(const std::string& title);
    static void presentSheet(const std::shared_ptr<ui::ViewController>& sheet);
    static void finishSheet(ui::ViewController& sheet, const std::optional<std::string>& toastText);
};
