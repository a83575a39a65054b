// The demo shop's traffic wallet: the calendar and tasks, a sign-in once a day, the captcha picture and the code it
// keeps, extraction that lowers the balance, the whole history in one reply, invitation codes, and the reward pages'
// share links.

#include "tests/tools/DemoShopFixture.h"

#include <algorithm>
#include <regex>

#include "app/kit/KVRWebPageRules.h"
#include "platform/base/Bitmap.h"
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

// The phone-binding task is done (nothing to click, its caption says so) exactly while the member's record has a
// phone number: a guest and a WeChat member without one are still offered it; the other tasks read the same for all
// (the 晒单分享 task aside, which depends on the shopper's orders).
TEST_F(DemoWalletTest, ThePhoneBindingTaskIsDoneForAMemberWhosePhoneIsBound) {
    using Fields = std::map<std::string, std::string>;
    struct Step {
        const char* who;
        const char* signInPath; // nullptr: no sign-in, an app's guest's token
        Fields signIn;
        bool bound;
    };
    const Fields wechat = {{"weixin_openid", "demo-openid"}, {"weixin_unionid", "demo-union"}};
    const Step steps[] = {
        {"a guest", nullptr, {}, false},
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
    const auto otherTasks = [](base::Json data) {
        auto& tasks = data["flow_function"];
        tasks.erase(std::remove_if(tasks.begin(), tasks.end(),
                                   [](const base::Json& task) { return task["type"] == 1 || task["type"] == 4; }),
                    tasks.end());
        return tasks;
    };
    Fields token = {{"access_token", newGuestToken()}};
    const base::Json guestTasks = otherTasks(dataOf("version_three/my_wallet", token));
    ASSERT_EQ(guestTasks.size(), 5u);
    for (const Step& step : steps) {
        SCOPED_TRACE(step.who);
        if (step.signInPath) {
            // Signed in from the previous user's app, as the binding screen is.
            Fields fields = step.signIn;
            fields.insert(token.begin(), token.end());
            token = {{"access_token", dataOf(step.signInPath, fields).value("access_token", "")}};
        }
        const base::Json wallet = dataOf("version_three/my_wallet", token);
        const base::Json task = bindingTask(wallet);
        ASSERT_TRUE(task.is_object());
        EXPECT_EQ(task["is_click"], step.bound ? 0 : 1);
        EXPECT_EQ(task["action_text"], std::string(step.bound ? "已绑定" : "去绑定"));
        EXPECT_EQ(task["title"], "绑定手机号");
        EXPECT_EQ(otherTasks(wallet), guestTasks);
        // The sign-in's reply shows the tasks as the wallet does.
        EXPECT_EQ(bindingTask(dataOf("version_three/check", token)), task);
    }
}

// The 晒单分享 task shares the shopper's latest order: its link is the page the order screens' share gives for that
// order, which shows the order's goods; a shopper without an order is told so by the task, which offers no click.
TEST_F(DemoWalletTest, TheOrderSharingTaskSharesTheShoppersLatestOrder) {
    using Fields = std::map<std::string, std::string>;
    const auto orderTask = [this](const Fields& token) {
        const base::Json wallet = dataOf("version_three/my_wallet", token);
        for (const auto& task : wallet["flow_function"]) {
            if (task["type"] == 4) return task;
        }
        return base::Json();
    };
    const Fields member = {{"access_token", DemoSignIn::kMemberToken}};
    const Fields newcomer = {{"access_token", dataOf("user/verify_code", {{"mobile", "13900139000"},
                                                                         {"code", DemoSignIn::kDemoCode}})
                                                  .value("access_token", "")}};
    // Those without an order: the fixture's shopper and the new number's member.
    for (const auto& token : {Fields{}, newcomer}) {
        const base::Json task = orderTask(token);
        ASSERT_TRUE(task.is_object());
        EXPECT_EQ(task["is_click"], 0);
        EXPECT_EQ(task["name"], DemoWallet::kNoOrderText);
        EXPECT_EQ(task["action_text"], DemoWallet::kNoOrderAction);
        EXPECT_FALSE(task.contains("share_url"));
    }
    // The seeded member's latest order, as the order list lists it first and its share gives it.
    const auto sharePageOf = [this](const Fields& token) {
        const std::string latest = dataOf("order/list", token)[0].value("order_no", "");
        Fields ask = token;
        ask["order_no"] = latest;
        return server->baseUrl() + dataOf("order/share_order", ask).value("share_url", "");
    };
    base::Json task = orderTask(member);
    EXPECT_EQ(task["is_click"], 1);
    EXPECT_EQ(task["title"], "晒单分享");
    EXPECT_EQ(task["share_url"], sharePageOf(member));
    const std::string page = get(task.value("share_url", "").substr(server->rootUrl().size()));
    EXPECT_NE(page.find("<li>"), std::string::npos) << page;

    // The fixture's shopper orders: their latest order is theirs to share from now on, the member's stays the member's.
    dataOf("order/create_new", {{"product_id", "10003"},
                                {"color_id", "100031"},
                                {"size", "M"},
                                {"count", "1"},
                                {"address_id", shopperAddressId()}});
    task = orderTask({});
    EXPECT_EQ(task["is_click"], 1);
    EXPECT_EQ(task["share_url"], sharePageOf({}));
    EXPECT_NE(task["share_url"], orderTask(member)["share_url"]);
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
    fetchCaptcha("1357");
    const auto extract = [&](const std::string& code, const std::string& phone, const std::string& type,
                             const std::string& amount) {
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
    EXPECT_EQ(extract("1357", "13800138000", "1", "10").value("code", 0), 1001) << "a captcha serves once";
    const base::Json latest = dataOf("version_three/flow_detail")[0];
    EXPECT_EQ(latest["type"], 1);
    EXPECT_EQ(latest["count"], 10);
    EXPECT_EQ(latest["action"], "提取到138****8000");
}

// The moments task is rewarded by its id under either key the app sends it with: "flow_function_id" when the task's
// own share asks, "flow_function" when the share offered beside the task list asks. Anything but the id names no task
// and earns nothing; the reward comes once a day.
TEST_F(DemoWalletTest, TheSharingTaskIsNamedByItsIdUnderEitherKeyTheAppSends) {
    const std::string guest = newGuestToken();
    const std::string member = DemoSignIn::kMemberToken;
    struct Road {
        const char* key;
        std::string token;
    };
    for (const Road& road : {Road{"flow_function_id", guest}, Road{"flow_function", member}}) {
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

TEST_F(DemoWalletTest, AnInvitationCodeIsRedeemedOnce) {
    EXPECT_EQ(dataOf("version_three/invitation_code_flow")["flow"], DemoWallet::kInvitationFlow);
    const long long flow = dataOf("version_three/my_wallet")["flow"];
    fetchCaptcha("8080");
    const auto redeem = [&](const std::string& code) {
        return postSigned("flow/invitation_code/input/get", {{"code_invite", code}, {"code_verificate", "8080"}});
    };
    EXPECT_EQ(redeem(DemoWallet::kOwnInvitationCode).value("code", 0), 1005);
    EXPECT_EQ(redeem("a b").value("code", 0), 1004);
    const base::Json done = redeem("FRIEND1");
    ASSERT_EQ(done.value("code", 0), 1);
    EXPECT_EQ(done["data"]["invitation_code"], DemoWallet::kOwnInvitationCode);
    EXPECT_TRUE(done["data"]["share_url"].is_string());
    EXPECT_EQ(dataOf("version_three/my_wallet")["flow"], flow + DemoWallet::kInvitationFlow);
    fetchCaptcha("9090");
    EXPECT_EQ(postSigned("flow/invitation_code/input/get", {{"code_invite", "FRIEND2"}, {"code_verificate", "9090"}})
                  .value("code", 0),
              1006);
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

    // The invitation page shows a code of the shop's shape from its link, and its own code for anything else.
    const std::pair<std::string, std::string> invitations[] = {
        {"FRIEND1", "FRIEND1"},
        {"A1B2C3D4E5", "A1B2C3D4E5"},
        {"A1B2C3D4E5F", DemoWallet::kOwnInvitationCode},
        {std::string(1000, 'A'), DemoWallet::kOwnInvitationCode},
        {"%3Cb%3E", DemoWallet::kOwnInvitationCode},
        {"ABC", DemoWallet::kOwnInvitationCode},
    };
    for (const auto& [code, shown] : invitations) {
        auto invite = client->Get("/api/reward/invite?code=" + code);
        ASSERT_TRUE(invite && invite->status == 200);
        EXPECT_NE(invite->body.find("输入邀请码 <b>" + shown + "</b>"), std::string::npos) << code.substr(0, 20);
        EXPECT_LT(invite->body.size(), 2000u);
    }

    auto howTo = client->Get("/api/reward/how_to");
    ASSERT_TRUE(howTo && howTo->status == 200);
    EXPECT_NE(howTo->body.find("赚取更多流量"), std::string::npos);
}

TEST(DemoWalletOperators, NumbersBelongToTheirOperators) {
    const std::pair<const char*, int> numbers[] = {{"13800138000", 1}, {"18712345678", 1}, {"13012345678", 2},
                                                   {"18612345678", 2}, {"18912345678", 3}, {"13312345678", 3},
                                                   {"12012345678", 0}, {"1380013800", 0},  {"1380013800a", 0}};
    for (const auto& [number, type] : numbers) EXPECT_EQ(DemoWallet::operatorOf(number), type) << number;
}

} // namespace
