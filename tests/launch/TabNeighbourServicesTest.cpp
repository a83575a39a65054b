/*
 * Drives the neighbours of the tab screens (chat sign-in, message centre, alerts, device sounds,
 * payment responses, storyboards) through a launched app instead of mocks of each one. Chat
 * traffic ends in a scripted transport: a test sets the answer it wants, calls the shared facade,
 * then pumps the driver until a callback, an alert or a new screen turns up. Because the services
 * are process-wide singletons, the fixture resets the ones it relies on before launching the app,
 * and clears the chat ones again afterwards. The counters on the transport run on within a test,
 * so comparisons use differences or snapshots.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "app/account/TTPayObject.h"
#include "app/api/records/KVRUser.h"
#include "app/cart/MyOrderController.h"
#include "app/chat/ChatViewController.h"
#include "app/chat/EMAlertView.h"
#include "app/chat/EMCDDeviceManager.h"
#include "app/chat/TTInstantMessage.h"
#include "app/chat/TTMessageCentreObject.h"
#include "app/kit/TTCacheUtil.h"
#include "app/kit/UIViewControllerTTLoading.h"
#include "platform/media/SystemSound.h"
#include "platform/sdk/im/Client.h"
#include "platform/sdk/im/ScriptedTransport.h"
#include "platform/testing/UiDriver.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/PresentedAlert.h"
#include "platform/ui/ProgressHud.h"
#include "tests/launch/TabTestApp.h"

namespace {

using sdk::im::ScriptedTransport;

class TabNeighbourServicesTest : public ::testing::Test {
protected:
    void SetUp() override {
        auto& client = sdk::im::Client::shared();
        client.resetForTesting();
        // A true value here stands for a registration error. As a fatal assertion in SetUp it also
        // keeps the test body from running against a half-prepared client.
        ASSERT_FALSE(client.registerSDKWithAppKey("kelvora#test", "apns_pro"));
        transport = std::make_shared<ScriptedTransport>();
        // The fixture keeps its own reference to the transport, so a test can change the scripted
        // answer and read the attempts after the client has been given it.
        client.setTransport(transport);
        TTInstantMessage::sharedInstantMessage().resetForTesting();
        TTPayObject::sharedPayObject().resetForTesting();
        media::SystemSound::resetForTesting();
        app = std::make_shared<TabTestApp>();
        // The factory hands over the object the fixture already holds, which is how tests reach
        // app->tabs once launching has filled it in.
        driver.launch([this] { return app; });
        home = driver.visibleViewController();
    }
    void TearDown() override {
        sdk::im::Client::shared().resetForTesting();
        TTInstantMessage::sharedInstantMessage().resetForTesting();
    }

    // The callback sets done for success and failure alike, so the isLoggedIn check is what tells
    // them apart. The transport must be answering with Accept when this is called. A failed
    // assertion leaves just this helper, and the calling test goes on.
    void signIn(const std::string& account) {
        bool done = false;
        sdk::im::Client::shared().login(account, "pw", [&done](auto&&, auto&&) { done = true; });
        ASSERT_TRUE(driver.runUntil([&done] { return done; }));
        ASSERT_TRUE(sdk::im::Client::shared().isLoggedIn());
    }
    // Gives the app a user carrying chat credentials without signing the chat client in, so the
    // next chat or message centre call has to log in by itself with im_42 and secret.
    void storeUserWithChatAccount() {
        auto user = std::make_shared<KVRUser>();
        user->userID = 42;
        user->userIMID = "im_42";
        user->userIMPassword = "secret";
        app->setUser(user);
    }
    // Comparing the whole list checks two things at once: the expected alert is up, and no second
    // one is stacked beside it.
    std::vector<std::string> alertTitles() const {
        std::vector<std::string> titles;
        for (const auto& alert : driver.alerts()) titles.push_back(alert->alertTitle());
        return titles;
    }

    testing::UiDriver driver;
    std::shared_ptr<ScriptedTransport> transport;
    std::shared_ptr<TabTestApp> app;
    std::shared_ptr<ui::ViewController> home;
};

TEST_F(TabNeighbourServicesTest, ChatSignInPaths) {
    // One row holds the starting account, the scripted answer and the expected counts. newAttempts
    // and logouts are increases during the facade call, not totals.
    struct Case {
        const char* name;
        std::optional<std::string> signedInAs;
        ScriptedTransport::Answer answer;
        int successes;
        int failures;
        std::size_t newAttempts;
        int logouts;
    };
    // Staying on im_1 expects zeros throughout: neither callback runs and nothing reaches the
    // transport. Moving from im_0 to im_1 expects one logout, one new attempt and one success.
    const Case cases[] = {
        {"signed out, accepted", std::nullopt, ScriptedTransport::Answer::Accept, 1, 0, 1, 0},
        {"signed out, refused", std::nullopt, ScriptedTransport::Answer::Refuse, 0, 1, 1, 0},
        {"already that account", "im_1", ScriptedTransport::Answer::Accept, 0, 0, 0, 0},
        {"another account", "im_0", ScriptedTransport::Answer::Accept, 1, 0, 1, 1},
    };
    auto& client = sdk::im::Client::shared();
    auto& facade = TTInstantMessage::sharedInstantMessage();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A successful row leaves im_1 signed in with auto login on. Without undoing both, the
        // refused row would start from the wrong account and its auto login check would see the
        // previous row's value.
        client.logout(false);
        client.setIsAutoLoginEnabled(false);
        // The preparatory sign-in needs an accepting transport whatever the last row scripted: the
        // refused row leaves Refuse behind, and the row after it signs in as im_1 first.
        transport->setLoginAnswer(ScriptedTransport::Answer::Accept);
        if (c.signedInAs) signIn(*c.signedInAs);
        transport->setLoginAnswer(c.answer, "bad password");
        // Taken after the preparation so that its own login and logout do not count. In the last
        // row the im_0 login is already included here, and the im_1 login alone makes the
        // difference 1.
        const auto attemptsBefore = transport->loginAttempts().size();
        const int logoutsBefore = transport->logoutCount();

        int successes = 0;
        int failures = 0;
        std::optional<sdk::im::Error> error;
        facade.easeMobLoginWithUserName("im_1", "pw", [&] { ++successes; },
                                        [&](const sdk::im::Error& e) {
                                            ++failures;
                                            error = e;
                                        });
        // The row for the account already signed in expects no callback, so waiting for one there
        // would fail the test.
        if (c.successes + c.failures > 0) {
            ASSERT_TRUE(driver.runUntil([&] { return successes + failures > 0; }));
        }
        // Lets work still queued finish before counting, so a callback delivered twice or a
        // surplus login shows up in the numbers below.
        driver.runUntilIdle();
        EXPECT_EQ(successes, c.successes);
        EXPECT_EQ(failures, c.failures);
        EXPECT_EQ(transport->loginAttempts().size() - attemptsBefore, c.newAttempts);
        EXPECT_EQ(transport->logoutCount() - logoutsBefore, c.logouts);
        if (c.successes) {
            EXPECT_TRUE(facade.loginSuccess());
            EXPECT_EQ(client.loginInfo()->username, "im_1");
            EXPECT_TRUE(client.isAutoLoginEnabled());
        }
        if (c.failures) {
            EXPECT_FALSE(facade.loginSuccess());
            ASSERT_TRUE(error);
            EXPECT_EQ(error->code, sdk::im::ErrorCode::ServerAuthenticationFailure);
            EXPECT_FALSE(client.isAutoLoginEnabled());
        }
    }
    EXPECT_FALSE(facade.hasUnreadMessage()) << "no conversation holds unread messages";
}

TEST_F(TabNeighbourServicesTest, ChatTitlesComeFromTheirFileAndNewOnesAreWrittenBack) {
    // The entry with the number 5 is there to be skipped: a value that is not a string must not
    // spoil the titles beside it.
    ASSERT_TRUE(TTCacheUtil::writeJson({{"shop_1", "眼镜店"}, {"broken", 5}}, TTInstantMessage::kNickNameFileName));
    // With the client signed in beforehand, chatWithChatter can present at once, which is why the
    // presented controller is read below without pumping the driver.
    signIn("im_42");
    auto& facade = TTInstantMessage::sharedInstantMessage();
    EXPECT_EQ(facade.nickNameDictionary(), (std::map<std::string, std::string>{{"shop_1", "眼镜店"}}));

    // No title is passed, so the one checked on the chat screen can come from the nickname file
    // alone.
    facade.chatWithChatter("shop_1", std::nullopt, home);
    auto navigation = std::dynamic_pointer_cast<ui::NavigationController>(app->tabs->presentedViewController());
    ASSERT_TRUE(navigation) << "presented over the tabs, the screen's outermost parent";
    auto chat = std::dynamic_pointer_cast<ChatViewController>(navigation->topViewController());
    ASSERT_TRUE(chat);
    EXPECT_EQ(chat->chatter(), "shop_1");
    EXPECT_EQ(chat->title(), "眼镜店");
    // Clears the first chat so that the presentation asserted further down belongs to shop_2.
    home->dismissViewController(false);
    driver.runUntilIdle();

    facade.chatWithChatter("shop_2", "新店", home);
    ASSERT_TRUE(app->tabs->presentedViewController());
    // The file now mirrors the dictionary: shop_2 has been added, and the numeric entry is gone
    // because it was not taken in when reading.
    EXPECT_EQ(TTCacheUtil::jsonFromFile(TTInstantMessage::kNickNameFileName),
              (base::Json{{"shop_1", "眼镜店"}, {"shop_2", "新店"}}));
}

TEST_F(TabNeighbourServicesTest, ChatSignsInFirstBehindAnOverlay) {
    storeUserWithChatAccount();
    // Refuse has to come first. After an accepted round the client would be signed in, and the
    // next call would have no login to make.
    for (auto answer : {ScriptedTransport::Answer::Refuse, ScriptedTransport::Answer::Accept}) {
        const bool accepted = answer == ScriptedTransport::Answer::Accept;
        SCOPED_TRACE(accepted ? "accepted" : "refused");
        transport->setLoginAnswer(answer);
        TTInstantMessage::sharedInstantMessage().chatWithChatter("shop_1", "眼镜店", home);
        // Checked before the driver runs, while the login is still unanswered.
        EXPECT_FALSE(driver.findContaining(TTInstantMessage::kLoggingInText).empty()) << "the facade's overlay";
        // Waits for either outcome, so a wrong one fails at the checks below with its round named
        // instead of as a timeout.
        ASSERT_TRUE(driver.runUntil([&] { return app->tabs->presentedViewController() || !driver.alerts().empty(); }));
        driver.advance(1);
        EXPECT_TRUE(driver.findContaining(TTInstantMessage::kLoggingInText).empty());
        EXPECT_EQ(transport->loginAttempts().back(), (std::pair<std::string, std::string>{"im_42", "secret"}));
        EXPECT_EQ(app->tabs->presentedViewController() != nullptr, accepted);
        if (!accepted) {
            EXPECT_EQ(alertTitles(), (std::vector<std::string>{TTInstantMessage::kLoginFailedAlertTitle}));
            // Closing the alert matters for the next round too: left open, it would satisfy the
            // wait above at once.
            ASSERT_TRUE(driver.tapAlertButton(TTInstantMessage::kLoginFailedButton));
        }
    }
}

TEST_F(TabNeighbourServicesTest, MessageCentreOpensOnceSignedIn) {
    storeUserWithChatAccount();
    auto& entry = TTMessageCentreObject::sharedMessageCentreObject();

    // Uses Fail where the other chat tests use Refuse, showing that a connection problem leads to
    // the same alert as rejected credentials.
    transport->setLoginAnswer(ScriptedTransport::Answer::Fail, "offline");
    entry.goMessageCentreWithViewController(home);
    EXPECT_FALSE(driver.findContaining(TTMessageCentreObject::kLoggingInText).empty()) << driver.dumpViewTree();
    ASSERT_TRUE(driver.runUntil([&] { return !driver.alerts().empty(); }));
    driver.advance(1);
    EXPECT_EQ(alertTitles(), (std::vector<std::string>{TTInstantMessage::kLoginFailedAlertTitle}));
    EXPECT_TRUE(driver.findContaining(TTMessageCentreObject::kLoggingInText).empty());
    EXPECT_EQ(driver.navigationStack().size(), 1u);
    ASSERT_TRUE(driver.tapAlertButton(TTInstantMessage::kLoginFailedButton));

    transport->setLoginAnswer(ScriptedTransport::Answer::Accept);
    entry.goMessageCentreWithViewController(home);
    // Two controllers means the home screen plus the message centre pushed over it; after the
    // failed attempt above the count had stayed at 1.
    ASSERT_TRUE(driver.runUntil([&] { return driver.navigationStack().size() == 2; }));
    driver.advance(1);
    EXPECT_EQ(driver.visibleViewController()->typeName(), "MessageCenterViewController");
    EXPECT_TRUE(driver.visibleViewController()->hidesBottomBarWhenPushed());
    EXPECT_TRUE(driver.findContaining(TTMessageCentreObject::kLoggingInText).empty());

    // Signed in now: a second visit pushes at once, without another sign-in.
    const auto attempts = transport->loginAttempts().size();
    // Popped without animation, and the stack is read right after the next call with no pumping,
    // so a push that waited for a sign-in would still show 1.
    home->navigationController()->popViewController(false);
    entry.goMessageCentreWithViewController(home);
    EXPECT_EQ(driver.navigationStack().size(), 2u);
    EXPECT_EQ(transport->loginAttempts().size(), attempts);
}

TEST_F(TabNeighbourServicesTest, AlertReportsTheTappedButton) {
    std::optional<int> tapped;
    // Indexes follow the displayed order with the cancel button first: 取消 is 0, 删除 is 1 and 稍后 is
    // 2, so tapping the last one must report 2.
    auto alert = EMAlertView::showAlertWithTitle("提示", "确定删除吗？", [&](int index, ui::AlertView&) { tapped = index; },
                                                 std::string("取消"), {"删除", "稍后"});
    EXPECT_EQ(alert->alertButtonTitles(), (std::vector<std::string>{"取消", "删除", "稍后"}));
    ASSERT_TRUE(driver.tapAlertButton("稍后"));
    EXPECT_EQ(tapped, 2);

    // An alert without a button could never close: none is shown.
    const std::size_t shown = driver.alerts().size();
    EXPECT_EQ(EMAlertView::showAlertWithTitle("提示", "", {}, std::nullopt, {}), nullptr);
    EXPECT_EQ(driver.alerts().size(), shown);
}

TEST_F(TabNeighbourServicesTest, DeviceSoundsAndSmallServices) {
    auto& device = EMCDDeviceManager::sharedInstance();
    // A sound that starts returns a nonzero id; 0 is the answer when there is nothing to play, as
    // the block below checks.
    EXPECT_NE(device.playNewMessageSound(), 0u);
    device.playVibration();
    ASSERT_EQ(media::SystemSound::played().size(), 2u);
    EXPECT_EQ(media::SystemSound::played()[0].file.filename(), "kvr.caf");
    EXPECT_TRUE(media::SystemSound::played()[1].vibration);
    {
        // Points the bundle at a folder without the sound for the length of this block; the
        // destructor takes that path away again.
        TabTestResources resources(driver.home().path() / "resources");
        EXPECT_EQ(device.playNewMessageSound(), 0u) << "no sound resource: nothing plays";
        EXPECT_EQ(media::SystemSound::played().size(), 2u);
    }

    MyOrderController orders;
    EXPECT_FALSE(orders.orderID());
    // This is 2^53 + 1, the first whole number a double cannot hold. Passing through one would
    // give back 9007199254740992, so the check proves the id stays an integer.
    orders.setOrderID(9'007'199'254'740'993);
    EXPECT_EQ(orders.orderID(), 9'007'199'254'740'993);

    auto& pay = TTPayObject::sharedPayObject();
    // Three kinds of response go through the same entry point. Payment and sign-in answers are
    // kept apart, so the payment is still readable after two later responses, and the share
    // response disturbs neither.
    sdk::wechat::PayResp paid;
    paid.returnKey = "k";
    pay.onResp(paid);
    sdk::wechat::SendAuthResp auth;
    auth.code = "c0de";
    pay.onResp(auth);
    pay.onResp(sdk::wechat::SendMessageToWXResp{});
    ASSERT_TRUE(pay.lastPayResponse());
    EXPECT_EQ(pay.lastPayResponse()->returnKey, "k");
    ASSERT_TRUE(pay.lastAuthResponse());
    EXPECT_EQ(pay.lastAuthResponse()->code, "c0de");
}

TEST_F(TabNeighbourServicesTest, EveryScreenOfTheStoryboardsIsRegistered) {
    // Pairs of storyboard name and scene identifier. Launching in SetUp has already registered the
    // storyboards, so a new screen opened by identifier just needs a row here.
    const std::pair<const char*, const char*> scenes[] = {
        {"Main", "KVRTabBarController"}, {"Home_Dec", "KVRHomeViewController"},
        {"Cart3.0", "Cart3ViewController"}, {"MyOrder", "MyOrderController"},
        {"Mine", "MineViewController"},  {"Message", "MessageCenterViewController"},
        {"Home", "HomeWebViewController"},
        // What the user centre's rows and buttons open.
        {"MineSub", "KVRShareGetGiftViewController"}, {"MineSub", "KVREnterInvitationCodeViewController"},
        {"MineSub", "KVRMineFlowViewController"}, {"Mine", "UserInfoViewController"},
        {"Mine", "KVRSettingViewController"}, {"Mine", "KVRWaitCommentViewController"},
        {"Mine", "KVRAfterMarketViewController"}, {"Cart3.0", "PendingPaymentListViewController"},
        {"Cart3.0", "KVRWaitReceivingViewController"}, {"OptometryList", "OptometryListViewController"},
        // What the home screen, its web page and the search results open.
        {"Filter", "FilterViewController"}, {"Filter", "SearchViewController"},
        {"PdhMore", "PDHMoreViewController"}, {"PdhMore", "KVRPDHDetaileViewController"},
        {"Home_Dec", "KVRSpikeListViewController"}, {"Home_Dec", "KVRCouponListViewController"},
        {"Theme", "ThemeMoreViewController"}, {"Theme", "ThemeDetailViewController"},
        {"KVRNewUserStoryboard", "KVRnewUserExclusiveViewController"},
    };
    for (const auto& [storyboard, identifier] : scenes) {
        SCOPED_TRACE(identifier);
        auto board = ui::Storyboard::named(storyboard);
        // Fatal because the next line dereferences the board; the first missing one therefore ends
        // the test, with the identifier from the trace in its message.
        ASSERT_TRUE(board);
        auto scene = board->instantiate(identifier);
        ASSERT_TRUE(scene);
        // The identifier doubles as the class name, which catches a scene registered under the
        // right name but building another screen.
        EXPECT_EQ(scene->typeName(), identifier);
    }
}

} // namespace
