/*
 * Drives the chat client through sign-in, sign-out, receiving and sending against a scripted
 * service. Results are checked from three sides: the client's own state, what the recording
 * delegate was told, and what reached the transport. Answers come asynchronously, so tests wait
 * for them with waitFor; where nothing should arrive, they drain the background work first and the
 * main loop second. A new launch is imitated over the same home folder by resetForTesting,
 * registration and applicationDidFinishLaunching, in that order, with the transport set again
 * before registering where the service is needed.
 */
#include <fstream>
#include <limits>
#include <set>
#include <nlohmann/json.hpp>

#include "platform/sdk/im/ScriptedTransport.h"
#include "platform/ui/LocalNotification.h"
#include "tests/platform/sdk/ImTestSupport.h"

namespace {

using imtest::RecordingDelegate;
using imtest::textMessage;
using sdk::EventLog;
using sdk::im::Client;
using sdk::im::ErrorCode;
using sdk::im::ScriptedTransport;

constexpr const char* kAppKey = imtest::kAppKey;

using ImClientTest = imtest::ImTest;

TEST_F(ImClientTest, AnAcceptedSignInAnswersOnTheMainLoopAndHandsOutTheGroups) {
    // Set before signing in, because the groups are expected to arrive as a result of it.
    transport_->setGroups({{"g1", "镜框讨论组", "owner", {"u1001"}}});

    // login answers with the error if there was one, so false means that the sign-in was accepted.
    EXPECT_FALSE(login("u1001"));

    EXPECT_TRUE(client().isLoggedIn());
    ASSERT_TRUE(client().loginInfo());
    EXPECT_EQ(client().loginInfo()->username, "u1001");
    ASSERT_EQ(delegate_->logins.size(), 1u);
    EXPECT_EQ(delegate_->logins[0].first->username, "u1001");
    EXPECT_EQ(transport_->loginAttempts(), (std::vector<std::pair<std::string, std::string>>{{"u1001", "secret"}}));
    // The groups may come after the sign-in has answered, hence a wait and not a direct check.
    ASSERT_TRUE(waitFor([&] { return !client().groupList().empty(); }));
    EXPECT_EQ(client().groupList()[0].groupSubject, "镜框讨论组");

    const auto logged = EventLog::shared().entriesFor("im", "login");
    ASSERT_EQ(logged.size(), 1u);
    EXPECT_FALSE(logged[0].args().contains("password")) << "passwords never reach the log";
}

// Pairs an answer scripted for the service with the error code the client must turn it into.
struct RefusalCase {
    ScriptedTransport::Answer answer;
    ErrorCode code;
};

TEST_F(ImClientTest, RefusedOrFailedSignInsReportTheErrorAndStaySignedOut) {
    const RefusalCase cases[] = {
        {ScriptedTransport::Answer::Refuse, ErrorCode::ServerAuthenticationFailure},
        {ScriptedTransport::Answer::Fail, ErrorCode::ServerNotReachable},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.code));
        // The cases share one fixture, so the previous sign-in is dropped to let the count of one
        // below hold for each case.
        delegate_->logins.clear();
        transport_->setLoginAnswer(c.answer, "scripted");

        const auto error = login("u1001");

        ASSERT_TRUE(error);
        EXPECT_EQ(error->code, c.code);
        // The service's own text passes through unchanged; only the code is the client's.
        EXPECT_EQ(error->description, "scripted");
        EXPECT_FALSE(client().isLoggedIn());
        EXPECT_FALSE(client().isLoginInProgress());
        ASSERT_EQ(delegate_->logins.size(), 1u);
        // The delegate gets the very error that the caller of login got, not a second wording of
        // it.
        EXPECT_EQ(delegate_->logins[0].second, error);
    }
}

// Three refusals in a row: an empty name, a second account while one is signed in, and a client
// that has not been registered.
TEST_F(ImClientTest, SignInsThatCannotStartAreRefusedWithoutAskingTheService) {
    EXPECT_EQ(login("")->code, ErrorCode::InvalidUsername);
    ASSERT_FALSE(login("u1001"));
    EXPECT_EQ(login("u1002")->code, ErrorCode::AlreadyLoggedIn);
    // The reset drops the registration. The transport is set again so that its record can show
    // that the last attempt never got there.
    client().resetForTesting();
    client().setTransport(transport_);
    EXPECT_EQ(login("u1001")->code, ErrorCode::NotRegistered);
    // The one attempt is the accepted sign-in of u1001; the three refused ones left no trace at
    // the service.
    EXPECT_EQ(transport_->loginAttempts().size(), 1u);
}

TEST_F(ImClientTest, ReceivedMessagesReachLiveDelegatesOnlyWhileSignedIn) {
    // Delivered with nobody signed in, so it must not turn up in the delegate's list later.
    transport_->deliverMessage(textMessage("m0", "service", "before sign-in"));
    // Background work can post to the main loop, so it has to finish before the loop is drained.
    // The other way round, a late post could slip past the checks.
    base::dispatch::waitForBackgroundIdle();
    base::RunLoop::main().runUntilIdle();
    ASSERT_FALSE(login("u1001"));

    auto shortLived = std::make_shared<RecordingDelegate>();
    client().addDelegate(shortLived);
    client().addDelegate(delegate_); // a second add keeps one entry
    shortLived.reset();              // held weakly: a gone delegate is skipped
    auto message = textMessage("m1", "service", "您好");
    message.setExt({{"em_robot_message", true}});
    transport_->deliverMessage(message);
    ASSERT_TRUE(waitFor([&] { return !delegate_->messages.empty(); }));

    // Exactly one entry settles two things: m0 was not kept back for the sign-in, and adding the
    // delegate twice did not deliver m1 twice.
    ASSERT_EQ(delegate_->messages.size(), 1u);
    EXPECT_EQ(delegate_->messages[0].messageId, "m1");
    EXPECT_EQ(delegate_->messages[0].bodies, message.bodies);
    EXPECT_EQ(delegate_->messages[0].ext(), message.ext());
    EXPECT_EQ(delegate_->messages[0].deliveryState, sdk::im::DeliveryState::Delivered);

    client().removeDelegate(delegate_.get());
    transport_->deliverMessage(textMessage("m2", "service", "after removal"));
    // An absence cannot be waited for with a condition, so both queues are emptied before checking
    // that the count stayed at one.
    base::dispatch::waitForBackgroundIdle();
    base::RunLoop::main().runUntilIdle();
    EXPECT_EQ(delegate_->messages.size(), 1u);
}

TEST_F(ImClientTest, SignInOnAnotherDeviceSignsThisClientOut) {
    ASSERT_FALSE(login("u1001"));
    transport_->simulateLoginFromOtherDevice();
    // The client signs itself out here; the test makes no logout call.
    ASSERT_TRUE(waitFor([&] { return delegate_->otherDevice == 1; }));
    EXPECT_FALSE(client().isLoggedIn());
}

TEST_F(ImClientTest, LogoutSignsOutAtOnceAndAnswersLater) {
    ASSERT_FALSE(login("u1001"));
    bool answered = false;
    client().logout(true, [&](const auto& error) {
        EXPECT_FALSE(error);
        answered = true;
    });
    // Checked before the main loop runs: the client counts as signed out as soon as logout
    // returns, while the completion is still to come.
    EXPECT_FALSE(client().isLoggedIn());
    ASSERT_TRUE(waitFor([&] { return answered; }));
    EXPECT_EQ(transport_->logoutCount(), 1);
    ASSERT_EQ(delegate_->logoffs.size(), 1u);

    // A second logout with an empty completion: the delegate is still told, this time with
    // NotLoggedIn as the error.
    client().logout(false, {});
    ASSERT_TRUE(waitFor([&] { return delegate_->logoffs.size() == 2; }));
    EXPECT_EQ(delegate_->logoffs[1]->code, ErrorCode::NotLoggedIn);
}

// Three launches in one sandbox: the first signs in with the option on, the second resumes that
// session, and the third finds nothing to resume after a sign-out.
TEST_F(ImClientTest, AutomaticSignInResumesTheStoredSessionAtTheNextLaunch) {
    client().setIsAutoLoginEnabled(true);
    ASSERT_FALSE(login("u1001"));
    // What signs the account in is readable by the app's own user only.
    const auto session = home_.path() / "Library" / "IM" / "qumfatrexo_qumfatrexo" / "session.json";
    ASSERT_TRUE(std::filesystem::exists(session));
    // Keeps just the group and others bits, which must be zero: mode 0600 passes, while 0644 would
    // leave 0044.
    EXPECT_EQ(std::filesystem::status(session).permissions() & (std::filesystem::perms::group_all |
                                                                std::filesystem::perms::others_all),
              std::filesystem::perms::none);

    // The next launch: a fresh client in the same sandbox.
    client().resetForTesting();
    client().setTransport(transport_);
    client().addDelegate(delegate_);
    ASSERT_FALSE(client().registerSDKWithAppKey(kAppKey, "apns_pro"));
    // Read straight after registration, so the option has been restored from disk before the
    // launch call makes use of it.
    EXPECT_TRUE(client().isAutoLoginEnabled());
    client().applicationDidFinishLaunching(ui::Application::shared(), nullptr);

    ASSERT_TRUE(waitFor([&] { return !delegate_->autoLogins.empty(); }));
    EXPECT_EQ(delegate_->autoLogins[0].first->username, "u1001");
    EXPECT_TRUE(client().isLoggedIn());
    // The resumed sign-in reaches the service with an empty password, unlike the first one, which
    // sent "secret".
    EXPECT_EQ(transport_->loginAttempts().back(), (std::pair<std::string, std::string>{"u1001", ""}));

    // Signing out forgets the session: the launch after that signs in nobody.
    client().logout(true);
    client().resetForTesting();
    client().setTransport(transport_);
    ASSERT_FALSE(client().registerSDKWithAppKey(kAppKey, "apns_pro"));
    client().applicationDidFinishLaunching(ui::Application::shared(), nullptr);
    // The option was on when the account signed out, so it is the missing session that keeps this
    // launch from starting a sign-in.
    EXPECT_FALSE(client().isLoginInProgress());
}

TEST_F(ImClientTest, ABrokenSessionFileMeansNoAutomaticSignIn) {
    const auto folder = home_.path() / "Library" / "IM" / "qumfatrexo_qumfatrexo";
    std::filesystem::create_directories(folder);
    // Broken in two ways: the closing brace is missing and the username is a number. autoLogin
    // reads true, so a lenient reader might go on to sign in.
    std::ofstream(folder / "session.json") << "{\"autoLogin\": true, \"username\": 42";
    // The client was registered before the file existed; after the reset, registering again makes
    // it meet the broken file.
    client().resetForTesting();
    ASSERT_FALSE(client().registerSDKWithAppKey(kAppKey, "apns_pro"));
    client().applicationDidFinishLaunching(ui::Application::shared(), nullptr);
    EXPECT_FALSE(client().isLoginInProgress());
}

TEST_F(ImClientTest, LifeCycleTokenGroupsAndPushOptionsAreKeptAndRecorded) {
    auto& application = ui::Application::shared();
    client().setIsAutoFetchBuddyList(true);
    client().applicationWillResignActive(application);
    client().applicationDidEnterBackground(application);
    EXPECT_TRUE(client().isInBackground());
    client().applicationWillEnterForeground(application);
    client().applicationDidBecomeActive(application);
    client().applicationWillTerminate(application);
    // Four raw bytes with the length given explicitly, so the string is not cut at a zero byte if
    // the sample changes. They read back below as two lower-case hex digits each: 0a, 1b, 2c, 3d.
    client().didRegisterForRemoteNotificationsWithDeviceToken(application, std::string("\x0a\x1b\x2c\x3d", 4));
    client().didFailToRegisterForRemoteNotificationsWithError(application, ui::Error{"push", 3010, "no network"});
    ui::LocalNotification notification;
    notification.alertBody = "A:hi";
    notification.userInfo["ConversationChatter"] = std::string("service");
    client().didReceiveLocalNotification(application, notification);
    // Ignoring g1 twice must leave one entry, and g2 is added and taken out again, so the list
    // ends as g1 alone.
    client().ignoreGroupPushNotification("g1", true);
    client().ignoreGroupPushNotification("g1", true);
    client().ignoreGroupPushNotification("g2", true);
    client().ignoreGroupPushNotification("g2", false);
    // Starts from the current options and changes one field, so the others go back as they were.
    auto options = client().pushNotificationOptions();
    options.displayStyle = sdk::im::PushDisplayStyle::MessageSummary;
    EXPECT_FALSE(client().updatePushOptions(options));

    EXPECT_TRUE(client().isAutoFetchBuddyList());
    EXPECT_FALSE(client().isInBackground());
    EXPECT_EQ(client().deviceToken(), "0a1b2c3d");
    EXPECT_EQ(client().ignoredGroupIds(), std::vector<std::string>{"g1"});
    EXPECT_EQ(client().pushNotificationOptions().displayStyle, sdk::im::PushDisplayStyle::MessageSummary);

    // Gathers just the operation names; the check below asks that each expected one occurs and
    // says nothing about order or repeats.
    std::vector<std::string> operations;
    for (const auto& entry : EventLog::shared().entriesFor("im")) operations.push_back(entry.operation);
    for (const char* expected : {"applicationWillResignActive", "applicationDidEnterBackground",
                                 "applicationWillEnterForeground", "applicationDidBecomeActive",
                                 "applicationWillTerminate", "didRegisterForRemoteNotificationsWithDeviceToken",
                                 "didFailToRegisterForRemoteNotificationsWithError", "didReceiveLocalNotification",
                                 "updatePushOptions"}) {
        EXPECT_NE(std::find(operations.begin(), operations.end(), expected), operations.end()) << expected;
    }
}

} // namespace

namespace {

// Sends one draft twice, first accepted and then refused by the service, and follows the returned
// objects rather than the draft, which stays unchanged.
TEST_F(ImClientTest, ASentMessageIsTheLiveObjectWhoseStateFollowsTheService) {
    auto& sending = delegate_;
    ASSERT_FALSE(login("u1001"));

    sdk::im::Message draft;
    draft.to = "9";
    draft.bodies.push_back(sdk::im::TextBody{"你好"});
    draft.setExt({{"msgtype", {{"track", {{"title", "我正在看"}}}}}});
    auto message = client().sendMessage(draft);

    ASSERT_TRUE(message);
    EXPECT_FALSE(message->messageId.empty());
    EXPECT_EQ(message->from, "u1001");
    EXPECT_EQ(message->conversationChatter, "9");
    EXPECT_TRUE(message->isOutgoing);
    // Seen before the main loop has run again, so the message is still on its way when the caller
    // gets it.
    EXPECT_EQ(message->deliveryState, sdk::im::DeliveryState::Delivering);
    ASSERT_TRUE(waitFor([&] { return !sending->sent.empty(); }));
    EXPECT_EQ(message->deliveryState, sdk::im::DeliveryState::Delivered) << "the same object the caller keeps";
    // Compares pointers: the delegate is handed the caller's own object, so a screen holding it
    // sees the new state without looking it up.
    EXPECT_EQ(sending->sent[0].first, message);
    EXPECT_FALSE(sending->sent[0].second);
    ASSERT_EQ(transport_->sentMessages().size(), 1u);
    EXPECT_EQ(transport_->sentMessages()[0].ext(), draft.ext());

    transport_->setSendSucceeds(false);
    auto failed = client().sendMessage(draft);
    // The draft carries no id of its own, so sending it again makes a separate message and does
    // not retry the first.
    EXPECT_NE(failed->messageId, message->messageId);
    ASSERT_TRUE(waitFor([&] { return sending->sent.size() == 2; }));
    EXPECT_EQ(failed->deliveryState, sdk::im::DeliveryState::Failed);

    message->setExt({{"isPlayed", true}});
    EXPECT_TRUE(client().updateMessageExt(message));
    // This message was never sent or received here, so there is nothing stored to update and the
    // call answers false.
    EXPECT_FALSE(client().updateMessageExt(std::make_shared<sdk::im::Message>(textMessage("x", "9", "?"))));
}

// No sign-in takes place, yet the caller still gets a message object; the refusal arrives through
// its state and the delegate.
TEST_F(ImClientTest, AMessageSentWhileSignedOutFails) {
    auto& sending = delegate_;
    sdk::im::Message draft;
    draft.to = "9";
    draft.bodies.push_back(sdk::im::TextBody{"你好"});
    auto message = client().sendMessage(draft);
    ASSERT_TRUE(waitFor([&] { return !sending->sent.empty(); }));
    EXPECT_EQ(message->deliveryState, sdk::im::DeliveryState::Failed);
    // The failure was decided in the client: the service never saw the message.
    EXPECT_TRUE(transport_->sentMessages().empty());
}

} // namespace

namespace {

// Signing out while the service is still handing over (the app signs out right after the automatic sign-in at
// launch): what the session delivered before it ended is the account's, stored for its next sign-in and told to
// nobody now; after the session has ended nothing more is stored.
TEST_F(ImClientTest, WhatTheServiceHandsOverWhileSigningOutIsKeptForTheNextSignIn) {
    ASSERT_FALSE(login("u1001"));
    transport_->deliverOfflineMessages({textMessage("kept1", "service", "您不在时的消息")});
    transport_->deliverMessage(textMessage("kept2", "service", "又一条"));
    // Only the background work is drained here. Running the main loop as well would hand both
    // messages to the delegate before the sign-out and miss the case under test.
    base::dispatch::waitForBackgroundIdle(); // on the main loop's queue, behind the sign-out below

    bool signedOut = false;
    client().logout(false, [&](const auto&) { signedOut = true; });
    // Waiting runs the main loop, so the two queued messages are handled after logout was called
    // and before the checks that nobody was told.
    ASSERT_TRUE(waitFor([&] { return signedOut; }));
    EXPECT_TRUE(delegate_->messages.empty());
    EXPECT_TRUE(delegate_->offline.empty());
    // The session is over once the completion has run, so this one must be dropped; both queues
    // are drained to give it every chance to be stored by mistake.
    transport_->deliverMessage(textMessage("late", "service", "会话结束之后"));
    base::dispatch::waitForBackgroundIdle();
    base::RunLoop::main().runUntilIdle();

    ASSERT_FALSE(login("u1001"));
    auto conversation = client().conversationForChatter("service");
    ASSERT_TRUE(conversation);
    // Messages that were stored without being announced still count as unread: kept1 and kept2
    // make 2.
    EXPECT_EQ(conversation->unreadMessagesCount(), 2);
    // The largest timestamp means no upper bound in time, and 20 leaves ample room for a wrongly
    // stored third message to show up.
    const auto stored = conversation->loadMessagesBefore(std::numeric_limits<std::int64_t>::max(), 20);
    std::set<std::string> ids;
    for (const auto& message : stored) {
        ids.insert(message->messageId);
        EXPECT_EQ(message->to, "u1001");
        EXPECT_FALSE(message->isOutgoing);
    }
    // A set, because the order of the two does not matter here; equality also rules out "late".
    EXPECT_EQ(ids, (std::set<std::string>{"kept1", "kept2"}));
}

} // namespace
