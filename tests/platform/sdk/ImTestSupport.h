/*
 * Drives the shared client through its public calls and keeps what comes back in plain vectors and
 * counters for tests to compare. SetUp() creates one scripted transport per test, and start()
 * hands it to the client, registers the app key and attaches a new recorder. restart() resets the
 * client and runs start() again, so the transport carries over while the recorded events begin
 * empty. Answers arrive through background work and the main run loop, so a test has to pump both,
 * with waitFor() or settle(), before it reads the recorder.
 */
#pragma once

// What the instant-messaging client's tests share: a delegate that records every event, and a fixture with a
// scripted service, a registered client and helpers to sign in and to "restart" the library in the same sandbox.

#include <cstdint>
#include <limits>
#include <map>
#include <string>
#include <vector>

#include "platform/sdk/im/ScriptedTransport.h"
#include "tests/platform/sdk/SdkTestSupport.h"

namespace imtest {

constexpr const char* kAppKey = "qumfatrexo#qumfatrexo";
// A time stamp after every message: pages "before" it start with the newest.
constexpr std::int64_t kLatest = std::numeric_limits<std::int64_t>::max();

// Records every callback, checking that each arrives on the main run loop's thread.
class RecordingDelegate : public sdk::im::ClientDelegate {
public:
    // Called from the sign-in, received and sent callbacks. EXPECT rather than ASSERT, so an event
    // on the wrong thread fails the test but is still recorded.
    static void onMain() { EXPECT_TRUE(base::RunLoop::main().isCurrentThread()); }

    void didLoginWithInfo(const std::optional<sdk::im::LoginInfo>& info,
                          const std::optional<sdk::im::Error>& error) override {
        onMain();
        logins.emplace_back(info, error);
    }
    void didAutoLoginWithInfo(const std::optional<sdk::im::LoginInfo>& info,
                              const std::optional<sdk::im::Error>& error) override {
        autoLogins.emplace_back(info, error);
    }
    void didLogoffWithError(const std::optional<sdk::im::Error>& error) override { logoffs.push_back(error); }
    void didLoginFromOtherDevice() override { ++otherDevice; }
    void didRemovedFromServer() override { ++removed; }
    void didReceiveMessage(const sdk::im::MessagePtr& message) override {
        onMain();
        // The shared pointer follows later changes to the message, such as its read or delivery
        // state; the copy on the next line keeps the state it had on arrival.
        received.push_back(message);
        messages.push_back(*message);
    }
    void didReceiveCmdMessage(const sdk::im::MessagePtr& message) override { commands.push_back(message); }
    void didReceiveOfflineMessages(const std::vector<sdk::im::MessagePtr>& list) override { offline.push_back(list); }
    void didFinishedReceiveOfflineMessages(const std::vector<sdk::im::MessagePtr>& list) override {
        offlineFinished.push_back(list);
    }
    void didSendMessage(const sdk::im::MessagePtr& message, const std::optional<sdk::im::Error>& error) override {
        onMain();
        sent.emplace_back(message, error);
    }
    void didRefuseMessage(const std::string& messageId, const std::string& chatter,
                          const sdk::im::Error& error) override {
        refusals.push_back({messageId, chatter, error});
    }
    void didReceiveHasReadResponse(const sdk::im::ReadReceipt& receipt) override { receipts.push_back(receipt); }
    void didMessageAttachmentsStatusChanged(const sdk::im::MessagePtr& message,
                                            const std::optional<sdk::im::Error>& error) override {
        // Needs a message with at least one body, whose first body has a thumbnail or a main
        // attachment. When one of the two is absent, its field takes the other's status: a body
        // with only a file reports that file's status twice.
        const auto* thumb = sdk::im::thumbnailAttachment(message->bodies.front());
        const auto* file = sdk::im::mainAttachment(message->bodies.front());
        attachmentStates.push_back({thumb ? thumb->downloadStatus : file->downloadStatus,
                                    file ? file->downloadStatus : thumb->downloadStatus, error.has_value()});
    }
    void didFetchingMessageAttachments(const sdk::im::MessagePtr&, double progress) override {
        progresses.push_back(progress);
    }
    void didUnreadMessagesCountChanged() override { ++unreadChanges; }
    void didUpdateConversationList(const std::vector<sdk::im::ConversationPtr>& list) override {
        // Keeps just the length, so a test can check how many conversations each update listed but
        // not which ones.
        conversationLists.push_back(list.size());
    }
    void didConnectionStateChanged(bool connected) override { connections.push_back(connected); }
    void didUpdateGroupList(const std::vector<sdk::im::Group>& groups, const std::optional<sdk::im::Error>&) override {
        groupLists.push_back(groups);
    }

    struct Refusal {
        std::string messageId;
        std::string chatter;
        sdk::im::Error error;
    };
    struct AttachmentState {
        sdk::im::AttachmentDownloadStatus thumbnail;
        sdk::im::AttachmentDownloadStatus file;
        bool failed;
    };

    std::vector<std::pair<std::optional<sdk::im::LoginInfo>, std::optional<sdk::im::Error>>> logins, autoLogins;
    std::vector<std::optional<sdk::im::Error>> logoffs;
    int otherDevice = 0;
    int removed = 0;
    std::vector<sdk::im::MessagePtr> received;
    std::vector<sdk::im::Message> messages; // copies as they arrived
    std::vector<sdk::im::MessagePtr> commands;
    std::vector<std::vector<sdk::im::MessagePtr>> offline, offlineFinished;
    std::vector<std::pair<sdk::im::MessagePtr, std::optional<sdk::im::Error>>> sent;
    std::vector<Refusal> refusals;
    std::vector<sdk::im::ReadReceipt> receipts;
    std::vector<AttachmentState> attachmentStates;
    std::vector<double> progresses;
    int unreadChanges = 0;
    std::vector<std::size_t> conversationLists;
    // In order of arrival: a drop followed by a reconnect reads false, true.
    std::vector<bool> connections;
    std::vector<std::vector<sdk::im::Group>> groupLists;
};

// The sender is also the conversation's chatter, so the message belongs to the conversation with
// whoever sent it. Calls that leave out the timestamp all share one time; pass distinct values
// where order matters.
inline sdk::im::Message textMessage(const std::string& id, const std::string& from, const std::string& text,
                                    std::int64_t timestamp = 1'765'500'000'000) {
    sdk::im::Message message;
    message.messageId = id;
    message.from = from;
    message.to = "u1001";
    message.conversationChatter = from;
    message.timestamp = timestamp;
    message.bodies.push_back(sdk::im::TextBody{text});
    return message;
}

// Sets just the recipient and one body; the id, sender and timestamp keep their defaults.
inline sdk::im::Message draft(const std::string& to, sdk::im::MessageBody body) {
    sdk::im::Message message;
    message.to = to;
    message.bodies.push_back(std::move(body));
    return message;
}

class ImTest : public sdktest::SdkTest {
protected:
    void SetUp() override {
        SdkTest::SetUp();
        transport_ = std::make_shared<sdk::im::ScriptedTransport>();
        start();
    }

    static sdk::im::Client& client() { return sdk::im::Client::shared(); }

    // A fresh client on the same sandbox, as after the app was quit and launched again; the scripted service
    // (and what it remembers) stays.
    void restart() {
        // Background work goes first because it may post to the main loop, which the next line
        // then drains. Otherwise work of the old client could still be pending when it is reset.
        base::dispatch::waitForBackgroundIdle();
        base::RunLoop::main().runUntilIdle();
        client().resetForTesting();
        start();
    }

    // Signs in and waits for the answer; returns the completion's error.
    std::optional<sdk::im::Error> login(const std::string& username) {
        bool done = false;
        std::optional<sdk::im::Error> result;
        client().login(username, "secret", [&](const auto&, const auto& error) {
            EXPECT_TRUE(base::RunLoop::main().isCurrentThread());
            result = error;
            done = true;
        });
        // Checked before the loop is pumped, so a completion called from inside login() fails
        // here.
        EXPECT_FALSE(done) << "sign-in always answers later";
        EXPECT_TRUE(waitFor([&] { return done; }));
        // Empty on success. It is empty after a timeout too, but then the expectation above has
        // already failed the test.
        return result;
    }

    // Lets every answer under way arrive.
    static void settle() {
        // One round may not be enough: a main-loop callback can start new background work, whose
        // answer needs another round. Three rounds cover background, main, background, main,
        // background, main; longer chains need waitFor() on a condition.
        for (int i = 0; i < 3; ++i) {
            base::dispatch::waitForBackgroundIdle();
            base::RunLoop::main().runUntilIdle();
        }
    }

    std::shared_ptr<sdk::im::ScriptedTransport> transport_;
    // Replaced by each start(), so read it again after restart(); events from before are not in
    // the new recorder.
    std::shared_ptr<RecordingDelegate> delegate_;

private:
    void start() {
        client().setTransport(transport_);
        // Registration returns an error, or nothing on success. ASSERT leaves only start(), so
        // after a failure no new recorder is attached.
        ASSERT_FALSE(client().registerSDKWithAppKey(kAppKey, "apns_pro"));
        delegate_ = std::make_shared<RecordingDelegate>();
        client().addDelegate(delegate_);
    }
};

} // namespace imtest
