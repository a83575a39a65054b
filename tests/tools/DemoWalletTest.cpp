// The demo shop's traffic wallet: the calendar and tasks, a sign-in once a day, the captcha picture and the code it
// keeps, extraction that lowers the balance, the whole history in one reply, invitation codes, and the reward pages'
// share links.

#include "tests/tools/DemoShopFixture.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <fstream>
#include <functional>
#include <iterator>
#include <regex>
#include <set>

#include "app/kit/KVRWebPageRules.h"
#include "platform/base/Bitmap.h"
#include "platform/base/Bundle.h"
#include "tools/shop-server/DemoOwnerCheck.h"
#include "tools/shop-server/DemoReviews.h"
#include "tools/shop-server/DemoSignIn.h"
#include "tools/shop-server/DemoWallet.h"

namespace {

class DemoWalletTest : public demoshop::DemoShopFixture {
protected:
    DemoWallet& wallet() { return shop->wallet(); }
    // A captcha fetched the way the app fetches it, with the code the shop will expect.
    std::string fetchCaptcha(const std::string& code) {
        wallet().setCaptchaCodes({code});
        auto reply = client->Get("/api/app/getVerifyCode");
        EXPECT_TRUE(reply && reply->status == 200);
        return reply ? reply->body : std::string();
    }
};

TEST_F(DemoWalletTest, WalletHasAWeekOfDaysAndATaskOfEveryTypeAndSignsInOnceADay) {
    const base::Json data = dataOf("version_three/my_wallet");
    ASSERT_TRUE(data["flow_table"].is_array());
    ASSERT_EQ(data["flow_table"].size(), 7u);
    for (std::size_t i = 1; i < 7; ++i) {
        EXPECT_GT(data["flow_table"][i]["index"].get<double>(), data["flow_table"][i - 1]["index"].get<double>());
    }
    EXPECT_EQ(data["flow_table"][0]["is_checked"], 0) << "a new member signed in on no day before";
    EXPECT_EQ(data["flow_table"][1]["is_checked"], 0) << "today";
    std::set<int> types;
    for (const auto& task : data["flow_function"]) types.insert(task["type"].get<int>());
    EXPECT_EQ(types, (std::set<int>{0, 1, 2, 3, 4, 5, 6}));
    const long long flow = data["flow"];

    const base::Json first = dataOf("version_three/check");
    EXPECT_EQ(first["is_attendance"], false);
    EXPECT_EQ(first["flow"], flow + DemoWallet::kSignInFlow);
    EXPECT_EQ(first["flow_table"][1]["is_checked"], 1);
    const base::Json second = dataOf("version_three/check");
    EXPECT_EQ(second["is_attendance"], true);
    EXPECT_EQ(second["flow"], flow + DemoWallet::kSignInFlow);
}

// The traffic the first sign-in announces is what the member's wallet then holds, with the gift as its history;
// signing in again in the run announces no second gift.
TEST_F(DemoWalletTest, TheFirstSignInsTrafficIsWhatTheWalletHolds) {
    const std::map<std::string, std::string> signIn = {{"mobile", DemoSignIn::kDemoMobile},
                                                       {"code", DemoSignIn::kDemoCode}};
    const base::Json member = dataOf("user/verify_code", signIn);
    ASSERT_EQ(member.value("is_flow", 0), 1);
    const long long announced = member.value("flow_count", 0LL);
    EXPECT_GT(announced, 0);
    const std::map<std::string, std::string> memberToken = {{"access_token", DemoSignIn::kMemberToken}};
    EXPECT_EQ(dataOf("version_three/my_wallet", memberToken).value("flow", -1LL), announced);
    const base::Json history = dataOf("version_three/flow_detail", memberToken);
    ASSERT_EQ(history.size(), 1u);
    EXPECT_EQ(history[0]["action"], "新会员礼包");
    EXPECT_EQ(history[0]["count"], announced);

    const base::Json again = dataOf("user/verify_code", signIn);
    EXPECT_EQ(again.value("is_flow", -1), 0);
    EXPECT_EQ(dataOf("version_three/my_wallet", memberToken).value("flow", -1LL), announced);
}

// The wallet is a member's: a guest asking for it, its sign-in, its tasks, its history, an extraction or a friend's
// invitation code is told to sign in, as for its orders, and earns nothing; the gift comes with the sign-in, once,
// to the member the guest's app signs in as.
TEST_F(DemoWalletTest, AGuestIsAskedToSignInForEveryPartOfTheWallet) {
    using Fields = std::map<std::string, std::string>;
    const std::string guest = newGuestToken();
    const Fields extraction = {{"phone_nu", "13800138000"}, {"phone_nu_type", "1"}, {"extract_amount", "200"},
                               {"code_verificate", "2468"}};
    const std::pair<const char*, Fields> asks[] = {
        {"version_three/my_wallet", {}},
        {"version_three/check", {}},
        {"version_three/flow_function", {{"flow_function_id", "6"}}},
        {"version_three/flow_function", {{"flow_function", "6"}}},
        {"version_three/flow_detail", {}},
        {"flow/extract", extraction},
        {"flow/invitation_code/input/get", {{"code_invite", DemoWallet::kMemberInvitationCode}, {"code_verificate", "2468"}}},
    };
    for (const auto& [path, fields] : asks) {
        SCOPED_TRACE(path);
        fetchCaptcha("2468");
        Fields asked = fields;
        asked["access_token"] = guest;
        const base::Json reply = postSigned(path, asked);
        EXPECT_EQ(reply.value("code", 0), DemoOwnerCheck::kRefused) << reply.dump();
        EXPECT_EQ(reply.value("message", ""), DemoOwnerCheck::kSignInFirst);
        EXPECT_TRUE(reply.contains("data") && reply["data"].is_null()) << reply.dump();
    }
    // The member the guest's app signs in as has the gift and nothing the guest asked for.
    const base::Json member =
        dataOf("user/verify_code", {{"access_token", guest}, {"mobile", "13900139000"}, {"code", DemoSignIn::kDemoCode}});
    const Fields memberToken = {{"access_token", member.value("access_token", "")}};
    EXPECT_EQ(dataOf("version_three/my_wallet", memberToken).value("flow", -1LL), DemoWallet::kNewMemberFlow);
    const base::Json history = dataOf("version_three/flow_detail", memberToken);
    ASSERT_EQ(history.size(), 1u) << history.dump();
    EXPECT_EQ(history[0]["action"], "新会员礼包");
    EXPECT_EQ(dataOf("version_three/my_wallet", {{"access_token", DemoSignIn::kMemberToken}}).value("flow", -1LL),
              DemoWallet::kNewMemberFlow)
        << "no friend's code taken for the demo member's";
}

// The phone-binding task is done (nothing to click, its caption says so) exactly while the member's record has a
// phone number: a WeChat member without one is still offered it; the other tasks read the same for all (the 晒单分享
// task aside, which depends on the shopper's orders).
TEST_F(DemoWalletTest, ThePhoneBindingTaskIsDoneForAMemberWhosePhoneIsBound) {
    using Fields = std::map<std::string, std::string>;
    struct Step {
        const char* who;
        const char* signInPath;
        Fields signIn;
        bool bound;
    };
    const Fields wechat = {{"weixin_openid", "demo-openid"}, {"weixin_unionid", "demo-union"}};
    const Step steps[] = {
        {"a member signed in with a mobile number", "user/verify_code",
         {{"mobile", DemoSignIn::kDemoMobile}, {"code", DemoSignIn::kDemoCode}}, true},
        {"a new number's member", "user/verify_code", {{"mobile", "13900139000"}, {"code", DemoSignIn::kDemoCode}}, true},
        {"a member signed in with WeChat, no phone yet", "user/verify_code_weixin", wechat, false},
        {"the WeChat member once the phone is bound", "user/bound_mobile_weixin",
         {{"mobile", "13912345678"}, {"code", DemoSignIn::kDemoCode}, {"weixin_unionid", "demo-union"}}, true},
    };
    const auto bindingTask = [](const base::Json& data) {
        for (const auto& task : data["flow_function"]) {
            if (task["type"] == 1) return task;
        }
        return base::Json();
    };
    // The other tasks, but for the links that carry the shopper's own invitation code.
    const auto otherTasks = [](base::Json data) {
        auto& tasks = data["flow_function"];
        tasks.erase(std::remove_if(tasks.begin(), tasks.end(),
                                   [](const base::Json& task) { return task["type"] == 1 || task["type"] == 4; }),
                    tasks.end());
        for (auto& task : tasks) task.erase("share_url");
        return tasks;
    };
    // Signed in first from an app's guest, then each from the previous user's app, as the binding screen is.
    Fields token = {{"access_token", newGuestToken()}};
    std::optional<base::Json> firstTasks;
    for (const Step& step : steps) {
        SCOPED_TRACE(step.who);
        Fields fields = step.signIn;
        fields.insert(token.begin(), token.end());
        token = {{"access_token", dataOf(step.signInPath, fields).value("access_token", "")}};
        const base::Json wallet = dataOf("version_three/my_wallet", token);
        if (!firstTasks) firstTasks = otherTasks(wallet);
        ASSERT_EQ(firstTasks->size(), 5u);
        const base::Json task = bindingTask(wallet);
        ASSERT_TRUE(task.is_object());
        EXPECT_EQ(task["is_click"], step.bound ? 0 : 1);
        EXPECT_EQ(task["action_text"], std::string(step.bound ? "已绑定" : "去绑定"));
        EXPECT_EQ(task["title"], "绑定手机号");
        EXPECT_EQ(otherTasks(wallet), *firstTasks);
        // The sign-in's reply shows the tasks as the wallet does.
        EXPECT_EQ(bindingTask(dataOf("version_three/check", token)), task);
    }
}

// The 晒单分享 task shares the shopper's latest paid order: its link is the page the order screens' share gives for
// that order, which shows the order's goods; a shopper without a paid order is told so by the task, which offers no
// click. An order waiting for its payment is not one to show off.
TEST_F(DemoWalletTest, TheOrderSharingTaskSharesTheShoppersLatestPaidOrder) {
    using Fields = std::map<std::string, std::string>;
    const auto orderTask = [this](const Fields& token) {
        const base::Json wallet = dataOf("version_three/my_wallet", token);
        for (const auto& task : wallet["flow_function"]) {
            if (task["type"] == 4) return task;
        }
        return base::Json();
    };
    const auto expectNone = [&](const Fields& token) {
        const base::Json task = orderTask(token);
        ASSERT_TRUE(task.is_object());
        EXPECT_EQ(task["is_click"], 0);
        EXPECT_EQ(task["name"], DemoWallet::kNoOrderText);
        EXPECT_EQ(task["action_text"], DemoWallet::kNoOrderAction);
        EXPECT_FALSE(task.contains("share_url"));
    };
    const Fields member = {{"access_token", DemoSignIn::kMemberToken}};
    const std::string newcomerToken =
        dataOf("user/verify_code", {{"mobile", "13900139000"}, {"code", DemoSignIn::kDemoCode}}).value("access_token", "");
    const Fields newcomer = {{"access_token", newcomerToken}};
    expectNone(newcomer);
    // The order screens' share of an order.
    const auto sharePageOf = [this](const Fields& token, const std::string& orderNo) {
        Fields ask = token;
        ask["order_no"] = orderNo;
        return server->baseUrl() + dataOf("order/share_order", ask).value("share_url", "");
    };
    // The seeded member's latest paid order.
    const base::Json memberOrders = dataOf("order/list", member);
    std::string latestPaid;
    for (const auto& order : memberOrders) {
        const int status = order.value("status", -1);
        if (latestPaid.empty() && status >= DemoStore::kAwaitingShipment && status <= DemoStore::kReceived) {
            latestPaid = order.value("order_no", "");
        }
    }
    ASSERT_FALSE(latestPaid.empty());
    base::Json task = orderTask(member);
    EXPECT_EQ(task["is_click"], 1);
    EXPECT_EQ(task["title"], "晒单分享");
    EXPECT_EQ(task["share_url"], sharePageOf(member, latestPaid));
    const std::string page = get(task.value("share_url", "").substr(server->rootUrl().size()));
    EXPECT_NE(page.find("<li>"), std::string::npos) << page;

    // The new member orders: nothing to show until it is paid, then that order, whatever is ordered after it.
    const auto order = [&] {
        return dataOf("order/create_new", {{"access_token", newcomerToken},
                                           {"product_id", "10003"},
                                           {"color_id", "100031"},
                                           {"size", "M"},
                                           {"count", "1"},
                                           {"address_id", saveSeedAddress(newcomerToken)}})
            .value("order_no", "");
    };
    const std::string first = order();
    expectNone(newcomer);
    ASSERT_TRUE(payWithAlipay(newcomerToken, first));
    order();
    task = orderTask(newcomer);
    EXPECT_EQ(task["is_click"], 1);
    EXPECT_EQ(task["share_url"], sharePageOf(newcomer, first));
    EXPECT_NE(task["share_url"], orderTask(member)["share_url"]);
    EXPECT_NE(get(task.value("share_url", "").substr(server->rootUrl().size())).find("<li>"), std::string::npos);
    // A link of the shop's shape that it never handed out shows nothing.
    std::string forged = task.value("share_url", "").substr(server->rootUrl().size());
    forged.back() = forged.back() == '0' ? '1' : '0';
    EXPECT_EQ(client->Get(forged)->status, 404);
}

TEST_F(DemoWalletTest, TheCaptchaIsAPictureOfTheCodeTheShopExpects) {
    wallet().setCaptchaCodes({"2468"});
    auto reply = client->Get("/api/app/getVerifyCode");
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->get_header_value("Content-Type"), "image/png");
    EXPECT_NE(reply->get_header_value("Content-Disposition").find(DemoWallet::kCaptchaFileName), std::string::npos);
    const auto picture = base::Bitmap::decode(reply->body);
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->width(), DemoWallet::kCaptchaWidth);
    EXPECT_EQ(picture->height(), DemoWallet::kCaptchaHeight);
    EXPECT_EQ(wallet().expectedCaptchaCode(), "2468");
    // The digits are drawn in dark ink over a light ground.
    int dark = 0;
    for (int y = 0; y < picture->height(); ++y) {
        for (int x = 0; x < picture->width(); ++x) {
            if (((picture->pixelAt(x, y) >> 24) & 0xFF) < 115) ++dark;
        }
    }
    EXPECT_GT(dark, 4 * 12 * 36);
    // A later picture asks for another code.
    client->Get("/api/app/getVerifyCode");
    const std::string code = wallet().expectedCaptchaCode();
    EXPECT_TRUE(std::regex_match(code, std::regex("[0-9]{4}"))) << code;
}

TEST_F(DemoWalletTest, ExtractionChecksTheCodeTheNumberAndTheBalance) {
    const long long flow = dataOf("version_three/my_wallet")["flow"];
    // Each try on a picture of its own.
    const auto extract = [&](const std::string& code, const std::string& phone, const std::string& type,
                             const std::string& amount) {
        fetchCaptcha("1357");
        return postSigned(
            "flow/extract",
            {{"phone_nu", phone}, {"phone_nu_type", type}, {"extract_amount", amount}, {"code_verificate", code}});
    };
    EXPECT_EQ(extract("0000", "13800138000", "1", "10").value("code", 0), 1001);
    EXPECT_EQ(extract("1357", "13800138000", "2", "10").value("code", 0), 1002);
    EXPECT_EQ(extract("1357", "1380013800", "1", "10").value("code", 0), 1002);
    EXPECT_EQ(extract("1357", "13800138000", "1", std::to_string(flow + 1)).value("code", 0), 1003);
    // Numbers the shop does not read as some other number.
    for (const char* amount : {"1e1", "10.0", "-10", "0", "nan", " 10", "0x0A", "", "10M"}) {
        const base::Json refused = extract("1357", "13800138000", "1", amount);
        EXPECT_EQ(refused.value("code", 0), 1003) << amount;
        EXPECT_FALSE(refused.value("message", "").empty()) << amount;
    }
    for (const char* type : {"1.0", "1x", "", "01e0"}) {
        EXPECT_EQ(extract("1357", "13800138000", type, "10").value("code", 0), 1002) << type;
    }
    const base::Json done = extract("1357", "13800138000", "1", "10");
    ASSERT_EQ(done.value("code", 0), 1);
    EXPECT_EQ(done["data"]["flow"], flow - 10);
    EXPECT_EQ(dataOf("version_three/my_wallet")["flow"], flow - 10);
    const base::Json latest = dataOf("version_three/flow_detail")[0];
    EXPECT_EQ(latest["type"], 1);
    EXPECT_EQ(latest["count"], 10);
    EXPECT_EQ(latest["action"], "提取到138****8000");
}

// The moments task is rewarded by its id under either key the app sends it with: "flow_function_id" when the task's
// own share asks, "flow_function" when the share offered beside the task list asks. Anything but the id names no task
// and earns nothing; the reward comes once a day.
TEST_F(DemoWalletTest, TheSharingTaskIsNamedByItsIdUnderEitherKeyTheAppSends) {
    const std::string member = DemoSignIn::kMemberToken;
    struct Road {
        const char* key;
        std::string token;
    };
    for (const Road& road : {Road{"flow_function_id", shopperToken()}, Road{"flow_function", member}}) {
        SCOPED_TRACE(road.key);
        const long long flow = dataOf("version_three/my_wallet", {{"access_token", road.token}})["flow"];
        for (const char* id : {"6abc", "6.0", "-6", "6e0", " 6", "", "1"}) {
            const base::Json refused =
                postSigned("version_three/flow_function", {{"access_token", road.token}, {road.key, id}});
            EXPECT_EQ(refused.value("code", 0), 1001) << id;
            EXPECT_EQ(refused.value("message", ""), "任务不存在") << id;
        }
        EXPECT_EQ(dataOf("version_three/my_wallet", {{"access_token", road.token}})["flow"], flow);
        EXPECT_EQ(dataOf("version_three/flow_function", {{"access_token", road.token}, {road.key, "6"}})["flow"],
                  flow + DemoWallet::kMomentsFlow);
        EXPECT_EQ(dataOf("version_three/flow_function", {{"access_token", road.token}, {road.key, "6"}})["flow"],
                  flow + DemoWallet::kMomentsFlow)
            << "once a day";
    }
}

TEST_F(DemoWalletTest, TheWholeHistoryComesNewestFirstInOneReply) {
    dataOf("version_three/check");
    const base::Json history = postSigned("version_three/flow_detail");
    ASSERT_EQ(history["data"].size(), 2u);
    EXPECT_EQ(history["has_more"], false);
    EXPECT_EQ(history["data"][0]["action"], "每日签到");
    for (std::size_t i = 1; i < history["data"].size(); ++i) {
        EXPECT_GE(history["data"][i - 1]["time"].get<double>(), history["data"][i]["time"].get<double>()) << i;
    }
    EXPECT_EQ(history["data"][1]["action"], "新会员礼包");
    // A page number asks for nothing else: there is no paging.
    EXPECT_EQ(postSigned("version_three/flow_detail", {{"page_index", "2"}})["data"], history["data"]);
}

// Every member has an invitation code of its own, the one its wallet's invitation tasks share, kept for the run. A
// member takes another member's code once, and both earn what the entry screen announces; a member's own code, a code
// no member has and a second code are refused, and a guest is asked to sign in.
TEST_F(DemoWalletTest, EachMemberHasACodeOfItsOwnThatAnotherTakesOnce) {
    const long long reward = dataOf("version_three/invitation_code_flow")["flow"];
    EXPECT_EQ(reward, DemoWallet::kInvitationFlow);
    const auto newMember = [this](const std::string& mobile) {
        return dataOf("user/verify_code", {{"mobile", mobile}, {"code", DemoSignIn::kDemoCode}}).value("access_token", "");
    };
    const std::string a = newMember("13900139000"), b = newMember("13900139002"), c = newMember("13900139003");
    const std::string member = DemoSignIn::kMemberToken;
    // The code an invitation task shares, as a friend receives it.
    const auto codeOf = [this](const std::string& token) {
        const base::Json wallet = dataOf("version_three/my_wallet", {{"access_token", token}});
        for (const auto& task : wallet["flow_function"]) {
            const std::string url = task.value("share_url", "");
            if (task["type"] == 3 && url.find("code=") != std::string::npos) return url.substr(url.find("code=") + 5);
        }
        return std::string();
    };
    const auto flowOf = [this](const std::string& token) {
        return dataOf("version_three/my_wallet", {{"access_token", token}}).value("flow", 0LL);
    };
    const std::string codeA = codeOf(a), codeB = codeOf(b), codeC = codeOf(c);
    EXPECT_EQ(codeOf(member), DemoWallet::kMemberInvitationCode);
    for (const auto& code : {codeA, codeB, codeC}) EXPECT_TRUE(std::regex_match(code, std::regex("KV[A-Z0-9]{6}"))) << code;
    EXPECT_EQ(std::set<std::string>({codeA, codeB, codeC, DemoWallet::kMemberInvitationCode}).size(), 4u);
    EXPECT_EQ(codeOf(a), codeA) << "kept for the run";

    const auto redeem = [&](const std::string& token, const std::string& code) {
        fetchCaptcha("8080");
        return postSigned("flow/invitation_code/input/get",
                          {{"access_token", token}, {"code_invite", code}, {"code_verificate", "8080"}});
    };
    const long long flowA = flowOf(a), flowB = flowOf(b);
    const base::Json taken = redeem(a, codeB);
    ASSERT_EQ(taken.value("code", 0), 1) << taken.dump();
    EXPECT_EQ(taken["data"]["invitation_code"], codeA) << "the member's own code, to pass on";
    EXPECT_NE(taken["data"].value("share_url", "").find("code=" + codeA), std::string::npos);
    EXPECT_EQ(flowOf(a), flowA + reward);
    EXPECT_EQ(flowOf(b), flowB + reward) << "the friend whose code it was earns too";

    struct Refusal {
        const char* why;
        std::string token;
        std::string code;
        int answer;
        const char* message;
    };
    const Refusal refusals[] = {
        {"a second code", a, codeC, 1006, "您已经使用过邀请码了"},
        {"the same code again", a, codeB, 1006, "您已经使用过邀请码了"},
        {"its own code", c, codeC, 1005, "不能输入自己的邀请码"},
        {"a code of the shop's shape no member has", c, "FRIEND1", 1004, "邀请码不存在"},
        {"a code of no shape", c, "a b", 1004, "邀请码不存在"},
    };
    for (const auto& refusal : refusals) {
        SCOPED_TRACE(refusal.why);
        const long long before = flowOf(refusal.token);
        const base::Json refused = redeem(refusal.token, refusal.code);
        EXPECT_EQ(refused.value("code", 0), refusal.answer);
        EXPECT_EQ(refused.value("message", ""), refusal.message);
        EXPECT_EQ(flowOf(refusal.token), before);
    }
    const base::Json guest = redeem("demo-guest-token", codeB);
    EXPECT_EQ(guest.value("code", 0), DemoOwnerCheck::kRefused);
    EXPECT_EQ(guest.value("message", ""), DemoOwnerCheck::kSignInFirst);
    EXPECT_EQ(flowOf(b), flowB + reward);
    // The third takes the code the demo number's member shares.
    const long long memberFlow = flowOf(member);
    EXPECT_EQ(redeem(c, DemoWallet::kMemberInvitationCode).value("code", 0), 1);
    EXPECT_EQ(flowOf(member), memberFlow + reward);
    const base::Json history = dataOf("version_three/flow_detail", {{"access_token", member}});
    EXPECT_EQ(history[0]["action"], "好友输入邀请码");
}

// A member's code earns it a bounded number of friends a day, so that new numbers a program makes earn it little: past
// the day's bound the code is refused for the rest of the day, saying so, and neither side earns or is marked (the
// friend may take another code); the next day it earns again.
TEST_F(DemoWalletTest, AMembersCodeEarnsABoundedNumberOfFriendsADay) {
    std::atomic<std::int64_t> seconds{std::chrono::duration_cast<std::chrono::seconds>(
                                          std::chrono::system_clock::now().time_since_epoch())
                                          .count()};
    wallet().setClock([&seconds] { return std::chrono::system_clock::time_point(std::chrono::seconds(seconds.load())); });
    const std::string member = DemoSignIn::kMemberToken;
    const auto flowOf = [this](const std::string& token) {
        return dataOf("version_three/my_wallet", {{"access_token", token}}).value("flow", 0LL);
    };
    int friends = 0;
    const auto redeem = [&](const std::string& code) {
        const std::string token =
            dataOf("user/verify_code", {{"mobile", "1390000" + std::to_string(1000 + friends++)},
                                        {"code", DemoSignIn::kDemoCode}})
                .value("access_token", "");
        fetchCaptcha("8080");
        const base::Json reply = postSigned("flow/invitation_code/input/get",
                                            {{"access_token", token}, {"code_invite", code}, {"code_verificate", "8080"}});
        return std::pair{token, reply};
    };
    const long long before = flowOf(member);
    for (int n = 0; n < DemoWallet::kMostInvitationsADay; ++n) {
        EXPECT_EQ(redeem(DemoWallet::kMemberInvitationCode).second.value("code", 0), 1) << n;
    }
    EXPECT_EQ(flowOf(member), before + DemoWallet::kMostInvitationsADay * DemoWallet::kInvitationFlow);
    const auto [late, refused] = redeem(DemoWallet::kMemberInvitationCode);
    EXPECT_EQ(refused.value("code", 0), 1007);
    EXPECT_EQ(refused.value("message", ""), DemoWallet::invitationsFullText());
    EXPECT_EQ(flowOf(member), before + DemoWallet::kMostInvitationsADay * DemoWallet::kInvitationFlow);
    EXPECT_EQ(flowOf(late), DemoWallet::kNewMemberFlow) << "the friend earned nothing either";
    // The friend may take another member's code at once.
    const std::string other = wallet().invitationCodeOf(*store.ownerCheck().shopperOfToken(shopperToken()));
    fetchCaptcha("8080");
    EXPECT_EQ(postSigned("flow/invitation_code/input/get",
                         {{"access_token", late}, {"code_invite", other}, {"code_verificate", "8080"}})
                  .value("code", 0),
              1);
    // A day later the member's code earns again.
    seconds += 24 * 3600;
    EXPECT_EQ(redeem(DemoWallet::kMemberInvitationCode).second.value("code", 0), 1);
    EXPECT_EQ(flowOf(member), before + (DemoWallet::kMostInvitationsADay + 1) * DemoWallet::kInvitationFlow);
}

// A picture code answers one try, right or wrong, whatever else the request then fails on: the next try, the right
// code included, is refused, saying the picture is used up, until a new picture is fetched, so guessing a friend's
// invitation code (or a picture's code) takes a picture a guess.
TEST_F(DemoWalletTest, APictureCodeAnswersOneTry) {
    const auto extract = [this](const std::string& code, const std::string& amount) {
        return postSigned("flow/extract", {{"access_token", DemoSignIn::kMemberToken},
                                           {"phone_nu", "13800138000"},
                                           {"phone_nu_type", "1"},
                                           {"extract_amount", amount},
                                           {"code_verificate", code}});
    };
    const auto invite = [this](const std::string& code, const std::string& invitation) {
        return postSigned("flow/invitation_code/input/get",
                          {{"access_token", shopperToken()}, {"code_invite", invitation}, {"code_verificate", code}});
    };
    struct Case {
        const char* what;
        std::function<base::Json()> first; // the picture's one try
        int firstCode;
    };
    const Case cases[] = {
        {"a wrong answer", [&] { return extract("1111", "1"); }, 1001},
        {"the right answer to a refused extraction", [&] { return extract("2468", "1000000"); }, 1003},
        {"a wrong answer with a friend's code", [&] { return invite("1111", DemoWallet::kMemberInvitationCode); }, 1001},
        {"the right answer with a code nobody has", [&] { return invite("2468", "KVNOBODY"); }, 1004},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fetchCaptcha("2468");
        EXPECT_EQ(c.first().value("code", 0), c.firstCode);
        EXPECT_EQ(wallet().expectedCaptchaCode(), "");
        // The right code on the used picture: told the picture is used up, not that the code is wrong.
        const base::Json again = extract("2468", "1");
        EXPECT_EQ(again.value("code", 0), 1001);
        EXPECT_EQ(again.value("message", ""), DemoWallet::kCaptchaUsedText);
        EXPECT_EQ(invite("2468", DemoWallet::kMemberInvitationCode).value("code", 0), 1001);
    }
    // A wrong code on a fresh picture is wrong.
    fetchCaptcha("1357");
    EXPECT_EQ(extract("1111", "1").value("message", ""), DemoWallet::kCaptchaRefusedText);
    fetchCaptcha("1357");
    EXPECT_EQ(extract("1357", "1").value("code", 0), 1) << "a new picture's";
    fetchCaptcha("1357");
    EXPECT_EQ(invite("1357", DemoWallet::kMemberInvitationCode).value("code", 0), 1) << "a new picture's";
}

TEST_F(DemoWalletTest, TheRewardPageCarriesShareCommandsTheAppCanRead) {
    auto page = client->Get("/api/reward/share?access_token=demo-member-token");
    ASSERT_TRUE(page && page->status == 200);
    EXPECT_NE(page->body.find("邀请好友，得好礼"), std::string::npos);
    const std::regex link("href=\"(kvr_client_share\\?data=[^\"]+)\"");
    std::smatch found;
    ASSERT_TRUE(std::regex_search(page->body, found, link));
    const auto argument = KVRWebPageRules::dataArgument(found[1].str());
    ASSERT_TRUE(argument);
    const auto& params = (*argument)["params"];
    EXPECT_TRUE(params["title"].is_string());
    EXPECT_TRUE(KVRWebPageRules::isWebURL(params["share_url"].get<std::string>()));
    EXPECT_TRUE(KVRWebPageRules::isWebURL(params["icon"].get<std::string>()));

    // The page shares the member's own code; a guest's asks it to sign in for one.
    EXPECT_NE(page->body.find(std::string("你的邀请码") + DemoWallet::kMemberInvitationCode), std::string::npos);
    auto guestPage = client->Get("/api/reward/share?access_token=demo-guest-token");
    ASSERT_TRUE(guestPage && guestPage->status == 200);
    EXPECT_EQ(guestPage->body.find("kvr_client_share"), std::string::npos);
    EXPECT_EQ(guestPage->body.find(DemoWallet::kMemberInvitationCode), std::string::npos);

    // The invitation page shows a code a member has from its link, and none for anything else.
    const std::pair<std::string, bool> invitations[] = {
        {DemoWallet::kMemberInvitationCode, true},
        {"FRIEND1", false},
        {"A1B2C3D4E5F", false},
        {std::string(1000, 'A'), false},
        {"%3Cb%3E", false},
        {"ABC", false},
    };
    for (const auto& [code, shown] : invitations) {
        auto invite = client->Get("/api/reward/invite?code=" + code);
        ASSERT_TRUE(invite && invite->status == 200);
        EXPECT_EQ(invite->body.find("输入邀请码 <b>" + code + "</b>") != std::string::npos, shown) << code.substr(0, 20);
        EXPECT_EQ(invite->body.find("<b>") != std::string::npos, shown) << code.substr(0, 20);
        EXPECT_LT(invite->body.size(), 2000u);
    }

    auto howTo = client->Get("/api/reward/how_to");
    ASSERT_TRUE(howTo && howTo->status == 200);
    EXPECT_NE(howTo->body.find("赚取更多流量"), std::string::npos);
}

// The wallet's texts promise only what it gives: the how-to page, the tasks and the share-for-gift page quote the
// traffic of the ways that earn it (the first sign-in, the day's sign-in, an invitation, the moments share, a paid
// order shared from the order screens), each at the figure the wallet grants, and binding a phone and the wallet's own
// 晒单分享 task, which earn nothing, promise nothing.
TEST_F(DemoWalletTest, TheWalletsTextsPromiseOnlyWhatItGives) {
    const std::regex figure("([0-9]+)M");
    const auto figuresIn = [&figure](const std::string& text) {
        std::set<long long> figures;
        for (std::sregex_iterator it(text.begin(), text.end(), figure), end; it != end; ++it) {
            figures.insert(std::stoll((*it)[1].str()));
        }
        return figures;
    };
    const std::string howTo = get("/api/reward/how_to");
    EXPECT_EQ(figuresIn(howTo), (std::set<long long>{DemoWallet::kNewMemberFlow, DemoWallet::kSignInFlow,
                                                     DemoWallet::kInvitationFlow, DemoWallet::kMomentsFlow,
                                                     DemoWallet::kOrderShareFlow}))
        << howTo;
    // One line for each of the five ways that earn.
    const std::regex item("<li>([^<]*)</li>");
    std::size_t lines = 0;
    for (std::sregex_iterator it(howTo.begin(), howTo.end(), item), end; it != end; ++it, ++lines) {
        const std::string line = (*it)[1].str();
        if (line.find("绑定") != std::string::npos) {
            EXPECT_TRUE(figuresIn(line).empty()) << line;
        }
    }
    EXPECT_EQ(lines, 5u) << howTo;
    // Each task, one of every type, quotes what it earns, and no more.
    const std::map<int, std::set<long long>> earns = {{3, {DemoWallet::kInvitationFlow}}, {6, {DemoWallet::kMomentsFlow}}};
    const base::Json wallet = dataOf("version_three/my_wallet");
    std::set<int> types;
    for (const auto& task : wallet.value("flow_function", base::Json::array())) {
        const int type = task.value("type", -1);
        types.insert(type);
        const auto earned = earns.find(type);
        EXPECT_EQ(figuresIn(task.value("name", "")), earned == earns.end() ? std::set<long long>() : earned->second)
            << task.dump();
    }
    EXPECT_EQ(types, (std::set<int>{0, 1, 2, 3, 4, 5, 6})) << wallet.dump();
    const std::string sharePage = get("/api/reward/share?access_token=demo-member-token");
    EXPECT_EQ(figuresIn(sharePage), std::set<long long>{DemoWallet::kInvitationFlow}) << sharePage;
    EXPECT_EQ(sharePage.find("优惠券"), std::string::npos) << sharePage;

    // Binding a phone indeed earns nothing.
    const std::string weChat =
        dataOf("user/verify_code_weixin", {{"weixin_openid", "demo-openid"}, {"weixin_unionid", "demo-union"}})
            .value("access_token", "");
    const long long before = dataOf("version_three/my_wallet", {{"access_token", weChat}}).value("flow", -1LL);
    const std::string bound = dataOf("user/bound_mobile_weixin", {{"access_token", weChat},
                                                                  {"mobile", "13912345678"},
                                                                  {"code", DemoSignIn::kDemoCode},
                                                                  {"weixin_unionid", "demo-union"}})
                                  .value("access_token", "");
    EXPECT_EQ(dataOf("version_three/my_wallet", {{"access_token", bound}}).value("flow", -1LL), before);
}

// With the reviews, whose share report ("order/share_success") the order screens send.
class DemoOrderShareTest : public demoshop::DemoShopWithServicesFixture {};

// 待收货 and 待评价 say 分享战利品，得流量: sharing a paid order earns its shopper traffic, once an order, shown in the
// history and on the how-to page. An order not paid (waiting, or cancelled) earns nothing, as does one the seeds say
// was shared before; another shopper's order is unknown.
TEST_F(DemoOrderShareTest, ASharedPaidOrderEarnsTrafficOnce) {
    const std::string token =
        dataOf("user/verify_code", {{"mobile", "13900139000"}, {"code", DemoSignIn::kDemoCode}}).value("access_token", "");
    const std::string address = saveSeedAddress(token);
    const auto order = [&] {
        return dataOf("order/create_new", {{"access_token", token}, {"product_id", "10003"}, {"color_id", "100031"},
                                           {"size", "M"}, {"count", "1"}, {"address_id", address}})
            .value("order_no", "");
    };
    const std::string paid = order(), unpaid = order(), cancelled = order(), paidLater = order();
    ASSERT_TRUE(payWithAlipay(token, paid));
    dataOf("order/order_cancel", {{"access_token", token}, {"order_no", cancelled}});
    const auto flow = [&](const std::string& who) {
        return dataOf("version_three/my_wallet", {{"access_token", who}}).value("flow", 0LL);
    };
    const auto share = [&](const std::string& who, const std::string& orderNo) {
        return postSigned("order/share_success", {{"access_token", who}, {"order_no", orderNo}});
    };
    struct Case {
        const char* what;
        std::string orderNo;
        long long earns;
    };
    const Case cases[] = {
        {"a paid order", paid, DemoWallet::kOrderShareFlow},
        {"the same order again", paid, 0},
        {"an order waiting for its payment", unpaid, 0},
        {"a cancelled order", cancelled, 0},
        {"an order shared unpaid, once paid", paidLater, DemoWallet::kOrderShareFlow},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.orderNo == paidLater && c.earns > 0) {
            ASSERT_EQ(share(token, paidLater).value("code", 0), 1);
            ASSERT_TRUE(payWithAlipay(token, paidLater));
        }
        const long long before = flow(token);
        const std::size_t movements = dataOf("version_three/flow_detail", {{"access_token", token}}).size();
        const base::Json reply = share(token, c.orderNo);
        EXPECT_EQ(reply.value("code", 0), 1) << "a share is reported done whatever it earns";
        EXPECT_EQ(flow(token), before + c.earns);
        const base::Json history = dataOf("version_three/flow_detail", {{"access_token", token}});
        ASSERT_EQ(history.size(), movements + (c.earns > 0 ? 1 : 0));
        if (c.earns > 0) {
            EXPECT_EQ(history[0]["action"], "晒单分享");
            EXPECT_EQ(history[0]["count"], c.earns);
            EXPECT_EQ(history[0]["type"], 0);
        }
    }
    EXPECT_EQ(share(DemoSignIn::kMemberToken, paid).value("code", 0), DemoReviews::kRefused) << "another's order";

    // The seeded member's order the seeds say was shared earned its traffic before the run.
    std::string sharedBefore;
    for (const auto& item : dataOf("order/uncommented_list", {{"access_token", DemoSignIn::kMemberToken}})
                                .value("order_item_list", base::Json::array())) {
        if (item.value("is_shared", 0) == 1) sharedBefore = item.value("order_no", "");
    }
    ASSERT_FALSE(sharedBefore.empty());
    const long long memberFlow = flow(DemoSignIn::kMemberToken);
    EXPECT_EQ(share(DemoSignIn::kMemberToken, sharedBefore).value("code", 0), 1);
    EXPECT_EQ(flow(DemoSignIn::kMemberToken), memberFlow);

    // The how-to page lists it, at the figure it earns.
    EXPECT_NE(get("/api/reward/how_to").find("每单得" + std::to_string(DemoWallet::kOrderShareFlow) + "M"),
              std::string::npos);
}

// The vouchers' instructions page, the app's own, names as ways to get a voucher only those the shop gives one by: a
// new member holds vouchers from the start, a coupon taken in the coupon centre becomes one, and a code is redeemed on
// 我的代金券. Sharing for a gift (a friend taking the member's invitation code) earns both traffic and neither a
// voucher, so the page does not name it; nor does it quote a figure, which each voucher shows of its own.
TEST_F(DemoWalletTest, TheVoucherPageNamesOnlyTheWaysTheShopGivesAVoucherBy) {
    const auto file = base::Bundle::main().pathForResource("instructions", "html");
    ASSERT_TRUE(file);
    std::ifstream in(*file, std::ios::binary);
    const std::string page((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const auto from = page.find("如何获得");
    ASSERT_NE(from, std::string::npos) << page;
    const std::string ways = page.substr(from, page.find("<h2>", from) - from);
    const auto body = page.find("<body>");
    ASSERT_NE(body, std::string::npos);
    const std::string text = std::regex_replace(page.substr(body), std::regex("<[^>]*>"), "");
    EXPECT_FALSE(std::regex_search(text, std::regex("[0-9]"))) << "a figure of the page's own: " << text;

    const auto vouchersOf = [this](const std::string& token) {
        return dataOf("promotion_code/listPromotion", {{"access_token", token}}).size();
    };
    const auto flowOf = [this](const std::string& token) {
        return dataOf("version_three/my_wallet", {{"access_token", token}}).value("flow", -1LL);
    };
    // A new member, signed in as the app signs one in, holds vouchers; a coupon taken is one more.
    const std::string member =
        dataOf("user/verify_code", {{"mobile", "13900139000"}, {"code", DemoSignIn::kDemoCode}}).value("access_token", "");
    const std::size_t gift = vouchersOf(member);
    EXPECT_GT(gift, 0u);
    EXPECT_NE(ways.find("新用户"), std::string::npos) << ways;
    const base::Json coupons = dataOf("version_three/coupon/list");
    ASSERT_FALSE(coupons.empty());
    dataOf("version_three/coupon/receive",
           {{"access_token", member}, {"coupon_id", std::to_string(coupons[0].value("coupon_id", 0LL))}});
    EXPECT_EQ(vouchersOf(member), gift + 1);
    EXPECT_NE(ways.find("领券中心"), std::string::npos) << ways;
    // A code the shop hands out, redeemed on 我的代金券, is one more.
    dataOf("promotion_code/exchange", {{"access_token", member}, {"promotion_code", "KVGIFT30"}});
    EXPECT_EQ(vouchersOf(member), gift + 2);
    EXPECT_NE(ways.find("兑换码"), std::string::npos) << ways;

    // The new member takes the demo member's invitation code: traffic for both, no voucher for either.
    const std::string inviter = DemoSignIn::kMemberToken;
    const std::size_t invitersVouchers = vouchersOf(inviter);
    const std::size_t membersVouchers = vouchersOf(member);
    const long long invitersFlow = flowOf(inviter);
    const long long membersFlow = flowOf(member);
    fetchCaptcha("8080");
    dataOf("flow/invitation_code/input/get",
           {{"access_token", member}, {"code_invite", DemoWallet::kMemberInvitationCode}, {"code_verificate", "8080"}});
    EXPECT_EQ(flowOf(inviter), invitersFlow + DemoWallet::kInvitationFlow);
    EXPECT_EQ(flowOf(member), membersFlow + DemoWallet::kInvitationFlow);
    EXPECT_EQ(vouchersOf(inviter), invitersVouchers);
    EXPECT_EQ(vouchersOf(member), membersVouchers);
    for (const char* sharing : {"分享", "邀请"}) EXPECT_EQ(ways.find(sharing), std::string::npos) << ways;
}

TEST(DemoWalletOperators, NumbersBelongToTheirOperators) {
    const std::pair<const char*, int> numbers[] = {{"13800138000", 1}, {"18712345678", 1}, {"13012345678", 2},
                                                   {"18612345678", 2}, {"18912345678", 3}, {"13312345678", 3},
                                                   {"12012345678", 0}, {"1380013800", 0},  {"1380013800a", 0}};
    for (const auto& [number, type] : numbers) EXPECT_EQ(DemoWallet::operatorOf(number), type) << number;
}

} // namespace
