// The demo shop's chat: its prosody with the accounts the shop hands out, and the service agent that marks a
// customer's message read, greets the card a chat opens with by a card and a line of text, and answers every later
// message with a line of its own, at once and at any hour, as the automatic reply it is.

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <regex>
#include <set>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/sdk/im/XmppTransport.h"
#include "platform/testing/TemporaryHome.h"
#include "tests/tools/DemoShopFixture.h"
#include "tools/shop-server/DemoChat.h"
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
    DemoChat chat(demoshop::kDemoFolder);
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

} // namespace
