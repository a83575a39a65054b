#pragma once

#include <condition_variable>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "platform/sdk/im/Message.h"
#include "platform/sdk/im/XmppSettings.h"

namespace sdk::im {
class XmppTransport;
}

// One account of the demo shop signed in to the chat server: a service account ("9", or a merchant's chat account)
// or the feedback account. It marks every customer message as displayed and answers it at once, at any hour: the
// service greets the card a chat opens with by a greeting card (the product-card format the chat bubbles draw)
// followed by a line of text, and answers every other message (a text, a picture, a voice, a location) with a line
// of its own saying it was received and noted, as the automatic reply it is (no service hours, no later answer);
// the feedback account answers with thanks for the feedback, so a chat can be tried in the app's window. Messages
// from other agents' accounts are left alone, so two agents never talk to each other. It keeps what reached it
// (customer messages, and the customers' read marks on its own messages), so a test can check what the chat server
// carried.
class DemoChatAgent {
public:
    enum class Role { Service, Feedback };

    // `agentAccounts`: every agent's account, this one's included.
    DemoChatAgent(sdk::im::XmppSettings settings, std::string account, std::string password, std::string pictureUrl,
                  std::set<std::string> agentAccounts, Role role = Role::Service);
    ~DemoChatAgent();
    DemoChatAgent(const DemoChatAgent&) = delete;
    DemoChatAgent& operator=(const DemoChatAgent&) = delete;

    // Signs in and waits for the answer; false with `error` when the server refused or did not answer.
    bool start(std::string& error);
    const std::string& account() const { return account_; }

    // The card and the text an agent answers with.
    static sdk::im::Message greetingCard(const std::string& to, const std::string& pictureUrl);
    static sdk::im::Message greetingText(const std::string& to);
    // What the greeting card's line and the greeting say of the service.
    static constexpr const char* kServiceHours = "自动回复 全天在线";
    static constexpr const char* kGreeting = "您好，我是 Kelvora 自动客服，全天在线。请留言，每条消息都会为您记下。";
    // The answers to a picture, a voice, a text and a location.
    static constexpr const char* kPictureThanks = "图片已收到，已为您记下。";
    static constexpr const char* kVoiceThanks = "语音已收到，已为您记下。";
    static constexpr const char* kTextThanks = "收到，您的留言已记下。";
    static constexpr const char* kLocationThanks = "位置已收到，已为您记下。";
    static sdk::im::Message pictureThanks(const std::string& to);
    static sdk::im::Message voiceThanks(const std::string& to);
    static sdk::im::Message textThanks(const std::string& to);
    static sdk::im::Message locationThanks(const std::string& to);
    // A card the chat opens with (a product, an order, an after-sales case): a text carrying "msgtype" in its ext.
    static bool isCard(const sdk::im::Message& message);
    // The feedback account's answers to a text (or anything else), a picture and a voice.
    static constexpr const char* kFeedbackThanks = "感谢您的反馈！我们已经记下了，会尽快改进。";
    static constexpr const char* kFeedbackPictureThanks = "截图已收到，感谢您的反馈！";
    static constexpr const char* kFeedbackVoiceThanks = "语音已收到，感谢您的反馈！";

    // Sends a text of this account to a customer (who may be away: the server keeps it for the next sign-in) and
    // waits for the server to take it; false with `error` when it did not.
    bool say(const std::string& to, const std::string& text, std::string& error);

    // How many entries each list of the inbox keeps, the newest: what customers write is bounded by the chat server
    // per message, and by this in number, however long the shop runs.
    static constexpr std::size_t kInboxKept = 1000;
    // What reached this account so far (the newest kInboxKept of each kind).
    struct Inbox {
        std::vector<sdk::im::Message> received; // customer messages, in arrival order
        std::vector<std::string> displayed;     // ids of this account's messages a customer marked as displayed
        std::vector<std::string> sent;          // ids of this account's messages, answers and `say` alike
    };
    Inbox inbox() const;
    // Waits up to `seconds` until `done` holds for the inbox; whether it did.
    bool waitFor(const std::function<bool(const Inbox&)>& done, double seconds) const;

private:
    void answer(const sdk::im::Message& message);
    void send(const sdk::im::Message& message);
    template <class Change>
    void note(Change change);

    std::string account_;
    std::string password_;
    std::string pictureUrl_;
    std::set<std::string> agentAccounts_;
    Role role_;
    mutable std::mutex mutex_;
    mutable std::condition_variable changed_;
    Inbox inbox_;
    std::unique_ptr<sdk::im::XmppTransport> transport_;
};
