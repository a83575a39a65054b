// Conversations, the message store, delivery states, read acknowledgements and offline messages of the client
// library, over the scripted service. The same behaviour against a real chat server: ImXmppTest.

#include <limits>

#include <nlohmann/json.hpp>

#include "tests/platform/sdk/ImTestSupport.h"

namespace {

using imtest::kLatest;
using imtest::draft;
using imtest::textMessage;
using sdk::im::DeliveryState;
using sdk::im::ErrorCode;
using sdk::im::MessagePtr;
using sdk::im::TextBody;

// Reduces messages to their ids in list order, so one comparison checks both which messages came
// back and how they are ordered.
std::vector<std::string> idsOf(const std::vector<MessagePtr>& messages) {
    std::vector<std::string> ids;
    for (const auto& message : messages) ids.push_back(message->messageId);
    return ids;
}

// Adds one blocking step to the shared fixture: a message delivered through receive() has been
// reported before the next goes out. Tests whose message must not be reported hand it to the
// transport directly and call settle() instead.
class ImConversationTest : public imtest::ImTest {
protected:
    // Delivers a text from `from` and waits until the client reported it.
    MessagePtr receive(const std::string& id, const std::string& from, std::int64_t timestamp) {
        // The wait is for the list to grow, not for a given id. A repeated message in the same
        // conversation is not reported again, so passing one here would run into the timeout.
        const auto before = delegate_->received.size();
        transport_->deliverMessage(textMessage(id, from, "text " + id, timestamp));
        EXPECT_TRUE(waitFor([&] { return delegate_->received.size() > before; }));
        // A timed-out wait is recorded as a failure but does not stop the test, so the result may
        // then be an earlier message, or null when none has come at all.
        return delegate_->received.empty() ? nullptr : delegate_->received.back();
    }
};

TEST_F(ImConversationTest, ReceivedMessagesFormConversationsWhoseStateSurvivesARestart) {
    // login() gives a false value when the sign-in worked, so this assertion lets the test go on
    // only when signed in.
    ASSERT_FALSE(login("u1001"));
    auto first = receive("m1", "shop_a", 1'000);
    receive("m2", "shop_b", 2'000);
    receive("m3", "shop_a", 3'000);
    // Has the id and the sender of m1 but another text. There is no event to wait for, so settle()
    // gives a wrong second report the time to show up.
    transport_->deliverMessage(textMessage("m1", "shop_a", "the same message again", 1'000));
    settle();

    EXPECT_EQ(delegate_->received.size(), 3u) << "a message id is received once";
    EXPECT_EQ(client().unreadMessagesCount(), 3);
    auto shopA = client().conversationForChatter("shop_a");
    ASSERT_TRUE(shopA);
    // m1 and m3 count here; m2 is shop_b's, which makes the client's total of 3.
    EXPECT_EQ(shopA->unreadMessagesCount(), 2);
    EXPECT_EQ(shopA->latestMessage()->messageId, "m3");
    // Compares pointers, not contents: loading must hand out the very object the delegate was
    // given. That is why marking m1 as read through the conversation shows in `first` below.
    EXPECT_EQ(shopA->loadMessagesBefore(kLatest, 10).front(), first) << "the one live object per message";
    EXPECT_EQ(client().conversations().size(), 2u);

    EXPECT_TRUE(shopA->markMessageAsRead("m1"));
    EXPECT_FALSE(shopA->markMessageAsRead("m1")) << "already read";
    EXPECT_FALSE(shopA->markMessageAsRead("m2")) << "another conversation's message";
    EXPECT_TRUE(first->isRead);
    EXPECT_EQ(shopA->unreadMessagesCount(), 1);
    // Taken after m1 was marked, so the growth checked below can come only from what follows. The
    // check asks for at least one more report, not for an exact number.
    const int changesBefore = delegate_->unreadChanges;
    EXPECT_TRUE(shopA->markAllMessagesAsRead());
    settle();
    EXPECT_EQ(shopA->unreadMessagesCount(), 0);
    EXPECT_GT(delegate_->unreadChanges, changesBefore);
    // setExt() changes the object in memory; updateMessageExt() is then given that object, and the
    // value is looked for again after the restart.
    first->setExt({{"isPlayed", true}});
    EXPECT_TRUE(client().updateMessageExt(first));

    restart();
    EXPECT_TRUE(client().conversations().empty()) << "signed out: no account, no store";
    ASSERT_FALSE(login("u1001"));
    EXPECT_FALSE(client().migrateDatabaseToLatestSDK());
    EXPECT_TRUE(client().loadDataFromDatabase());
    EXPECT_EQ(client().loadAllConversationsFromDatabase().size(), 2u);
    // Of the three messages received, both of shop_a were marked read before the restart, which
    // leaves m2 alone.
    EXPECT_EQ(client().unreadMessagesCount(), 1);
    auto again = client().conversationForChatter("shop_a");
    EXPECT_EQ(again->unreadMessagesCount(), 0);
    EXPECT_EQ(client().conversationForChatter("shop_b")->unreadMessagesCount(), 1);
    auto stored = again->loadMessagesBefore(kLatest, 10);
    EXPECT_EQ(idsOf(stored), (std::vector<std::string>{"m1", "m3"}));
    EXPECT_EQ(std::get<TextBody>(stored[0]->bodies[0]).text, "text m1");
    EXPECT_EQ(stored[0]->ext(), (base::Json{{"isPlayed", true}}));
    EXPECT_TRUE(stored[0]->isRead);

    // Another account has a store of its own.
    client().logout(false);
    ASSERT_FALSE(login("u2002"));
    EXPECT_TRUE(client().conversations().empty());
    // `again` was obtained under u1001 and outlives the logout. It must give nothing now, neither
    // its old messages nor anything of u2002.
    EXPECT_EQ(again->loadMessagesBefore(kLatest, 10).size(), 0u) << "the first account's conversation is inert";
}

// Messages of one time stamp keep it and stay in the order they came: a page before a message takes those of its time
// that came before it, so paging back from the oldest message shown skips none, however many share a time.
TEST_F(ImConversationTest, PagesComeOldestFirstAndMessagesOfOneTimeStayInTheOrderTheyCame) {
    ASSERT_FALSE(login("u1001"));
    // p0 gets 10'000 and each later one 1'000 more, so p2 has 12'000, p5 has 15'000 and p24 has
    // 34'000.
    for (int i = 0; i < 25; ++i) receive("p" + std::to_string(i), "shop_a", 10'000 + 1'000 * i);
    // Two messages the service stamped with the same millisecond as an earlier one.
    receive("same1", "shop_a", 12'000);
    // Both arrive after p24 yet carry p2's time, so their place is right behind p2: sorting goes
    // by time first and by arrival second. The conversation now holds 27 messages.
    receive("same2", "shop_a", 12'000);
    auto conversation = client().conversationForChatter("shop_a");

    // The newest 20 of the 27 are p5 to p24. That leaves seven for the next page: p0 to p4 and the
    // two late ones.
    auto newest = conversation->loadMessagesBefore(kLatest, 20);
    ASSERT_EQ(newest.size(), 20u);
    EXPECT_EQ(newest.front()->messageId, "p5");
    EXPECT_EQ(newest.back()->messageId, "p24");
    auto earlier = conversation->loadMessagesBefore(*newest.front(), 20);
    EXPECT_EQ(idsOf(earlier), (std::vector<std::string>{"p0", "p1", "p2", "same1", "same2", "p3", "p4"}));
    EXPECT_EQ(earlier[3]->timestamp, 12'000) << "the stamp it came with";
    EXPECT_EQ(earlier[4]->timestamp, 12'000);
    // Paging by p5's bare time gives the same page as paging by p5 itself, because no other
    // message has 15'000.
    EXPECT_EQ(idsOf(conversation->loadMessagesBefore(newest.front()->timestamp, 20)), idsOf(earlier));
    // Pages that end inside a run of one time.
    EXPECT_EQ(idsOf(conversation->loadMessagesBefore(*earlier[4], 2)), (std::vector<std::string>{"p2", "same1"}));
    // Before same1 comes p2, which has the same time but arrived earlier. same2 arrived later and
    // stays out, so the two nearest are p1 and p2.
    EXPECT_EQ(idsOf(conversation->loadMessagesBefore(*earlier[3], 2)), (std::vector<std::string>{"p1", "p2"}));
    // A bare time is a strict limit: the whole run at 12'000 is left out, p2 included. Paging on
    // from a message inside such a run therefore needs the message, not its time.
    EXPECT_EQ(idsOf(conversation->loadMessagesBefore(12'000, 20)), (std::vector<std::string>{"p0", "p1"}));
    EXPECT_TRUE(conversation->loadMessagesBefore(*earlier.front(), 20).empty());
    EXPECT_TRUE(conversation->loadMessagesBefore(kLatest, 0).empty());
    // A message of another conversation is no place in this one.
    auto other = imtest::textMessage("x", "shop_b", "?", 99'000);
    // Its time of 99'000 is later than that of anything stored here, so comparing times alone
    // would return a full page. The empty result shows that the conversation is checked too.
    EXPECT_TRUE(conversation->loadMessagesBefore(other, 20).empty());
}

TEST_F(ImConversationTest, RemovingMessagesAndConversationsKeepsCountsAndListsRight) {
    ASSERT_FALSE(login("u1001"));
    receive("m1", "shop_a", 1'000);
    receive("m2", "shop_a", 2'000);
    receive("m3", "shop_b", 3'000);
    auto shopA = client().conversationForChatter("shop_a");

    EXPECT_TRUE(shopA->removeMessage("m2"));
    EXPECT_FALSE(shopA->removeMessage("m3")) << "not this conversation's";
    // Removing an unread message takes it out of the count, and the latest message falls back to
    // the one before it.
    EXPECT_EQ(shopA->unreadMessagesCount(), 1);
    EXPECT_EQ(shopA->latestMessage()->messageId, "m1");

    // Counted right before the removal, because the messages received above may have reported
    // lists of their own. One removal must then give exactly one new report, with shop_b as the
    // one conversation left.
    const auto listsBefore = delegate_->conversationLists.size();
    EXPECT_TRUE(client().removeConversation("shop_a", true, true));
    settle();
    ASSERT_EQ(delegate_->conversationLists.size(), listsBefore + 1);
    EXPECT_EQ(delegate_->conversationLists.back(), 1u);
    // m1 and m3 were unread before; m1 went with its conversation, so 2 becomes 1.
    EXPECT_EQ(client().unreadMessagesCount(), 1);
    // While signed in, asking for a chatter without a conversation makes an empty one instead of
    // giving null, so what is checked is the missing latest message.
    EXPECT_FALSE(client().conversationForChatter("shop_a")->latestMessage()) << "made again, empty";

    // Kept messages come back with the conversation.
    EXPECT_TRUE(client().removeConversation("shop_b", false, false));
    EXPECT_EQ(client().conversationForChatter("shop_b")->latestMessage()->messageId, "m3");
    EXPECT_EQ(client().conversationForChatter("shop_b")->unreadMessagesCount(), 1) << "and its unread count";
    EXPECT_TRUE(client().conversationForChatter("shop_b")->removeAllMessages());
    EXPECT_FALSE(client().conversationForChatter("shop_b")->latestMessage());
    EXPECT_EQ(client().unreadMessagesCount(), 0);
}

// Ids come from the senders: the one a peer used first must not silence another peer's message, and each
// conversation's message is read, removed and kept on its own.
TEST_F(ImConversationTest, MessagesOfTwoConversationsMayShareAnIdAndStayApart) {
    ASSERT_FALSE(login("u1001"));
    auto fromShop = receive("same", "shop_a", 1'000);
    auto fromService = receive("same", "9", 2'000);
    // Repeats both the id and the chatter, so this one is a duplicate, while the two above share
    // just the id. Three deliveries must give two reports.
    transport_->deliverMessage(textMessage("same", "9", "the service's message again", 2'000));
    settle();

    ASSERT_EQ(delegate_->received.size(), 2u) << "each conversation's message arrives once";
    ASSERT_NE(fromShop, fromService);
    EXPECT_EQ(fromShop->conversationChatter, "shop_a");
    EXPECT_EQ(fromService->conversationChatter, "9");
    auto shop = client().conversationForChatter("shop_a");
    auto service = client().conversationForChatter("9");
    EXPECT_EQ(service->loadMessage("same"), fromService);
    EXPECT_EQ(shop->loadMessage("same"), fromShop);
    EXPECT_EQ(client().unreadMessagesCount(), 2);

    EXPECT_TRUE(service->markMessageAsRead("same"));
    EXPECT_TRUE(fromService->isRead);
    EXPECT_FALSE(fromShop->isRead);
    EXPECT_EQ(shop->unreadMessagesCount(), 1);
    // Marking as read and acknowledging are separate steps: the call above changed the local
    // state, and this one sends the marker to the peer. The id alone would be ambiguous, so the
    // ack carries the chatter as well.
    client().sendReadAckForMessage(fromService);
    settle();
    EXPECT_EQ(transport_->sentReadAcks(), (std::vector<std::pair<std::string, std::string>>{{"same", "9"}}));
    EXPECT_TRUE(fromService->isReadAcked);
    EXPECT_FALSE(fromShop->isReadAcked);

    EXPECT_TRUE(service->removeMessage("same"));
    EXPECT_FALSE(service->loadMessage("same"));
    EXPECT_EQ(shop->loadMessage("same"), fromShop);

    restart();
    ASSERT_FALSE(login("u1001"));
    auto kept = client().conversationForChatter("shop_a")->loadMessagesBefore(kLatest, 10);
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(std::get<TextBody>(kept[0]->bodies.at(0)).text, "text same");
    // Both messages were delivered with the text "text same", so the text cannot tell them apart
    // after the restart. The unread flag can, as the service's one was marked read.
    EXPECT_FALSE(kept[0]->isRead);
    EXPECT_FALSE(client().conversationForChatter("9")->latestMessage());
}

TEST_F(ImConversationTest, ASendIsStoredFirstAndAFailedOneCanBeResentAfterARestart) {
    ASSERT_FALSE(login("u1001"));
    transport_->setSendSucceeds(false);
    auto message = client().sendMessage(draft("9", TextBody{"在吗"}));
    auto conversation = client().conversationForChatter("9");
    // Checked before any wait, so the message has to be in the conversation when sendMessage()
    // returns, as the same object.
    ASSERT_EQ(conversation->latestMessage(), message) << "in the store before it goes out";
    // The outcome arrives later through the delegate, so the state and the error may be read only
    // after this wait.
    ASSERT_TRUE(waitFor([&] { return !delegate_->sent.empty(); }));
    EXPECT_EQ(message->deliveryState, DeliveryState::Failed);
    EXPECT_EQ(delegate_->sent[0].second->code, ErrorCode::ServerNotReachable);
    // This message was built by hand and never went through the client, so there is nothing stored
    // to resend.
    EXPECT_FALSE(client().resendMessage(std::make_shared<sdk::im::Message>(textMessage("x", "9", "?"))));

    restart();
    transport_->setSendSucceeds(true);
    ASSERT_FALSE(login("u1001"));
    auto stored = client().conversationForChatter("9")->latestMessage();
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->messageId, message->messageId);
    EXPECT_EQ(stored->deliveryState, DeliveryState::Failed);
    EXPECT_TRUE(stored->isOutgoing);
    EXPECT_EQ(stored->from, "u1001");

    ASSERT_TRUE(client().resendMessage(stored));
    EXPECT_EQ(stored->deliveryState, DeliveryState::Delivering);
    // The wait proves the new attempt only because the sent list starts empty after restart(); the
    // failed attempt had already put an entry in the earlier one.
    ASSERT_TRUE(waitFor([&] { return !delegate_->sent.empty(); }));
    EXPECT_EQ(stored->deliveryState, DeliveryState::Delivered);
    EXPECT_FALSE(client().resendMessage(stored)) << "a delivered message is not sent again";
    EXPECT_EQ(transport_->sentMessages().back().messageId, message->messageId) << "the same id goes out again";

    restart();
    ASSERT_FALSE(login("u1001"));
    EXPECT_EQ(client().conversationForChatter("9")->latestMessage()->deliveryState, DeliveryState::Delivered);
}

// A service that takes messages and never answers: the app ends while they are on their way.
class SilentTransport : public sdk::im::ScriptedTransport {
public:
    // The completion is dropped without being called, so the client learns of neither success nor
    // failure. Everything else, signing in included, still works as in the base class.
    void sendMessage(const sdk::im::Message&, Completion) override {}
};

TEST_F(ImConversationTest, MessagesOnTheirWayWhenTheAppEndedAreFailedAtTheNextSignIn) {
    // Set before signing in, so the whole session up to the restart runs over the silent service.
    client().setTransport(std::make_shared<SilentTransport>());
    ASSERT_FALSE(login("u1001"));
    auto message = client().sendMessage(draft("9", TextBody{"还在路上"}));
    settle();
    EXPECT_EQ(message->deliveryState, DeliveryState::Delivering);

    restart();
    ASSERT_FALSE(login("u1001"));
    auto stored = client().conversationForChatter("9")->latestMessage();
    // Nothing can complete a send of the ended run any more, so signing in turns Delivering into
    // Failed, a state from which resendMessage() accepts it. The resend below is answered, as the
    // silent service is no longer in use.
    EXPECT_EQ(stored->deliveryState, DeliveryState::Failed);
    EXPECT_TRUE(client().resendMessage(stored));
    ASSERT_TRUE(waitFor([&] { return stored->deliveryState == DeliveryState::Delivered; }));
}

TEST_F(ImConversationTest, RefusalsAndReadMarkersOfTheOtherSideChangeOurMessages) {
    ASSERT_FALSE(login("u1001"));
    auto delivered = client().sendMessage(draft("9", TextBody{"第一条"}));
    ASSERT_TRUE(waitFor([&] { return delivered->deliveryState == DeliveryState::Delivered; }));

    transport_->deliverReadAck(delivered->messageId, "9");
    ASSERT_TRUE(waitFor([&] { return !delegate_->receipts.empty(); }));
    // The receipt names the message, then the peer who read it, then our own account.
    EXPECT_EQ(delegate_->receipts[0], (sdk::im::ReadReceipt{delivered->messageId, "9", "u1001"}));
    EXPECT_TRUE(delivered->isReadAcked);

    transport_->setSendRefusal(sdk::im::Error{ErrorCode::MessageContainsForbiddenWords, "forbidden"});
    auto refused = client().sendMessage(draft("9", TextBody{"不该说的"}));
    // A refused send is reported in two ways, as a refusal and as a finished send, so both are
    // awaited. The sent count is 2 because the first message's success is already in the list.
    ASSERT_TRUE(waitFor([&] { return !delegate_->refusals.empty() && delegate_->sent.size() == 2; }));
    EXPECT_EQ(delegate_->refusals[0].messageId, refused->messageId);
    EXPECT_EQ(delegate_->refusals[0].chatter, "9");
    // Pins the numeric value, so renumbering the enum fails here even though the name would still
    // match.
    EXPECT_EQ(static_cast<int>(delegate_->refusals[0].error.code), 1014);
    EXPECT_EQ(refused->deliveryState, DeliveryState::Failed);

    restart();
    ASSERT_FALSE(login("u1001"));
    auto stored = client().conversationForChatter("9")->loadMessagesBefore(kLatest, 10);
    ASSERT_EQ(stored.size(), 2u);
    EXPECT_TRUE(stored[0]->isReadAcked);
    EXPECT_EQ(stored[1]->deliveryState, DeliveryState::Failed);
}

TEST_F(ImConversationTest, ReadAcksAskedForOfflineWaitInTheStoreForTheNextConnection) {
    ASSERT_FALSE(login("u1001"));
    auto online = receive("m1", "9", 1'000);
    auto later = receive("m2", "9", 2'000);
    auto own = client().sendMessage(draft("9", TextBody{"我的"}));

    client().sendReadAckForMessage(online);
    client().sendReadAckForMessage(online);
    client().sendReadAckForMessage(own);
    settle();
    EXPECT_TRUE(online->isReadAcked);
    // Three requests give one ack: the repeat for m1 is dropped, and so is the one for the message
    // we sent.
    EXPECT_EQ(transport_->sentReadAcks(), (std::vector<std::pair<std::string, std::string>>{{"m1", "9"}}))
        << "once, and never for our own message";

    transport_->setConnected(false);
    ASSERT_TRUE(waitFor([&] { return !delegate_->connections.empty(); }));
    EXPECT_FALSE(client().isConnected());
    // Asked from the chat screen's own queue.
    base::dispatch::background([later] { sdk::im::Client::shared().sendReadAckForMessage(later); });
    // Has to cover the background task as well as the client's own work; otherwise the checks
    // below could pass before the request was even made.
    settle();
    // The flag follows the ack going out, not the request for it. The sent count stays at the one
    // ack for m1.
    EXPECT_FALSE(later->isReadAcked) << "not acknowledged before it went out";
    EXPECT_EQ(transport_->sentReadAcks().size(), 1u);

    restart();
    transport_->setConnected(true);
    ASSERT_FALSE(login("u1001"));
    settle();
    // No one asks again after the restart, so this ack can come only from the request that was
    // kept while offline.
    EXPECT_EQ(transport_->sentReadAcks().back(), (std::pair<std::string, std::string>{"m2", "9"}));
    EXPECT_TRUE(client().conversationForChatter("9")->loadMessage("m2")->isReadAcked);
}

TEST_F(ImConversationTest, OfflineMessagesArriveOnceInOrderAndCommandsAreNotStored) {
    ASSERT_FALSE(login("u1001"));
    receive("m1", "9", 1'000);
    // Starts as a text message to get its id, sender and time, then has its bodies replaced. Its
    // time of 2'500 is later than that of m3, which follows it in the batch.
    sdk::im::Message command = textMessage("c1", "9", "", 2'500);
    command.bodies = {sdk::im::CommandBody{"refresh_order"}};
    transport_->deliverOfflineMessages({textMessage("m1", "9", "seen live already", 1'000),
                                        textMessage("m2", "9", "two", 2'000), command,
                                        textMessage("m3", "9", "three", 2'000)});
    ASSERT_TRUE(waitFor([&] { return !delegate_->offlineFinished.empty(); }));

    // The batch is reported in one call, without m1, which came live, and without the command,
    // which has a report of its own. m2 and m3 share a time and so keep the order of the batch.
    ASSERT_EQ(delegate_->offline.size(), 1u);
    EXPECT_EQ(idsOf(delegate_->offline[0]), (std::vector<std::string>{"m2", "m3"}));
    EXPECT_EQ(delegate_->offline[0], delegate_->offlineFinished[0]);
    ASSERT_EQ(delegate_->commands.size(), 1u);
    EXPECT_EQ(std::get<sdk::im::CommandBody>(delegate_->commands[0]->bodies[0]).action, "refresh_order");
    auto stored = client().conversationForChatter("9")->loadMessagesBefore(kLatest, 10);
    EXPECT_EQ(idsOf(stored), (std::vector<std::string>{"m1", "m2", "m3"}));
    // m1, m2 and m3; the command adds nothing to the count.
    EXPECT_EQ(client().unreadMessagesCount(), 3);
}

TEST_F(ImConversationTest, SignedOutByTheServiceClosesTheStoreAndDropsLaterMessages) {
    ASSERT_FALSE(login("u1001"));
    // Fetched while signed in, to show that a conversation still held by the app gives nothing
    // once the store is closed.
    auto conversation = client().conversationForChatter("9");
    transport_->simulateRemovedFromServer();
    ASSERT_TRUE(waitFor([&] { return delegate_->removed == 1; }));
    EXPECT_FALSE(client().isLoggedIn());
    EXPECT_TRUE(conversation->loadMessagesBefore(kLatest, 20).empty());
    // Null here, whereas a signed-in client would make an empty conversation for the same call.
    EXPECT_FALSE(client().conversationForChatter("9"));
    transport_->deliverMessage(textMessage("late", "9", "after removal"));
    settle();
    EXPECT_TRUE(delegate_->received.empty());
}

TEST_F(ImConversationTest, TheLogKeepsIdsAndKindsButNoMessageText) {
    ASSERT_FALSE(login("u1001"));
    receive("m1", "9", 1'000);
    client().sendMessage(draft("9", TextBody{"我的地址是秘密"}));
    settle();
    for (const auto& entry : sdk::EventLog::shared().entriesFor("im")) {
        // dump() leaves non-ASCII characters unescaped by default, so Chinese text in the
        // arguments would be found by the plain search below.
        const std::string line = entry.args().dump();
        EXPECT_EQ(line.find("text m1"), std::string::npos) << entry.operation;
        EXPECT_EQ(line.find("秘密"), std::string::npos) << entry.operation;
        EXPECT_EQ(line.find("secret"), std::string::npos) << entry.operation;
    }
    // Guards the loop above, which would pass without checking anything if the log had no entries.
    EXPECT_FALSE(sdk::EventLog::shared().entriesFor("im", "didReceiveMessage").empty());
}

} // namespace
