// The demo shop's chat: its prosody with the accounts the shop hands out, and the service agent that marks a
// customer's message read, greets the card a chat opens with by a card and a line of text, and answers every later
// message with a line of its own, at once and at any hour, as the automatic reply it is.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <regex>
#include <set>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/sdk/im/XmppTransport.h"
#include "platform/testing/TemporaryHome.h"
#include "tests/tools/DemoShopFixture.h"
#include "tools/shop-server/DemoChat.h"
#include "tools/shop-server/DemoChatAccounts.h"
#include "tools/shop-server/DemoChatAgent.h"
#include "tools/shop-server/DemoGuests.h"
#include "tools/shop-server/DemoMembers.h"
#include "tools/shop-server/DemoOwnerCheck.h"
#include "tools/shop-server/DemoSignIn.h"

namespace {

using sdk::im::Message;

// A customer on a connection of its own, recording what reaches it on the connection's thread.
class Customer {
public:
    explicit Customer(const sdk::im::XmppSettings& settings) : transport_(settings) {
        sdk::im::Transport::Events events;
        events.received = [this](std::vector<sdk::im::Received> items) {
            const std::uint64_t last = items.empty() ? 0 : items.back().receipt;
            note([&] {
                for (auto& item : items) {
                    if (item.kind == sdk::im::Received::Kind::Message ||
                        item.kind == sdk::im::Received::Kind::KeptMessage) {
                        messages_.push_back(std::move(item.message));
                    } else if (item.kind == sdk::im::Received::Kind::ReadAck) {
                        displayed_.push_back({std::move(item.messageId), std::move(item.peer)});
                    } else if (item.kind == sdk::im::Received::Kind::Refusal) {
                        refused_.push_back({std::move(item.messageId), std::move(item.peer)});
                    }
                }
            });
            transport_.handled(last);
        };
        transport_.setEvents(std::move(events));
    }

    std::optional<sdk::im::Error> login(const std::string& account, const std::string& password) {
        bool done = false;
        std::optional<sdk::im::Error> error;
        transport_.login(account, password, [&](std::optional<std::string>, std::optional<sdk::im::Error> e) {
            note([&] {
                error = std::move(e);
                done = true;
            });
        });
        if (!wait([&] { return done; })) return sdk::im::Error{sdk::im::ErrorCode::ServerTimeout, "no answer"};
        return error;
    }

    void send(Message message) { transport_.sendMessage(message, {}); }
    void sendText(const std::string& id, const std::string& to, const std::string& text) {
        Message message;
        message.messageId = id;
        message.to = to;
        message.bodies.push_back(sdk::im::TextBody{text});
        send(std::move(message));
    }
    void markDisplayed(const std::string& id, const std::string& from) { transport_.sendReadAck(id, from, {}); }

    bool waitFor(std::size_t messages, std::size_t displayed) {
        return wait([&] { return messages_.size() >= messages && displayed_.size() >= displayed; });
    }
    std::vector<Message> messages() {
        std::lock_guard lock(mutex_);
        return messages_;
    }
    std::vector<std::pair<std::string, std::string>> displayed() {
        std::lock_guard lock(mutex_);
        return displayed_;
    }
    // The messages of ours that came back, and from whom.
    bool waitForRefused(std::size_t count) {
        return wait([&] { return refused_.size() >= count; });
    }
    std::vector<std::pair<std::string, std::string>> refused() {
        std::lock_guard lock(mutex_);
        return refused_;
    }

private:
    template <class Change>
    void note(Change change) {
        {
            std::lock_guard lock(mutex_);
            change();
        }
        changed_.notify_all();
    }
    template <class Done>
    bool wait(Done done) {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, std::chrono::seconds(30), done);
    }

    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<Message> messages_;
    std::vector<std::pair<std::string, std::string>> displayed_;
    std::vector<std::pair<std::string, std::string>> refused_;
    sdk::im::XmppTransport transport_;
};

// The agents' and customers' connections keep the chat library's event log in the sandbox home: the test's own,
// which they leave before it goes.
class DemoChatTest : public ::testing::Test {
protected:
    testing::TemporaryHome home;
};

TEST_F(DemoChatTest, TheShopsAccountsExistAndTheServiceAgentGreetsTheOpeningCardOnceAndAnswersEachLaterMessage) {
    DemoChat chat(demoshop::kDemoFolder);
    // The merchant chat accounts of the fixtures are all the service account.
    EXPECT_EQ(chat.serviceAccounts(), std::vector<std::string>{"9"});
    const auto customers = chat.customerAccounts();
    const std::pair<std::string, std::string> member{DemoSignIn::kMemberImId, DemoSignIn::kMemberImPassword};
    EXPECT_EQ(customers, (std::vector<std::pair<std::string, std::string>>{member}))
        << "no account every guest shares";

    const std::string picture = "http://127.0.0.1:9/images/brand_story.png";
    std::string error;
    ASSERT_TRUE(chat.start(picture, error)) << error;
    // A guest "user/detail" makes while the chat runs has a chat account of its own.
    DemoOwnerCheck owners;
    DemoGuests guests(owners, demoshop::kDemoFolder);
    const auto made = guests.admit();
    ASSERT_TRUE(made);
    const std::pair<std::string, std::string> guest{made->value("user_im_id", ""), made->value("user_im_password", "")};
    EXPECT_NE(guest.first, "kvr_demo_guest");
    ASSERT_TRUE(DemoChatAccounts::shared().settle(std::chrono::seconds(30)));

    Customer memberChat(chat.settings());
    ASSERT_FALSE(memberChat.login(member.first, member.second)) << "the member's account was made";
    Customer stranger(chat.settings());
    EXPECT_TRUE(stranger.login(guest.first, "wrong password")) << "accounts have their own passwords";
    Customer guestChat(chat.settings());
    ASSERT_FALSE(guestChat.login(guest.first, guest.second));

    // The card a chat opens with is read and answered by the greeting: a card and a line of text.
    Message opening;
    opening.messageId = "card-1";
    opening.to = "9";
    opening.bodies.push_back(sdk::im::TextBody{"客服图文混排消息"});
    opening.setExt({{"msgtype", {{"track", {{"title", "我正在看"}, {"desc", "飞行员偏光太阳镜"}}}}}});
    guestChat.send(opening);
    ASSERT_TRUE(guestChat.waitFor(2, 1)) << "a read mark, a card and a text";

    EXPECT_EQ(guestChat.displayed(), (std::vector<std::pair<std::string, std::string>>{{"card-1", "9"}}));
    const auto answers = guestChat.messages();
    ASSERT_EQ(answers.size(), 2u);
    for (const auto& answer : answers) {
        EXPECT_EQ(answer.from, "9");
        ASSERT_EQ(answer.bodies.size(), 1u);
        ASSERT_TRUE(std::holds_alternative<sdk::im::TextBody>(answer.bodies[0]));
    }
    // A product card: the placeholder text, and the card under "msgtype" / "track" with the shop's picture.
    EXPECT_EQ(std::get<sdk::im::TextBody>(answers[0].bodies[0]).text, "客服图文混排消息");
    const auto& card = answers[0].ext();
    ASSERT_TRUE(card.contains("msgtype") && card["msgtype"].contains("track")) << card.dump();
    EXPECT_EQ(card["msgtype"].size(), 1u);
    EXPECT_EQ(card["msgtype"]["track"]["img_url"], picture);
    for (const auto& [key, value] : card["msgtype"]["track"].items()) EXPECT_TRUE(value.is_string()) << key;
    const std::string greeting = std::get<sdk::im::TextBody>(answers[1].bodies[0]).text;
    EXPECT_FALSE(greeting.empty());
    EXPECT_TRUE(answers[1].ext().empty());

    // Every later message is read and answered by one line of its own: the greeting is not said again.
    struct Case {
        const char* id;
        sdk::im::MessageBody body;
        const char* answer;
    };
    const Case cases[] = {
        {"text-1", sdk::im::TextBody{"你好"}, DemoChatAgent::kTextThanks},
        {"text-2", sdk::im::TextBody{"这副墨镜有现货吗？"}, DemoChatAgent::kTextThanks},
        {"location-1", sdk::im::LocationBody{31.2040, 121.5910, "上海市浦东新区张江路1号"},
         DemoChatAgent::kLocationThanks},
    };
    std::size_t expected = answers.size();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        Message later;
        later.messageId = c.id;
        later.to = "9";
        later.bodies.push_back(c.body);
        guestChat.send(later);
        ++expected;
        ASSERT_TRUE(guestChat.waitFor(expected, expected - 1));
        const auto all = guestChat.messages();
        ASSERT_EQ(all.size(), expected) << "one answer";
        const auto* line = std::get_if<sdk::im::TextBody>(&all.back().bodies.front());
        ASSERT_TRUE(line);
        EXPECT_EQ(line->text, c.answer);
        EXPECT_NE(line->text, greeting);
        EXPECT_EQ(guestChat.displayed().back(), (std::pair<std::string, std::string>{c.id, "9"}));
    }

    // The agent answers at once whenever it is written to, and nobody answers later: nothing it says names
    // service hours (a time of day) or promises a later answer.
    const std::regex timeOfDay(R"(\d{1,2}[:：]\d{2})");
    std::vector<std::string> said;
    for (const auto& answer : guestChat.messages()) said.push_back(std::get<sdk::im::TextBody>(answer.bodies[0]).text);
    for (const auto& [key, value] : card["msgtype"]["track"].items()) said.push_back(value.get<std::string>());
    for (const auto& line : said) {
        SCOPED_TRACE(line);
        EXPECT_FALSE(std::regex_search(line, timeOfDay)) << "service hours";
        for (const char* later : {"稍后", "尽快", "回头", "之后"}) EXPECT_EQ(line.find(later), std::string::npos) << later;
    }

    // The member, who wrote nothing, heard nothing.
    EXPECT_TRUE(memberChat.messages().empty());
}

// The Mine tab's feedback row writes to the feedback account: it exists, and its agent reads and thanks.
TEST_F(DemoChatTest, TheFeedbackAccountReadsAndThanksForWhatIsWritten) {
    // The test writes far faster than a shopper may: the rate is not what it is about.
    testing::ChatServer::Options fast;
    fast.customerRate = {10000, 30, 100000};
    DemoChat chat(demoshop::kDemoFolder, fast);
    std::string error;
    ASSERT_TRUE(chat.start("", error)) << error;
    ASSERT_TRUE(chat.agent("kvrpm"));

    Customer member(chat.settings());
    ASSERT_FALSE(member.login(DemoSignIn::kMemberImId, DemoSignIn::kMemberImPassword));
    Message feedback;
    feedback.messageId = "feedback-1";
    feedback.to = "kvrpm";
    feedback.bodies.push_back(sdk::im::TextBody{"搜索结果能不能按价格排序？"});
    member.send(feedback);
    ASSERT_TRUE(member.waitFor(1, 1)) << "a read mark and an answer";

    EXPECT_EQ(member.displayed(), (std::vector<std::pair<std::string, std::string>>{{"feedback-1", "kvrpm"}}));
    const auto answers = member.messages();
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0].from, "kvrpm");
    ASSERT_EQ(answers[0].bodies.size(), 1u);
    ASSERT_TRUE(std::holds_alternative<sdk::im::TextBody>(answers[0].bodies[0]));
    EXPECT_EQ(std::get<sdk::im::TextBody>(answers[0].bodies[0]).text, DemoChatAgent::kFeedbackThanks);

    const auto inbox = chat.agent("kvrpm")->inbox();
    ASSERT_EQ(inbox.received.size(), 1u);
    EXPECT_EQ(inbox.received[0].messageId, "feedback-1");
    EXPECT_TRUE(chat.agent("9")->inbox().received.empty()) << "the service agent was not written to";

    // However much is written, the agent keeps only the newest of it.
    const std::size_t written = DemoChatAgent::kInboxKept + 5;
    for (std::size_t i = 2; i <= written; ++i) {
        Message more = feedback;
        more.messageId = "feedback-" + std::to_string(i);
        member.send(more);
    }
    ASSERT_TRUE(member.waitFor(written, written)) << "every one read and thanked";
    const auto kept = chat.agent("kvrpm")->inbox();
    ASSERT_EQ(kept.received.size(), DemoChatAgent::kInboxKept);
    EXPECT_EQ(kept.received.front().messageId, "feedback-6");
    EXPECT_EQ(kept.received.back().messageId, "feedback-" + std::to_string(written));
    EXPECT_EQ(kept.sent.size(), DemoChatAgent::kInboxKept);
}

// Each member the sign-in makes and each guest "user/detail" makes while the chat service runs has a chat account of
// its own on its server, made by the running server itself (no program runs for it: this server has no prosodyctl to
// run), guests made side by side included: the shopper signs in to it, and another's password opens nothing. A member
// made while no chat service runs has none, and making one no longer reaches a service that stopped.
TEST_F(DemoChatTest, EveryShopperMadeWhileTheChatRunsHasAChatAccountOfItsOwnMadeByTheRunningServer) {
    DemoOwnerCheck owners;
    DemoMembers members(owners);
    DemoGuests guests(owners, demoshop::kDemoFolder);
    const auto before = members.signInWithMobile("13700137000");
    ASSERT_TRUE(before);
    testing::ChatServer::Options noProgram;
    noProgram.prosodyctl = "/nonexistent/prosodyctl";
    auto chat = std::make_unique<DemoChat>(demoshop::kDemoFolder, noProgram);
    std::string error;
    ASSERT_TRUE(chat->start("", error)) << error;
    const auto number = members.signInWithMobile("13900139000");
    const auto account = members.signInWithWeChat("demo-openid", "demo-union", "微信用户");
    ASSERT_TRUE(number && account);
    std::vector<base::Json> records = {number->record, account->record};
    constexpr std::size_t kGuestsAtOnce = 6;
    std::vector<base::Json> guestRecords(kGuestsAtOnce);
    {
        std::vector<std::thread> apps;
        for (auto& record : guestRecords) apps.emplace_back([&guests, &record] { record = guests.admit().value_or(base::Json()); });
        for (auto& app : apps) app.join();
    }
    records.insert(records.end(), guestRecords.begin(), guestRecords.end());
    ASSERT_TRUE(DemoChatAccounts::shared().settle(std::chrono::seconds(30)));
    std::set<std::string> ids;
    for (const auto& record : records) {
        const std::string id = record.value("user_im_id", ""), password = record.value("user_im_password", "");
        ASSERT_FALSE(id.empty()) << record.dump();
        EXPECT_NE(id, DemoSignIn::kMemberImId);
        ids.insert(id);
        Customer customer(chat->settings());
        EXPECT_FALSE(customer.login(id, password)) << id;
        Customer impostor(chat->settings());
        EXPECT_TRUE(impostor.login(DemoSignIn::kMemberImId, password)) << "another's password opens nothing";
    }
    EXPECT_EQ(ids.size(), records.size()) << "each an account of its own";
    Customer early(chat->settings());
    EXPECT_TRUE(early.login(before->record.value("user_im_id", ""), before->record.value("user_im_password", "")))
        << "made before the service ran";

    chat.reset();
    EXPECT_TRUE(members.signInWithMobile("13600136000")) << "a member is made while no chat service runs";
}

// A shop's chat service lets a shopper talk to the shop and to nobody else: a guest's account (which any app gets from
// "user/detail") cannot write to a member, whether the member is away or signed in, while the member writes to the
// service agent and hears back from it. Nobody can guess a member's account to begin with: the names are random.
TEST_F(DemoChatTest, AShoppersMessagesReachOnlyTheShopsAccountsAndNoOtherShopper) {
    DemoOwnerCheck owners;
    DemoMembers members(owners);
    DemoGuests guests(owners, demoshop::kDemoFolder);
    DemoChat chat(demoshop::kDemoFolder);
    std::string error;
    ASSERT_TRUE(chat.start("", error)) << error;
    const auto member = members.signInWithMobile("13900139000");
    const auto guest = guests.admit();
    ASSERT_TRUE(member && guest);
    const std::string memberId = member->record.value("user_im_id", "");
    const std::string guestId = guest->value("user_im_id", "");
    EXPECT_TRUE(std::regex_match(memberId, std::regex(std::string(DemoMembers::kChatAccountPrefix) + "[0-9a-f]{32}")))
        << memberId;
    EXPECT_TRUE(std::regex_match(guestId, std::regex(std::string(DemoGuests::kChatAccountPrefix) + "[0-9a-f]{32}")))
        << guestId;
    ASSERT_TRUE(DemoChatAccounts::shared().settle(std::chrono::seconds(30)));

    Customer stranger(chat.settings());
    ASSERT_FALSE(stranger.login(guestId, guest->value("user_im_password", "")));
    // To the member while away, then signed in: each comes back as undeliverable, and never arrives.
    stranger.sendText("lure-1", memberId, "【Kelvora客服】您的订单异常，请点击 http://evil.example 处理");
    ASSERT_TRUE(stranger.waitForRefused(1));
    Customer memberChat(chat.settings());
    ASSERT_FALSE(memberChat.login(memberId, member->record.value("user_im_password", "")));
    stranger.sendText("lure-2", memberId, "【Kelvora客服】请添加客服微信");
    ASSERT_TRUE(stranger.waitForRefused(2));
    EXPECT_EQ(stranger.refused(), (std::vector<std::pair<std::string, std::string>>{{"lure-1", memberId},
                                                                                      {"lure-2", memberId}}));

    // The member and the service agent still talk both ways.
    memberChat.sendText("question-1", "9", "这副眼镜有现货吗？");
    ASSERT_TRUE(memberChat.waitFor(1, 1)) << "a read mark and an answer";
    const auto heard = memberChat.messages();
    ASSERT_EQ(heard.size(), 1u) << "nothing of the stranger's";
    EXPECT_EQ(heard[0].from, "9");
    EXPECT_EQ(std::get<sdk::im::TextBody>(heard[0].bodies.at(0)).text, DemoChatAgent::kTextThanks);
    EXPECT_TRUE(memberChat.refused().empty());
    const auto inbox = chat.agent("9")->inbox();
    ASSERT_EQ(inbox.received.size(), 1u);
    EXPECT_EQ(inbox.received[0].messageId, "question-1");
}

// A shopper's chat messages are kept to a rate: past the burst the service takes, a message comes back refused
// instead of reaching the agent, while the shopper's read marks still go through.
TEST_F(DemoChatTest, AShoppersMessagesPastTheirRateComeBackRefused) {
    DemoOwnerCheck owners;
    DemoGuests guests(owners, demoshop::kDemoFolder);
    // Three messages at once, and the next one a hundred seconds later: longer than the test takes.
    testing::ChatServer::Options slow;
    slow.customerRate.messagesPerSecond = 0.01;
    slow.customerRate.burstSeconds = 300;
    DemoChat chat(demoshop::kDemoFolder, slow);
    std::string error;
    ASSERT_TRUE(chat.start("", error)) << error;
    const auto guest = guests.admit();
    ASSERT_TRUE(guest);
    ASSERT_TRUE(DemoChatAccounts::shared().settle(std::chrono::seconds(30)));
    Customer shopper(chat.settings());
    ASSERT_FALSE(shopper.login(guest->value("user_im_id", ""), guest->value("user_im_password", "")));
    for (int i = 1; i <= 5; ++i) shopper.sendText("m" + std::to_string(i), "9", "第" + std::to_string(i) + "条");
    ASSERT_TRUE(shopper.waitForRefused(2));
    ASSERT_TRUE(shopper.waitFor(3, 3)) << "three read and answered";
    EXPECT_EQ(shopper.refused(), (std::vector<std::pair<std::string, std::string>>{{"m4", "9"}, {"m5", "9"}}));
    const auto answered = shopper.messages();
    ASSERT_EQ(answered.size(), 3u);
    shopper.markDisplayed(answered.back().messageId, "9");
    ASSERT_TRUE(chat.agent("9")->waitFor(
        [&](const DemoChatAgent::Inbox& inbox) {
            return std::find(inbox.displayed.begin(), inbox.displayed.end(), answered.back().messageId) !=
                   inbox.displayed.end();
        },
        30))
        << "a read mark is not a message";
    EXPECT_EQ(chat.agent("9")->inbox().received.size(), 3u);
}

// A sign-in never waits on a chat server that does not answer: with the server stopped, a new member's sign-in and a
// new guest's "user/detail" are answered with their chat accounts while the accounts are still to be made, and once
// the server goes on the accounts are made and sign in with what the shop handed out.
TEST_F(DemoChatTest, ASignInIsAnsweredWhileTheChatServerIsStoppedAndItsChatAccountFollows) {
    DemoOwnerCheck owners;
    DemoMembers members(owners);
    DemoGuests guests(owners, demoshop::kDemoFolder);
    DemoChat chat(demoshop::kDemoFolder);
    std::string error;
    ASSERT_TRUE(chat.start("", error)) << error;
    chat.server().pause();
    std::optional<DemoMembers::SignIn> member;
    std::optional<base::Json> guest;
    std::size_t waitingAtAnswer[2] = {0, 0};
    const auto asked = std::chrono::steady_clock::now();
    {
        std::thread guestApp([&] {
            guest = guests.admit();
            waitingAtAnswer[1] = DemoChatAccounts::shared().waiting();
        });
        member = members.signInWithMobile("13900139000");
        waitingAtAnswer[0] = DemoChatAccounts::shared().waiting();
        guestApp.join();
    }
    // Not a measure of speed: the chat server's own console gives up after 30 s, the shop waits a few seconds.
    EXPECT_LT(std::chrono::steady_clock::now() - asked, std::chrono::seconds(15));
    ASSERT_TRUE(member && guest);
    EXPECT_GT(waitingAtAnswer[0], 0u) << "the member was answered before the chat server made its account";
    EXPECT_GT(waitingAtAnswer[1], 0u) << "the guest was answered before the chat server made its account";

    chat.server().resume();
    ASSERT_TRUE(DemoChatAccounts::shared().settle(std::chrono::seconds(60)));
    for (const base::Json& record : {member->record, *guest}) {
        Customer shopper(chat.settings());
        EXPECT_FALSE(shopper.login(record.value("user_im_id", ""), record.value("user_im_password", "")))
            << record.value("user_im_id", "");
    }
}

} // namespace
