// The login screen's mobile-code sign-in against the loopback shop: input limits, the SMS and voice code requests
// with their shared 60-second countdown on the manual clock, and the sign-in's success, reward and failure paths.

#include "tests/account/AccountTestApp.h"

#include <filesystem>
#include <fstream>
#include <mutex>

#include "app/account/KVRLoginViewController.h"
#include "app/account/TTAdressTool.h"
#include "app/api/ApiLog.h"
#include "platform/base/LogMasking.h"
#include "app/kit/TTCacheUtil.h"
#include "app/rewards/KVRGetFlowView.h"

namespace accounttest {
namespace {

// Works the login screen through its fields and buttons while a local server gives prepared
// answers. The set-up opens the screen through the sign-in gate with no user installed, so
// gateCalls shows what the waiting caller is told and when. A typical test prepares the reply,
// types, taps a button by its id, waits for the answer, and then looks at the request, the alerts
// or toasts, the current user and the visible screen. The reply has to be prepared before the tap,
// and an open alert closed before the next one. The log-mask test at the side needs no screen.
constexpr const char* kLoginPhone = "13812345678";

// Starts every test on a login screen that the gate presented, with nobody signed in.
class LoginScreenTest : public AccountScreenTest {
protected:
    void SetUp() override {
        AccountScreenTest::SetUp();
        // With a signed-in user the gate would pass at once and there would be no login screen to
        // find.
        app->setUser<KVRUser>(nullptr);
        KVRLoginMaster::executionWithCurrentVC(root, [this](bool isLogin) { gateCalls.push_back(isLogin); });
        driver->settle();
        login = std::dynamic_pointer_cast<KVRLoginViewController>(driver->visibleViewController());
        // A fatal failure during set-up keeps the test body from running, so the tests can use
        // login without checking it.
        ASSERT_TRUE(login);
    }

    // Leaves the screen with the SMS answer handled, its alert open and the countdown started. A
    // failed assertion here ends this helper but not the test that called it.
    void askForSmsCode() {
        server->replyJson("user/send_code", 1);
        type(login->userName(), kLoginPhone);
        ASSERT_TRUE(driver->tapById("securityBtn"));
        waitForAnswer("user/send_code");
    }

    // What the gate's caller has been told, in order; empty while the screen still holds the
    // decision.
    std::vector<bool> gateCalls;
    // This strong reference keeps the screen alive even after it has closed, so a test of its
    // destruction must reset it first.
    std::shared_ptr<KVRLoginViewController> login;
};

TEST_F(LoginScreenTest, FieldsCutToElevenAndSixCharactersWithoutSplittingOne) {
    // Thirteen digits go in and the last two are dropped.
    type(login->userName(), "1381234567890");
    EXPECT_EQ(login->userName()->text(), "13812345678");
    type(login->securityFiled(), "1234567");
    EXPECT_EQ(login->securityFiled()->text(), "123456");

    // Typing adds to what the field already holds, so it is emptied first.
    login->securityFiled()->setText("");
    type(login->securityFiled(), "12345😀");
    // The emoji would be the sixth and seventh UTF-16 unit: it goes whole.
    EXPECT_EQ(login->securityFiled()->text(), "12345");
}

TEST_F(LoginScreenTest, SmsCodeRequestCountsDownSixtySecondsOnTheClock) {
    askForSmsCode();
    auto sent = server->lastRequest("user/send_code");
    ASSERT_TRUE(sent);
    EXPECT_EQ(sent->field("mobile"), kLoginPhone);
    EXPECT_EQ(sent->field("type"), "1");
    EXPECT_EQ(alertTexts(), (std::vector<std::pair<std::string, std::string>>{
                                {"提示", KVRLoginViewController::kCodeSentText}}));
    closeAlerts();

    // The clock is moved by hand: one second in, the placeholder has gone from sixty to 59.
    driver->advance(1);
    EXPECT_EQ(login->securityFiled()->placeholder(), "59s后可重新发送");
    // Within the countdown neither button sends anything (each one's alert covers the screen until closed).
    ASSERT_TRUE(driver->tapById("securityBtn"));
    EXPECT_EQ(alertTexts(), (std::vector<std::pair<std::string, std::string>>{
                                {"提示", KVRLoginViewController::kCodeWaitText}}));
    closeAlerts();
    // The voice button shows the same alert here as when it really asks for a call, so the text
    // alone proves nothing; the request counts further down do.
    ASSERT_TRUE(driver->tapById("desBtnPress"));
    EXPECT_EQ(alertTexts(), (std::vector<std::pair<std::string, std::string>>{
                                {"提示", KVRLoginViewController::kCallingText}}));
    closeAlerts();
    // With the first second this makes sixty. Zero still belongs to the countdown, and the screen
    // returns to idle one second later, at 61.
    driver->advance(59);
    EXPECT_EQ(login->securityFiled()->placeholder(), "0s后可重新发送");
    EXPECT_EQ(login->times(), 0);
    driver->advance(1);
    EXPECT_EQ(login->securityFiled()->placeholder(), "请输入验证码");
    EXPECT_EQ(login->times(), KVRLoginViewController::kIdleTimes);
    // One request over the whole countdown shows that the second tap on the SMS button sent
    // nothing.
    EXPECT_EQ(server->requestsTo("user/send_code").size(), 1u);
    EXPECT_TRUE(server->requestsTo("user/send_code_sound").empty());

    // With the countdown over, the same voice button now reaches the server.
    server->replyJson("user/send_code_sound", 1);
    ASSERT_TRUE(driver->tapById("desBtnPress"));
    waitForAnswer("user/send_code_sound");
    auto voice = server->lastRequest("user/send_code_sound");
    ASSERT_TRUE(voice);
    EXPECT_EQ(voice->field("mobile"), kLoginPhone);
    EXPECT_EQ(voice->field("type"), "1");
    EXPECT_EQ(alertTexts(), (std::vector<std::pair<std::string, std::string>>{
                                {"提示", KVRLoginViewController::kCallingText}}));
}

TEST_F(LoginScreenTest, CodeRequestRefusedOrFailedLeavesTheCountdownIdle) {
    // Ten digits are refused on the screen itself, before a request is made.
    type(login->userName(), "1381234567");
    ASSERT_TRUE(driver->tapById("securityBtn"));
    EXPECT_EQ(alertTexts(), (std::vector<std::pair<std::string, std::string>>{
                                {"提示", KVRLoginViewController::kBadPhoneText}}));
    closeAlerts();
    EXPECT_EQ(server->requestCount(), 0u);

    // The added digit completes the ten already in the field to 13812345678.
    type(login->userName(), "8");
    // A readable envelope with status 0 counts as a failed load and shows a fixed text, not the
    // server's message. A body that is not JSON, or an HTTP status of 500 even with a JSON body,
    // counts as a network error.
    const struct {
        const char* name;
        testing::ShopServer::Reply reply;
        const char* toast;
    } cases[] = {
        {"refused", testing::ShopServer::envelope(nullptr, 0, "too often"), KVRSignInSupport::kLoadFailedText},
        {"not JSON", testing::ShopServer::raw("<html>", "text/html"), KVRSignInSupport::kNetworkErrorText},
        {"server error", testing::ShopServer::raw("{}", "application/json", 500), KVRSignInSupport::kNetworkErrorText},
    };
    // Requests sent to this path so far in the test; the wait is given the running total, not one
    // per case.
    std::size_t sent = 0;
    for (const auto& failure : cases) {
        SCOPED_TRACE(failure.name);
        server->reply("user/send_code", failure.reply);
        ASSERT_TRUE(driver->tapById("securityBtn"));
        waitForAnswer("user/send_code", ++sent);
        EXPECT_EQ(toastTexts(), std::vector<std::string>{failure.toast});
        // If the countdown had started, the next case's tap would meet the wait alert instead of
        // sending a request.
        EXPECT_EQ(login->times(), KVRLoginViewController::kIdleTimes);
        EXPECT_TRUE(alertTexts().empty());
        driver->advance(2); // the toast times out
    }
}

TEST_F(LoginScreenTest, SignInInstallsTheMemberSignsInToChatAndClosesWithYes) {
    // A file of the previous user's data, registered with the one-user hook.
    auto previous = makeUser(9, false, std::nullopt);
    previous->device_id.reset();
    // The login screen is already open at this point, so the sign-in replaces an installed user
    // who is signed out.
    app->setUser(previous);
    AppDelegate::registerUserFile("com.kelvora.test.previous.plist");
    const auto previousFile = TTCacheUtil::documentDirectory() / "com.kelvora.test.previous.plist";
    // The temporary stream closes at the end of this statement, so the file is complete on disk
    // before the sign-in has to remove it.
    std::ofstream(previousFile) << "previous";

    server->replyJson("user/verify_code", memberReply(321, kLoginPhone));
    type(login->userName(), kLoginPhone);
    type(login->securityFiled(), "246810");
    ASSERT_TRUE(driver->tapById("endBtn"));
    waitForAnswer("user/verify_code");
    driver->advance(1);

    auto request = server->lastRequest("user/verify_code");
    ASSERT_TRUE(request);
    EXPECT_EQ(request->field("mobile"), kLoginPhone);
    EXPECT_EQ(request->field("code"), "246810");
    // device_id: the client's common parameters put the current user's own id over the screen's.

    auto user = currentUser();
    ASSERT_TRUE(user);
    EXPECT_EQ(user->userID, 321);
    EXPECT_TRUE(user->isLogin);
    EXPECT_TRUE(std::filesystem::exists(TTCacheUtil::documentDirectory() / AppDelegate::kUserFileName));
    // Reading the user back from its file shows that the sign-in saved the new member and did not
    // just keep it in memory.
    auto stored = TTCacheUtil::objectFromFile<KVRUser>(AppDelegate::kUserFileName);
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->access_token, "member-321");
    EXPECT_FALSE(std::filesystem::exists(previousFile));
    // The chat name and password come from the member reply for id 321.
    EXPECT_EQ(chatSignIns, (std::vector<std::pair<std::string, std::string>>{{"im-321", "pw-321"}}));
    EXPECT_EQ(gateCalls, std::vector<bool>{true});
    EXPECT_EQ(mineReloads, 1);
    EXPECT_EQ(driver->visibleViewController(), root);
    EXPECT_TRUE(driver->findAllOfType<KVRGetFlowView>().empty());
    std::weak_ptr<KVRLoginViewController> closed = login;
    // The test's own reference would keep the screen alive, so it is dropped before the weak
    // pointer is checked.
    login.reset();
    driver->advance(1);
    EXPECT_TRUE(closed.expired());
}

// A sign-in and the address list the gate then loads: the log shows the shape of both exchanges (their keys, the
// envelope's status, the records' ids) but no code, token, password, whole mobile number, name, address or region.
TEST_F(LoginScreenTest, SignInAndAddressRepliesLeaveNoSecretOrPersonalDataInTheLog) {
    // The address tool is shared, so a default address left from earlier would satisfy the wait
    // below before this sign-in's list had loaded.
    TTAdressTool::sharedAdressTool().setDefaultAddress(nullptr);
    std::vector<std::string> lines;
    std::mutex linesLock;
    // The lock lets the sink be called from more than one thread while it adds to the same vector.
    ApiLog::setSink([&](const std::string& line) {
        std::lock_guard guard(linesLock);
        lines.push_back(line);
    });
    base::Json member = memberReply(321, kLoginPhone);
    // The nickname equals the name in the address record, so one search string covers both
    // replies.
    member["nick_name"] = "林晓月";
    server->replyJson("user/verify_code", member);
    server->replyJson("address/list",
                      base::Json::array({{{"address_id", 801},
                                          {"real_name", "林晓月"},
                                          {"mobile", "13987654321"},
                                          {"zip_code", "200031"},
                                          {"province", 310000},
                                          {"province_name", "上海市"},
                                          {"address_detail", "衡山路88号3楼"}}}));
    type(login->userName(), kLoginPhone);
    type(login->securityFiled(), "246810");
    ASSERT_TRUE(driver->tapById("endBtn"));
    waitForAnswer("user/verify_code");
    waitForAnswer("address/list");
    ASSERT_TRUE(driver->runUntil([] { return TTAdressTool::sharedAdressTool().defaultAddress() != nullptr; }));
    // The sink refers to local variables and is removed before the lines are read without the
    // lock.
    ApiLog::setSink(nullptr);

    std::string all;
    for (const auto& line : lines) all += line + "\n";
    // The street is searched without its house number, so an address that was only partly hidden
    // would be found too.
    for (const char* hidden :
         {"246810", kLoginPhone, "13987654321", "member-321", "pw-321", "林晓月", "衡山路", "上海市", "200031"}) {
        EXPECT_EQ(all.find(hidden), std::string::npos) << hidden << " in\n" << all;
    }
    // The lengths count UTF-8 bytes: the six-digit code becomes "<text 6>" and the three
    // characters of the province name become "<text 9>". The key "code" appears both ways,
    // readable as the envelope's status 1 and masked as the typed code.
    for (const char* shown : {"138****5678", "139****4321", "\"real_name\"", "\"address_detail\"", "\"code\":1",
                              "\"code\":\"<text 6>\"", "\"province_name\":\"<text 9>\"", "\"address_id\":801",
                              "\"user_id\":321"}) {
        EXPECT_NE(all.find(shown), std::string::npos) << shown << " not in\n" << all;
    }
}

TEST(ApiLogMasks, MobileNumbersKeepTheirFirstThreeAndLastFourCharacters) {
    // Eleven characters leave four in the middle to hide; the fourteen with a country code below
    // leave seven.
    EXPECT_EQ(base::LogMasking::maskedMobile("13812345678"), "138****5678");
    EXPECT_EQ(base::LogMasking::maskedMobile("+8613812345678"), "+86*******5678");
    // Full-width digits take several bytes each, so the mask has to count characters and must not
    // cut one apart.
    EXPECT_EQ(base::LogMasking::maskedMobile("１３８１２３４５６７８"), "１３８****５６７８");
    // With seven characters, the first three and last four would be the whole number.
    EXPECT_EQ(base::LogMasking::maskedMobile("1234567"), "<masked 7>") << "too short to show any of it";
    // The mask also covers a number stored as an integer and goes down through arrays and nested
    // objects.
    EXPECT_EQ(base::LogMasking::masked({{"mobile", 13812345678LL}, {"list", {{{"user_phone", "13812345678"}}}}}),
              (base::Json{{"mobile", "138****5678"}, {"list", {{{"user_phone", "138****5678"}}}}}));
}

// "is_flow" that reads as the integer 1, whether the number, the text or true, grants the reward.
TEST_F(LoginScreenTest, RewardPopupShowsFirstAndTheScreenClosesWhenItDoes) {
    const base::Json grants[] = {1, "1", true};
    std::size_t sent = 0;
    for (const auto& isFlow : grants) {
        SCOPED_TRACE(isFlow.dump());
        // The first round uses the screen from the set-up. Later rounds follow a completed
        // sign-in, so they remove the user and go through the gate again.
        if (sent > 0) {
            app->setUser<KVRUser>(nullptr);
            gateCalls.clear();
            KVRLoginMaster::executionWithCurrentVC(root, [this](bool isLogin) { gateCalls.push_back(isLogin); });
            driver->settle();
            login = std::dynamic_pointer_cast<KVRLoginViewController>(driver->visibleViewController());
            ASSERT_TRUE(login);
        }
        base::Json data = memberReply(55, kLoginPhone);
        data["is_flow"] = isFlow;
        data["flow_count"] = 200;
        server->replyJson("user/verify_code", data);
        type(login->userName(), kLoginPhone);
        type(login->securityFiled(), "246810");
        ASSERT_TRUE(driver->tapById("endBtn"));
        waitForAnswer("user/verify_code", ++sent);

        // Without a current user the device identifier is the one sent.
        EXPECT_EQ(server->lastRequest("user/verify_code")->field("device_id"),
                  UIDeviceExtensions::uniqueIdentifier());
        ASSERT_EQ(driver->findAllOfType<KVRGetFlowView>().size(), 1u);
        EXPECT_TRUE(driver->isShowing("恭喜您获得200兆流量"));
        // While the reward is showing, the user is already signed in, but the screen is still up
        // and the gate's caller has heard nothing.
        EXPECT_EQ(driver->visibleViewController(), login);
        EXPECT_TRUE(gateCalls.empty());
        EXPECT_TRUE(currentUser() && currentUser()->isLogin);

        // The caller is told when the reward view's time runs out; the second after that lets the
        // screen finish closing.
        driver->advance(KVRGetFlowView::kShowSeconds);
        EXPECT_TRUE(driver->findAllOfType<KVRGetFlowView>().empty());
        EXPECT_EQ(gateCalls, std::vector<bool>{true});
        driver->advance(1);
        EXPECT_EQ(driver->visibleViewController(), root);
    }
}

TEST_F(LoginScreenTest, RepliesWithoutAUsableTokenAreFailuresThatKeepTheScreen) {
    // Replies whose envelope could be read but gave no usable token raise the alert, and so does a
    // refusal. The others end in a toast. A null "data" and a missing "data" differ: the first
    // gives the alert, the second the load-failed toast.
    const struct {
        const char* name;
        testing::ShopServer::Reply reply;
        bool alert; // the "登录失败" alert, else the toast below
        const char* toast;
    } cases[] = {
        {"refused", testing::ShopServer::envelope(nullptr, 0, "验证码错误"), true, nullptr},
        {"no token", testing::ShopServer::envelope({{"user_id", 1}}), true, nullptr},
        {"empty token", testing::ShopServer::envelope({{"access_token", ""}}), true, nullptr},
        {"number token", testing::ShopServer::envelope({{"access_token", 12345}}), true, nullptr},
        {"data an array", testing::ShopServer::envelope(base::Json::array({1, 2})), true, nullptr},
        {"data null", testing::ShopServer::envelope(nullptr), true, nullptr},
        {"no data", testing::ShopServer::json({{"code", 1}}), false, KVRSignInSupport::kLoadFailedText},
        {"not JSON", testing::ShopServer::raw("{\"code\":1,", "application/json"), false,
         KVRSignInSupport::kNetworkErrorText},
        {"cut off", [] {
             auto reply = testing::ShopServer::envelope(memberReply(1, kLoginPhone));
             // The body would be a valid sign-in; closing the connection early is what turns it
             // into a network error.
             reply.closeConnection = true;
             return reply;
         }(), false, KVRSignInSupport::kNetworkErrorText},
    };
    // The fields are filled once for the whole table, since a failure leaves them as they were and
    // the next tap sends them again.
    type(login->userName(), kLoginPhone);
    type(login->securityFiled(), "246810");
    std::size_t sent = 0;
    for (const auto& failure : cases) {
        SCOPED_TRACE(failure.name);
        server->reply("user/verify_code", failure.reply);
        ASSERT_TRUE(driver->tapById("endBtn"));
        waitForAnswer("user/verify_code", ++sent);
        if (failure.alert) {
            EXPECT_EQ(alertTexts(), (std::vector<std::pair<std::string, std::string>>{
                                        {KVRLoginViewController::kSignInFailedTitle,
                                         KVRLoginViewController::kSignInFailedText}}));
            EXPECT_TRUE(toastTexts().empty());
        } else {
            EXPECT_TRUE(alertTexts().empty());
            EXPECT_EQ(toastTexts(), std::vector<std::string>{failure.toast});
        }
        // An open alert would cover the button in the next case, and a lingering toast would be
        // counted with the next one.
        closeAlerts();
        driver->advance(2);
        EXPECT_EQ(currentUser(), nullptr);
        EXPECT_TRUE(gateCalls.empty());
        EXPECT_EQ(driver->visibleViewController(), login);
        EXPECT_EQ(login->userName()->text(), kLoginPhone);
    }
    EXPECT_TRUE(chatSignIns.empty());
}

TEST_F(LoginScreenTest, BadNumberOrCodeLengthSendsNothing) {
    // A short number, a short code, and both empty. One common alert answers all three without
    // saying which field is wrong.
    const std::pair<const char*, const char*> cases[] = {{"1381234567", "246810"}, {kLoginPhone, "24681"}, {"", ""}};
    for (const auto& [phone, code] : cases) {
        // Setting the text replaces the previous row's input, where typing would add to it.
        login->userName()->setText(phone);
        login->securityFiled()->setText(code);
        ASSERT_TRUE(driver->tapById("endBtn"));
        EXPECT_EQ(alertTexts(), (std::vector<std::pair<std::string, std::string>>{
                                    {"提示", KVRLoginViewController::kBadInputText}}));
        closeAlerts();
    }
    EXPECT_EQ(server->requestCount(), 0u);
}

} // namespace
} // namespace accounttest
