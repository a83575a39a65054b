// The app's log as a whole over a hostile shop: every reply carries a marker secret in every place a value can hide
// (keys no log may show, look-alike keys, pairs, header lines, XML and JSON inside texts, addresses' user info, query
// and fragment, the error paths), and so do the API's own address and the credentials the shop hands out, while the
// app signs in (a code, WeChat), pays orders (Alipay, WeChat) and fails requests. The marker never reaches the
// request log, anything else written to standard error, or the SDK event log's file; the log still shows what a
// reader needs: each request's scheme, host and path, the envelope's code and message, ids and amounts.

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "CartTestApp.h"
#include "app/account/KVRLoginMaster.h"
#include "app/account/KVRLoginViewController.h"
#include "app/account/KVRSignInSupport.h"
#include "app/account/KVRWeChatConfig.h"
#include "app/account/TTAdressTool.h"
#include "app/account/TTPayObject.h"
#include "app/api/APIClient.h"
#include "app/api/records/KVRAddress.h"
#include "app/api/records/KVRCart3ItemInfo.h"
#include "app/api/records/KVRUser.h"
#include "app/cart/Cart3OrderViewController.h"
#include "app/cart/Cart3PayViewController.h"
#include "app/kit/AppDelegate.h"
#include "app/kit/UIDeviceExtensions.h"
#include "platform/base/Json.h"
#include "platform/net/HttpTask.h"
#include "platform/sdk/EventLog.h"
#include "platform/sdk/alipay/Partner.h"
#include "platform/sdk/alipay/Service.h"
#include "platform/sdk/wechat/Api.h"
#include "platform/sdk/wechat/Partner.h"
#include "platform/testing/ShopServer.h"
#include "platform/testing/UiDriver.h"
#include "platform/ui/Button.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TabBarController.h"
#include "platform/ui/TextField.h"

namespace applogtest {
namespace {

using base::Json;

// Short, so that only the rule's keys and shapes keep it out, never its length.
const std::string kMarker = "Qx7vSECRETk2";
const std::string kPhone = "13812345678";

// Everything the process writes to standard error while it lives, in a file.
class StandardErrorCapture {
public:
    explicit StandardErrorCapture(std::filesystem::path file) : file_(std::move(file)) {
        flushAll();
        saved_ = ::dup(STDERR_FILENO);
        const int into = ::open(file_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (saved_ >= 0 && into >= 0) ::dup2(into, STDERR_FILENO);
        if (into >= 0) ::close(into);
    }
    ~StandardErrorCapture() {
        flushAll();
        if (saved_ >= 0) {
            ::dup2(saved_, STDERR_FILENO);
            ::close(saved_);
        }
    }
    StandardErrorCapture(const StandardErrorCapture&) = delete;
    StandardErrorCapture& operator=(const StandardErrorCapture&) = delete;

    std::string text() const {
        flushAll();
        std::ifstream in(file_, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

private:
    static void flushAll() {
        std::cerr.flush();
        std::clog.flush();
        std::fflush(stderr);
    }

    std::filesystem::path file_;
    int saved_ = -1;
};

// Values a hostile shop adds to every object it answers: the marker under keys no log may show (credentials of
// every spelling, look-alikes in full-width letters or with a zero-width space), and in every shape a value takes
// inside a text, under keys that may show their text too.
Json planted() {
    const std::string& m = kMarker;
    return {
        {"x-api-key", m}, {"ticket", m}, {"jsapi_ticket", m}, {"tokenValue", m}, {"auth_key", m}, {"appKey", m},
        {"access_token_v2", m}, {"sign_str", m}, {"pwd_md5", m}, {"secret_kvr", m}, {"ｓｉｇｎ", m},
        {"si\u200Bgn", m}, {"card", {{"number", m}, {"pin", 123456}}}, {"tokens", Json::array({m, Json{{"t", m}}})},
        {"note", "a=1&token=" + m}, {"remark", "retry with Authorization: Bearer " + m},
        {"headers", "X-Auth-Token: " + m + "\r\nSet-Cookie: session=" + m + "; path=/"},
        {"xml", "<xml><sign>" + m + "</sign><prepay_id>" + m + "</prepay_id></xml>"},
        {"dump", "[sign] => " + m}, {"ext", R"({"sign":[")" + m + R"("],"order_id":9001})"},
        {"ext_twice", base::writeJson(Json(base::writeJson(Json{{"token", m}})))},
        {"escaped", "\\u0073ign=" + m + " prepay%5Fid=" + m},
        {"link_url", "https://shopper:" + m + "@img.kelvora.example/p/1.png?token=" + m + "#" + m},
        {"share_url", "https:\\/\\/shopper:" + m + "@m.kelvora.example\\/s?sign=" + m},
        {"product_name", "镜架 sign=" + m}, {"title", "新品 <token>" + m + "</token>"},
        {"description", "见 https://m.kelvora.example/a?access_token=" + m + " 详情"},
    };
}

// `data` with the marker planted in it: in the object itself, or in each object of a list.
Json withPlants(Json data) {
    if (data.is_object()) {
        const Json plants = planted();
        for (const auto& [key, value] : plants.items()) data[key] = value;
    } else if (data.is_array()) {
        for (auto& element : data) element = withPlants(element);
    }
    return data;
}

// A reply envelope of the hostile shop: its message readable words with a credential beside them, marker keys
// beside its own, and the data planted.
testing::ShopServer::Reply hostile(const Json& data, const std::string& message = "操作成功") {
    Json whole = {{"code", 1}, {"message", message + " sign=" + kMarker}, {"data", withPlants(data)}};
    whole["session_id"] = kMarker;
    whole["debug"] = "Authorization: Basic " + kMarker;
    return testing::ShopServer::json(whole);
}

class AppLogTest : public ::testing::Test {
protected:
    static testing::UiDriver::Options options() {
        testing::UiDriver::Options options;
        options.startShopServer = true;
        return options;
    }
    AppLogTest() : driver(options()), standardError(driver.home().path() / "stderr.txt") {}

    void SetUp() override {
        // The API's own address carries user info: no line may show it.
        const std::string api = "http://shopper:" + kMarker + "@127.0.0.1:" + std::to_string(server().port()) + "/api";
        ::setenv("KELVORA_API_BASE_URL", api.c_str(), 1);
        ::setenv(KVRWeChatConfig::kOAuthBaseUrlVariable, server().rootUrl().c_str(), 1);
        APIClient::resetForTesting();
        UIDeviceExtensions::resetForTesting();
        TTPayObject::sharedPayObject().resetForTesting();
        sdk::alipay::Service::defaultService().resetForTesting();
        sdk::alipay::Partner::shared().resetForTesting();
        sdk::wechat::Partner::shared().resetForTesting();
        sdk::wechat::Api::resetForTesting();
        sdk::wechat::Api::registerApp(KVRWeChatConfig::kAppId);
        sdk::EventLog::shared().clear();
        KVRSignInSupport::setChatSignIn([](const std::string&, const std::string&) {});
        app = std::make_shared<carttest::PayTestApp>();
        auto delegate = app;
        driver.launch([delegate] { return delegate; });
        server().setVerifySignatures(false);
        server().setFallback([](const testing::RecordedRequest&) { return hostile(Json::object()); });
        server().reply("version_three/share_order_deliver", hostile({{"status", 1}, {"amount", "0"}}));
        server().reply("order/create", hostile({{"status", 0}, {"order_id", 9001}, {"order_no", "KV9001"}}));
    }
    void TearDown() override {
        KVRSignInSupport::setChatSignIn({});
        TTPayObject::sharedPayObject().resetForTesting();
        sdk::wechat::Api::resetForTesting();
        sdk::alipay::Service::defaultService().resetForTesting();
        ::unsetenv(KVRWeChatConfig::kOAuthBaseUrlVariable);
        APIClient::resetForTesting();
    }

    testing::ShopServer& server() { return *driver.server(); }
    std::string shop() { return "http://127.0.0.1:" + std::to_string(server().port()) + "/api/"; }
    bool settled() {
        const bool done = driver.runUntil([] { return net::HttpTask::inFlightCount() == 0; });
        driver.runUntilIdle();
        return done;
    }
    void signInDirectly() {
        auto user = std::make_shared<KVRUser>();
        user->userID = 42;
        user->isLogin = true;
        user->access_token = "member-" + kMarker;
        user->mobile = kPhone;
        app->setUser(user);
    }

    std::shared_ptr<KVRLoginViewController> openLogin() {
        app->setUser<KVRUser>(nullptr);
        KVRLoginMaster::executionWithCurrentVC(app->stack(0)->viewControllers().front(), [](bool) {});
        driver.settle();
        return std::dynamic_pointer_cast<KVRLoginViewController>(driver.visibleViewController());
    }

    // The order's checkout, submitted; answers with the pay screen it presents.
    std::shared_ptr<Cart3PayViewController> placeOrder() {
        TTAdressTool::sharedAdressTool().setDefaultAddress(KVRAddress::addressWithDict(
            {{"address_id", 801}, {"real_name", "林晓"}, {"mobile", kPhone}, {"province", 310000}, {"city", 310100},
             {"district", 310104}, {"address_detail", "衡山路 88 号"}}));
        auto checkout = std::make_shared<Cart3OrderViewController>();
        checkout->setOrderArray(
            {KVRCart3ItemInfo::cart3ItemInfoWithDictionary(carttest::cartLine("5001", "10001", "1", "1", "601"))});
        checkout->setTotalPrice("12.5");
        checkout->setDeliveryFee("0");
        checkout->setFrom(0);
        app->stack(0)->pushViewController(checkout, false);
        EXPECT_TRUE(settled());
        checkout->commitOrderButtonClicked();
        EXPECT_TRUE(driver.runUntil([&] { return presentedPay() != nullptr; }));
        return presentedPay();
    }
    std::shared_ptr<Cart3PayViewController> presentedPay() {
        // Presented over the whole tab bar.
        auto navigation = std::dynamic_pointer_cast<ui::NavigationController>(app->tabs->presentedViewController());
        if (!navigation || navigation->viewControllers().empty()) return nullptr;
        return std::dynamic_pointer_cast<Cart3PayViewController>(navigation->viewControllers().front());
    }
    void tap(const std::shared_ptr<ui::Button>& button) {
        button->sendActionsForControlEvents(ui::ControlEvent::TouchUpInside);
        driver.runUntilIdle();
    }

    // The marker is nowhere in the logs, and each text a reader needs is in the request log (standard error, where
    // the log goes by default), or in the SDK event log's file.
    void expectTheLogsShowOnly(const std::vector<std::string>& shown, const std::vector<std::string>& events = {}) {
        driver.runUntilIdle();
        const std::string err = standardError.text();
        std::ifstream in(sdk::EventLog::filePath());
        const std::string file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        ASSERT_FALSE(err.empty());
        EXPECT_EQ(err.find(kMarker), std::string::npos) << err;
        EXPECT_EQ(file.find(kMarker), std::string::npos) << file;
        EXPECT_EQ(err.find("shopper"), std::string::npos) << "the address's user info\n" << err;
        EXPECT_EQ(err.find(kPhone), std::string::npos) << err;
        for (const auto& text : shown) EXPECT_NE(err.find(text), std::string::npos) << text << " not in\n" << err;
        for (const auto& text : events) EXPECT_NE(file.find(text), std::string::npos) << text << " not in\n" << file;
    }

    testing::UiDriver driver;
    StandardErrorCapture standardError;
    std::shared_ptr<carttest::PayTestApp> app;
};

TEST_F(AppLogTest, ASignInShowsItsAddressesStatusAndIdsButNoCredentialOrPersonalValue) {
    struct Road {
        const char* name;
        const char* path;
        std::function<void(testing::UiDriver&, KVRLoginViewController&)> signIn;
        std::vector<std::string> events; // what the SDK event log shows of the road
    };
    const Road roads[] = {
        {"a code", "user/verify_code",
         [](testing::UiDriver& driver, KVRLoginViewController& login) {
             ASSERT_TRUE(driver.typeText(login.userName(), kPhone));
             ASSERT_TRUE(driver.typeText(login.securityFiled(), "246810"));
             ASSERT_TRUE(driver.tapById("endBtn"));
         },
         {}},
        {"WeChat", "user/verify_code_weixin",
         [](testing::UiDriver& driver, KVRLoginViewController&) {
             sdk::wechat::Partner::shared().setAuthCode("c0de-" + kMarker);
             ASSERT_TRUE(driver.tapById("sendAuthRequest"));
         },
         {R"("operation":"sendReq")", R"("operation":"handleOpenURL")"}},
    };
    server().onExternal("/sns/oauth2/access_token", [](const testing::RecordedRequest&) {
        return testing::ShopServer::json(withPlants(
            {{"access_token", "AT-" + kMarker}, {"openid", "OPENID-" + kMarker}, {"expires_in", 7200},
             {"refresh_token", kMarker}}));
    });
    server().onExternal("/sns/userinfo", [](const testing::RecordedRequest&) {
        return testing::ShopServer::json(withPlants({{"openid", "OPENID-" + kMarker}, {"nickname", "小明" + kMarker},
                                                     {"sex", 1}, {"headimgurl", "http://img/" + kMarker + ".png"},
                                                     {"unionid", "UNION-" + kMarker}}));
    });
    const Json member = {{"user_id", 321},         {"access_token", "member-" + kMarker},
                         {"nick_name", kMarker},   {"mobile", kPhone},
                         {"user_im_id", "im-321"}, {"user_im_password", kMarker},
                         {"status", 1},            {"type", 1}};
    server().reply("user/verify_code", hostile(member, "登录成功"));
    server().reply("user/verify_code_weixin", hostile(member, "登录成功"));
    server().reply("address/list", hostile(Json::array({{{"address_id", 801},
                                                         {"real_name", kMarker},
                                                         {"mobile", "13987654321"},
                                                         {"address_detail", "衡山路 " + kMarker},
                                                         {"province", 310000}}})));
    for (const auto& road : roads) {
        SCOPED_TRACE(road.name);
        auto login = openLogin();
        ASSERT_TRUE(login);
        road.signIn(driver, *login);
        ASSERT_TRUE(driver.runUntil([&] { return !server().requestsTo(road.path).empty(); }));
        ASSERT_TRUE(settled());
        driver.advance(1);
        ASSERT_TRUE(app->user());
        EXPECT_EQ(app->user()->userID, 321);
        std::vector<std::string> shown = {"POST " + shop() + road.path, "reply " + shop() + road.path,
                                          R"("code":1)", "登录成功", R"("user_id":321)"};
        if (std::string(road.path) == "user/verify_code") shown.emplace_back(R"("mobile":"138****5678")");
        expectTheLogsShowOnly(shown, road.events);
    }
}

TEST_F(AppLogTest, AnOrderPaidWithEitherAppShowsItsIdsAndAmountsButNoPaymentCredential) {
    struct Payment {
        const char* name;
        std::function<void(Cart3PayViewController&)> pay;
        testing::ShopServer::Reply reply;
        std::vector<std::string> events;
    };
    const Payment payments[] = {
        {"Alipay", [this](Cart3PayViewController& pay) { tap(pay.alipayButton); },
         hostile(R"(partner="2088"&out_trade_no="KV9001"&total_fee="12.50"&sign=")" + kMarker +
                     R"("&sign_type="RSA"&notify_url="https://u:)" + kMarker + R"(@n.example/?t=)" + kMarker + "\""),
         {R"("operation":"payOrder")", R"("operation":"processOrderWithPaymentResult")",
          R"("resultStatus":"9000")"}},
        {"WeChat", [this](Cart3PayViewController& pay) { tap(pay.weixinButton); },
         hostile({{"appid", "wx-server"}, {"noncestr", kMarker}, {"package", "Sign=" + kMarker}, {"partnerid", "1900"},
                  {"prepayid", "wx-" + kMarker}, {"sign", kMarker}, {"timestamp", "1700000000"}}),
         {R"("operation":"sendReq")", R"("operation":"handleOpenURL")", R"("errCode":0)"}},
    };
    signInDirectly();
    for (const auto& payment : payments) {
        SCOPED_TRACE(payment.name);
        server().reply("api/payment/pay", payment.reply);
        auto pay = placeOrder();
        ASSERT_TRUE(pay);
        payment.pay(*pay);
        ASSERT_TRUE(settled());
        ASSERT_TRUE(driver.runUntil([&] { return pay->navigationController()->viewControllers().size() == 2; }))
            << "paid: the success screen";
        expectTheLogsShowOnly({"POST " + shop() + "order/create", "reply " + shop() + "order/create",
                               R"("order_id":9001)", R"("order_no":"KV9001")", "请求地址： " + shop() + "api/payment/pay",
                               R"("total_price":"12.50")", "操作成功"},
                              payment.events);
        app->tabs->dismissViewController(false);
        driver.advance(1);
        app->stack(0)->popToRootViewController(false);
        driver.runUntilIdle();
    }
}

TEST_F(AppLogTest, FailedRequestsShowTheirAddressAndWhyButNothingTheShopSent) {
    struct Failure {
        const char* name;
        testing::ShopServer::Reply reply;
        std::string why; // what the log says of the failure
    };
    testing::ShopServer::Reply redirect;
    redirect.status = 302;
    // To another loopback host, where nothing answers. An address shows its path, so the marker rides in what an
    // address never shows: its user info, query and fragment.
    redirect.headers = {{"Location", "http://shopper:" + kMarker + "@127.0.0.2:" + std::to_string(server().port()) +
                                         "/api/elsewhere?token=" + kMarker + "#" + kMarker}};
    redirect.body = "token=" + kMarker;
    testing::ShopServer::Reply serverError =
        testing::ShopServer::raw(R"({"message":"token=)" + kMarker + R"("})", "application/json", 500);
    serverError.headers = {{"Set-Cookie", "session=" + kMarker}};
    const Failure failures[] = {
        {"a reply that is no JSON",
         testing::ShopServer::raw("<html><body>access_token=" + kMarker + " " + kMarker + "</body></html>",
                                  "text/html", 200),
         "the reply is not JSON"},
        {"an HTTP error", serverError, "status 500"},
        {"a redirect with credentials in its address", redirect, "failed " + shop() + "api/payment/pay"},
        {"a refusal in the envelope",
         testing::ShopServer::json({{"code", 0}, {"message", "支付失败 prepay_id=" + kMarker}, {"data", {{"sign", kMarker}}}}),
         "支付失败"},
    };
    signInDirectly();
    std::size_t attempts = 0;
    for (const auto& failure : failures) {
        SCOPED_TRACE(failure.name);
        server().reply("api/payment/pay", failure.reply);
        auto pay = placeOrder();
        ASSERT_TRUE(pay);
        tap(pay->alipayButton);
        ASSERT_TRUE(driver.runUntil([&] { return server().requestsTo("api/payment/pay").size() == attempts + 1; }));
        ++attempts;
        ASSERT_TRUE(settled());
        EXPECT_TRUE(sdk::EventLog::shared().entriesFor("alipay", "payOrder").empty()) << "nothing to pay with";
        expectTheLogsShowOnly({"请求地址： " + shop() + "api/payment/pay", failure.why});
        app->tabs->dismissViewController(false);
        driver.advance(1);
        app->stack(0)->popToRootViewController(false);
        driver.runUntilIdle();
    }
}

} // namespace
} // namespace applogtest
