// The IM facade over the scripted service: its three ways of signing in (and what a sign-in does on success), the
// unread state, the conversation order, the titles file and the conversation-list file.

#include <gtest/gtest.h>

#include <set>

#include <nlohmann/json.hpp>

#include "app/chat/TTInstantMessage.h"
#include "app/kit/AppDelegate.h"
#include "app/kit/TTCacheUtil.h"
#include "platform/sdk/EventLog.h"
#include "platform/sdk/im/Client.h"
#include "platform/sdk/im/ScriptedTransport.h"
#include "platform/testing/UiDriver.h"
#include "platform/ui/PresentedAlert.h"
#include "platform/ui/Screen.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"

namespace {

using sdk::im::ScriptedTransport;

// The app's window with a plain screen, and nothing else of the start-up.
class FacadeTestApp : public AppDelegate {
public:
    bool didFinishLaunching(ui::Application&, const base::Json&) override {
        auto window = ui::Window::create(ui::Screen::main().bounds());
        window->setRootViewController(std::make_shared<ui::ViewController>());
        window->makeKeyAndVisible();
        setWindow(window);
        return true;
    }
};

// The client and the facade under test are process-wide singletons, so sign-ins, settings and
// cached lists would leak from one test into the next. The fixture resets both before and after
// each test and gives the client a fresh scripted transport each time.
class ImFacadeTest : public ::testing::Test {
protected:
    void SetUp() override {
        driver.launch([] { return std::make_shared<FacadeTestApp>(); });
        client().resetForTesting();
        facade().resetForTesting();
        // The call returns an error, so a false value means the registration went through. It
        // comes after the client's reset, which would otherwise wipe it out.
        ASSERT_FALSE(client().registerSDKWithAppKey("kelvora#test", "apns_pro"));
        transport = std::make_shared<ScriptedTransport>();
        // The fixture keeps its own pointer to the transport the client uses, so a test can change
        // the next answer and read the attempt and logout counts while the client is working.
        client().setTransport(transport);
    }
    void TearDown() override {
        // Work a test has left queued runs out first, while the client still has its transport and
        // the facade its state.
        driver.runUntilIdle();
        facade().resetForTesting();
        client().resetForTesting();
    }

    static sdk::im::Client& client() { return sdk::im::Client::shared(); }
    static TTInstantMessage& facade() { return TTInstantMessage::sharedInstantMessage(); }

    // Signs in past the facade, as the library's own automatic sign-in does.
    void libraryLogin(const std::string& account) {
        bool done = false;
        // The callback fires on either outcome, since both of its arguments are ignored. A caller
        // that needs a successful sign-in must script Accept beforehand.
        client().login(account, "pw", [&](const auto&, const auto&) { done = true; });
        ASSERT_TRUE(driver.runUntil([&] { return done; }));
    }
    // Only a success callback is passed, so a refused sign-in ends in the ASSERT. Asking for the
    // account the facade is already signed in as calls nothing back and would fail here too. A
    // failed ASSERT leaves this helper, not the test that called it.
    void facadeLogin(const std::string& account) {
        bool done = false;
        facade().easeMobLoginWithUserName(account, "pw", [&] { done = true; });
        ASSERT_TRUE(driver.runUntil([&] { return done; }));
    }
    // A message from `chatter`, stamped `timestamp`, received while signed in.
    void receive(const std::string& id, const std::string& chatter, std::int64_t timestamp) {
        sdk::im::Message message;
        message.messageId = id;
        message.from = chatter;
        message.timestamp = timestamp;
        message.bodies.push_back(sdk::im::TextBody{"hi"});
        // The count is taken before delivery and the wait is for it to rise. Waiting for a mere
        // entry would end at once from the second message on, before that message had arrived.
        const auto before = sdk::EventLog::shared().entriesFor("im", "didReceiveMessage").size();
        transport->deliverMessage(message);
        ASSERT_TRUE(driver.runUntil(
            [&] { return sdk::EventLog::shared().entriesFor("im", "didReceiveMessage").size() > before; }));
    }

    testing::UiDriver driver;
    std::shared_ptr<ScriptedTransport> transport;
};

TEST_F(ImFacadeTest, SignInTakesOneOfThreeWaysAndSucceedsOrFailsEachAsItShould) {
    // The state each row starts from. The call under test always asks for im_1, the U of the row
    // names; im_0 plays the other account.
    enum class Before { SignedOut, SignedInThroughFacade, SignedInByLibrary, SignedInAsAnother, LibraryMovedOn };
    struct Case {
        const char* name;
        Before before;
        ScriptedTransport::Answer answer;
        int successes;
        int failures;
        std::size_t attempts; // sign-ins asked of the service by the call
        int logouts;
        bool alert; // "即时通讯登录失败" with "OK", no title
    };
    using A = ScriptedTransport::Answer;
    // A logout is expected wherever the library holds a session that the facade did not open for
    // im_1, even if that session is im_1's own. The already-U row scripts Refuse on purpose: a
    // needless sign-in would show up as a failure and an attempt instead of passing unnoticed.
    const Case cases[] = {
        {"not signed in, accepted", Before::SignedOut, A::Accept, 1, 0, 1, 0, false},
        {"not signed in, refused", Before::SignedOut, A::Refuse, 0, 1, 1, 0, false},
        {"not signed in, unreachable", Before::SignedOut, A::Fail, 0, 1, 1, 0, false},
        {"already U through the facade", Before::SignedInThroughFacade, A::Refuse, 0, 0, 0, 0, false},
        {"U by the library's own sign-in", Before::SignedInByLibrary, A::Accept, 1, 0, 1, 1, false},
        {"another id, accepted", Before::SignedInAsAnother, A::Accept, 1, 0, 1, 1, false},
        {"another id, refused", Before::SignedInAsAnother, A::Refuse, 0, 1, 1, 1, true},
        // Signed in as U through the facade, then as another account by the library itself: the chat would speak
        // for the wrong account, so U signs in again.
        {"U through the facade, the library as another since", Before::LibraryMovedOn, A::Accept, 1, 0, 1, 1, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The rows share one client, facade and transport, so each first undoes the session of the
        // row before.
        client().logout(false);
        driver.runUntilIdle();
        facade().resetForTesting();
        client().setIsAutoLoginEnabled(false);
        // The preparing sign-ins below have to succeed, whatever answer the previous row left
        // scripted.
        transport->setLoginAnswer(A::Accept);
        if (c.before == Before::SignedInThroughFacade) facadeLogin("im_1");
        if (c.before == Before::SignedInByLibrary) libraryLogin("im_1");
        if (c.before == Before::SignedInAsAnother) facadeLogin("im_0");
        // The facade still remembers im_1 while the client is signed out behind its back and then
        // in as im_0. Comparing the asked-for id with the facade's own memory alone would wrongly
        // skip this sign-in.
        if (c.before == Before::LibraryMovedOn) {
            facadeLogin("im_1");
            client().logout(false);
            driver.runUntilIdle();
            libraryLogin("im_0");
        }
        // A preparing sign-in through the facade switches this on. It goes off again so that the
        // check after success can be met only by the call under test.
        client().setIsAutoLoginEnabled(false);
        // Cleared after the preparation, so the single migration and the single load expected
        // below belong to the tested call.
        sdk::EventLog::shared().clear();
        transport->setLoginAnswer(c.answer);
        // These counts run on over all rows and include the preparing sign-ins, so the row is
        // judged by the difference.
        const auto attemptsBefore = transport->loginAttempts().size();
        const int logoutsBefore = transport->logoutCount();

        int successes = 0;
        int failures = 0;
        facade().easeMobLoginWithUserName("im_1", "pw", [&] { ++successes; }, [&](const auto&) { ++failures; });
        // The row that expects no callback has nothing to wait for. Running until idle afterwards
        // gives an unwanted or a second callback the time to appear in the counts.
        if (c.successes + c.failures > 0) {
            ASSERT_TRUE(driver.runUntil([&] { return successes + failures > 0; }));
        }
        driver.runUntilIdle();

        EXPECT_EQ(successes, c.successes);
        EXPECT_EQ(failures, c.failures);
        EXPECT_EQ(transport->loginAttempts().size() - attemptsBefore, c.attempts);
        EXPECT_EQ(transport->logoutCount() - logoutsBefore, c.logouts);
        const auto alerts = driver.alerts();
        ASSERT_EQ(alerts.size(), c.alert ? 1u : 0u);
        if (c.alert) {
            EXPECT_EQ(alerts[0]->alertTitle(), "");
            EXPECT_EQ(alerts[0]->alertMessage(), "即时通讯登录失败");
            EXPECT_EQ(alerts[0]->alertButtonTitles(), std::vector<std::string>{"OK"});
            // The alert has to be closed here, or the next row would count it as its own.
            EXPECT_TRUE(driver.tapAlertButton("OK"));
        }
        // The already-U row enters neither this block nor the next; its counts alone describe it.
        if (c.successes) {
            EXPECT_EQ(facade().IMID(), "im_1");
            EXPECT_TRUE(facade().loginSuccess());
            EXPECT_TRUE(client().isAutoLoginEnabled());
            EXPECT_EQ(sdk::EventLog::shared().entriesFor("im", "migrateDatabaseToLatestSDK").size(), 1u);
            EXPECT_EQ(sdk::EventLog::shared().entriesFor("im", "loadDataFromDatabase").size(), 1u);
        }
        if (c.failures) {
            EXPECT_FALSE(facade().loginSuccess());
            EXPECT_TRUE(sdk::EventLog::shared().entriesFor("im", "migrateDatabaseToLatestSDK").empty());
        }
        EXPECT_FALSE(facade().isLoginSuccess()) << "nothing sets it";
    }
}

TEST_F(ImFacadeTest, SignInsAskedForWhileOneIsUnderWayWaitForIt) {
    int first = 0;
    int second = 0;
    int other = 0;
    // The driver does not run between the three calls, so the first sign-in is still under way
    // when the others are asked for.
    facade().easeMobLoginWithUserName("im_1", "pw", [&] { ++first; });
    facade().easeMobLoginWithUserName("im_1", "pw", [&] { ++second; });
    facade().easeMobLoginWithUserName("im_2", "pw2", [&] { ++other; });
    // Waiting for the last one is enough: im_2 starts only after the im_1 sign-in has ended and
    // its callbacks have run.
    ASSERT_TRUE(driver.runUntil([&] { return other == 1; }));
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, 1) << "joined the first";
    // Three calls make two attempts, in the order asked: the second call shares the first one's
    // attempt, while im_2 gets its own.
    EXPECT_EQ(transport->loginAttempts(), (std::vector<std::pair<std::string, std::string>>{{"im_1", "pw"}, {"im_2", "pw2"}}));
    EXPECT_EQ(facade().IMID(), "im_2") << "the last account asked for wins";
    EXPECT_EQ(client().loginInfo()->username, "im_2");
}

TEST_F(ImFacadeTest, ConversationsComeNewestFirstAndTheUnreadStateIsReal) {
    EXPECT_FALSE(facade().hasUnreadMessage()) << "signed out: no conversations";
    facadeLogin("im_1");
    EXPECT_FALSE(facade().hasUnreadMessage()) << "no stored conversations";
    receive("a1", "shop_a", 5'000);
    receive("b1", "shop_b", 9'000);
    receive("c1", "shop_c", 5'000);
    // Asking for an unknown chatter creates its conversation, which gives the list two entries
    // without any message to sort by.
    client().conversationForChatter("empty_d");
    client().conversationForChatter("empty_e");

    const auto list = facade().loadConversations();
    std::vector<std::string> order;
    for (const auto& conversation : list) order.push_back(conversation->chatter());
    ASSERT_EQ(order.size(), 5u);
    EXPECT_EQ(order[0], "shop_b");
    // Equal times in either order, conversations without a message last.
    EXPECT_EQ((std::set<std::string>{order[1], order[2]}), (std::set<std::string>{"shop_a", "shop_c"}));
    EXPECT_EQ((std::set<std::string>{order[3], order[4]}), (std::set<std::string>{"empty_d", "empty_e"}));

    EXPECT_TRUE(facade().hasUnreadMessage());
    EXPECT_EQ(facade().conversations().size(), 5u) << "refreshed by the unread check";
    for (const auto& conversation : facade().conversations()) conversation->markAllMessagesAsRead();
    EXPECT_FALSE(facade().hasUnreadMessage());
}

TEST_F(ImFacadeTest, TitlesLiveInTheirFileAndTheConversationListIsOnlyRead) {
    // The number under "broken" is no title. That entry is dropped and the rest of the file is
    // still used.
    ASSERT_TRUE(TTCacheUtil::writeJson({{"shop_1", "眼镜店"}, {"broken", 5}}, TTInstantMessage::kNickNameFileName));
    EXPECT_EQ(facade().nickNameDictionary(), (std::map<std::string, std::string>{{"shop_1", "眼镜店"}}));

    facade().setNickNameDictionary(std::map<std::string, std::string>{{"9", "Kelvora"}});
    // Read straight from the file, past the facade, to show that the setter wrote it and replaced
    // the old titles instead of merging into them.
    EXPECT_EQ(TTCacheUtil::jsonFromFile(TTInstantMessage::kNickNameFileName), (base::Json{{"9", "Kelvora"}}));
    // No value, unlike an empty map, means that the file itself is removed.
    facade().setNickNameDictionary(std::nullopt);
    EXPECT_FALSE(TTCacheUtil::jsonFromFile(TTInstantMessage::kNickNameFileName));
    EXPECT_TRUE(facade().nickNameDictionary().empty()) << "a missing file reads as no titles";

    EXPECT_EQ(facade().loadMessageConversationList(), base::Json::array());
    // The elements are not checked: a string and a number come back just as stored. Only the outer
    // type matters, as the object written next shows by reading as an empty list.
    ASSERT_TRUE(TTCacheUtil::writeJson(base::Json::array({"a", 1}), TTInstantMessage::kConversationsFileName));
    EXPECT_EQ(facade().loadMessageConversationList(), base::Json::array({"a", 1}));
    ASSERT_TRUE(TTCacheUtil::writeJson({{"not", "a list"}}, TTInstantMessage::kConversationsFileName));
    EXPECT_TRUE(facade().loadMessageConversationList().empty());
}

} // namespace
