#pragma once

#include <memory>
#include <set>
#include <string>

#include "platform/sdk/im/Message.h"
#include "platform/sdk/im/XmppSettings.h"

namespace sdk::im {
class XmppTransport;
}

// One service account of the demo shop ("9", or a merchant's chat account) signed in to the chat server: it marks
// every customer message as displayed and answers it with a greeting card (the product-card format the chat bubbles
// draw) followed by a line of text about the card, or a picture with a line of thanks, so a chat can be tried in
// the app's window. Messages from other
// service accounts are left alone, so two agents never talk to each other.
class DemoChatAgent {
public:
    // `serviceAccounts`: every agent's account, this one's included.
    DemoChatAgent(sdk::im::XmppSettings settings, std::string account, std::string password, std::string pictureUrl,
                  std::set<std::string> serviceAccounts);
    ~DemoChatAgent();
    DemoChatAgent(const DemoChatAgent&) = delete;
    DemoChatAgent& operator=(const DemoChatAgent&) = delete;

    // Signs in and waits for the answer; false with `error` when the server refused or did not answer.
    bool start(std::string& error);
    const std::string& account() const { return account_; }

    // The card and the text an agent answers with.
    static sdk::im::Message greetingCard(const std::string& to, const std::string& pictureUrl);
    static sdk::im::Message greetingText(const std::string& to);
    // The answer to a picture.
    static constexpr const char* kPictureThanks = "图片已收到，我们会尽快为您查看。";
    static sdk::im::Message pictureThanks(const std::string& to);

private:
    void answer(const sdk::im::Message& message);

    std::string account_;
    std::string password_;
    std::string pictureUrl_;
    std::set<std::string> serviceAccounts_;
    std::unique_ptr<sdk::im::XmppTransport> transport_;
};
