#include <nlohmann/json.hpp>

#include "platform/sdk/alipay/Partner.h"
#include "platform/testing/ShopServer.h"
#include "tests/platform/sdk/SdkTestSupport.h"

namespace {

using sdk::EventLog;
using AlipayPartner = sdk::alipay::Partner;
using sdk::alipay::Service;

constexpr const char* kOrder = "partner=\"2088\"&out_trade_no=\"K123\"&total_fee=\"12.50\"&sign=\"abc%2B\"";

class AlipayTest : public sdktest::SdkTest {
protected:
    void SetUp() override {
        SdkTest::SetUp();
        app_ = sdktest::launchRoutingApp();
    }

    // Pays kOrder and returns every result the pay callback received.
    std::vector<base::Json> pay() {
        std::vector<base::Json> results;
        Service::defaultService().payOrder(kOrder, "kelvora",
                                           [&results](const base::Json& result) { results.push_back(result); });
        EXPECT_TRUE(results.empty()) << "the result never arrives inside payOrder";
        base::RunLoop::main().runUntilIdle();
        return results;
    }

    std::shared_ptr<sdktest::RoutingAppDelegate> app_;
};

struct AlipayAnswerCase {
    AlipayPartner::Answer answer;
    const char* resultStatus;
};

constexpr AlipayAnswerCase kAnswers[] = {
    {AlipayPartner::Answer::Success, "9000"},
    {AlipayPartner::Answer::Cancelled, "6001"},
    {AlipayPartner::Answer::Failed, "4000"},
};

TEST_F(AlipayTest, TheAlipayAppAnswersThroughTheAppsUrlHandOverIntoThePayCallback) {
    for (const auto& c : kAnswers) {
        SCOPED_TRACE(c.resultStatus);
        app_->handOvers.clear();
        AlipayPartner::shared().setNextAnswer(c.answer);

        const auto results = pay();

        ASSERT_EQ(app_->handOvers.size(), 1u);
        EXPECT_EQ(app_->handOvers[0].second, "com.alipay.iphoneclient");
        EXPECT_EQ(app_->handOvers[0].first.rfind("kelvora://safepay/?", 0), 0u);
        ASSERT_EQ(results.size(), 1u);
        EXPECT_EQ(results[0]["resultStatus"], c.resultStatus);
        EXPECT_EQ(loggedArguments("alipay", "processOrderWithPaymentResult")["resultStatus"], c.resultStatus)
            << "the log shows how the payment ended";
        EXPECT_TRUE(app_->standbyResults.empty()) << "the pending payment's callback takes the result";
        EXPECT_FALSE(Service::defaultService().hasPendingPayment());
    }
    EXPECT_EQ(AlipayPartner::shared().receivedOrders(), std::vector<std::string>(3, kOrder));
}

TEST_F(AlipayTest, WithoutTheAlipayAppTheInAppPagePaysAndAnswersDirectly) {
    AlipayPartner::shared().setInstalled(false);
    for (const auto& c : kAnswers) {
        SCOPED_TRACE(c.resultStatus);
        AlipayPartner::shared().setNextAnswer(c.answer);
        const auto results = pay();
        ASSERT_EQ(results.size(), 1u);
        EXPECT_EQ(results[0]["resultStatus"], c.resultStatus);
        EXPECT_EQ(loggedArguments("alipay", "paymentResult")["resultStatus"], c.resultStatus)
            << "the log shows how the payment ended";
    }
    EXPECT_TRUE(app_->handOvers.empty());
    EXPECT_TRUE(AlipayPartner::shared().receivedOrders().empty());
    EXPECT_EQ(EventLog::shared().entriesFor("alipay", "payOrder")[0].args()["route"], "webPage");
}

TEST_F(AlipayTest, AResultArrivingAfterTheAppWasEndedGoesToTheStandbyCallback) {
    AlipayPartner::shared().setNextAnswer(AlipayPartner::Answer::Cancelled);
    const std::string url = AlipayPartner::resultUrl("kelvora", AlipayPartner::shared().resultFor(kOrder));

    // A fresh process has no pending payment: the delegate's stand-by callback gets the result.
    ui::Application::shared().handOverURL(url, "com.alipay.iphoneclient");

    ASSERT_EQ(app_->standbyResults.size(), 1u);
    EXPECT_EQ(app_->standbyResults[0]["resultStatus"], "6001");
    EXPECT_EQ(app_->standbyResults[0]["memo"], "用户中途取消");
}

TEST_F(AlipayTest, UrlsThatAreNotAlipayResultsCallNothing) {
    const char* urls[] = {
        "kelvora://safepay/",
        "kelvora://safepay/?%7Bnot%20json",
        "kelvora://safepay/?%5B1%2C2%5D",                       // an array, not a dictionary
        "kelvora://safepay/?%7B%22resultStatus%22%3A9000%7D",   // status not a text
        "kelvora://other/?%7B%22resultStatus%22%3A%229000%22%7D",
        "garbage",
    };
    bool called = false;
    for (const char* url : urls) {
        SCOPED_TRACE(url);
        Service::defaultService().processOrderWithPaymentResult(url, [&called](const base::Json&) { called = true; });
    }
    EXPECT_FALSE(called);
}

TEST_F(AlipayTest, AMalformedOrderIsRefusedWithAResultNotAPartnerTrip) {
    std::vector<base::Json> results;
    auto collect = [&results](const base::Json& result) { results.push_back(result); };
    Service::defaultService().payOrder("", "kelvora", collect);
    Service::defaultService().payOrder(kOrder, "", collect);
    base::RunLoop::main().runUntilIdle();

    ASSERT_EQ(results.size(), 2u);
    EXPECT_EQ(results[0]["resultStatus"], "4001");
    EXPECT_EQ(results[1]["resultStatus"], "4001");
    EXPECT_TRUE(AlipayPartner::shared().receivedOrders().empty());
}

TEST_F(AlipayTest, SignedInStateComesFromTheAlipayApp) {
    EXPECT_FALSE(Service::defaultService().isLogined());
    AlipayPartner::shared().setLoggedIn(true);
    EXPECT_TRUE(Service::defaultService().isLogined());
}

} // namespace

namespace {

// Alipay's server tells the merchant of a completed payment at the order string's notify_url, before the Alipay
// app (or the in-app page) hands the result back.
class AlipayMerchantTest : public sdktest::SdkTest {
protected:
    void SetUp() override {
        SdkTest::SetUp();
        app_ = sdktest::launchRoutingApp();
        server_.onExternal("/notify/alipay", [](const testing::RecordedRequest&) {
            return testing::ShopServer::raw("success", "text/plain");
        });
        ASSERT_TRUE(server_.start());
        order_ = std::string(kOrder) + "&notify_url=\"" + server_.rootUrl() + "/notify/alipay\"";
    }
    void TearDown() override {
        server_.stop();
        SdkTest::TearDown();
    }

    std::shared_ptr<sdktest::RoutingAppDelegate> app_;
    testing::ShopServer server_;
    std::string order_;

    // The notifications the merchant's server received, oldest first.
    std::vector<std::map<std::string, std::string>> notifications() const {
        std::vector<std::map<std::string, std::string>> forms;
        for (const auto& request : server_.requests()) {
            if (request.fullPath == "/notify/alipay") forms.push_back(request.form);
        }
        return forms;
    }
};

TEST_F(AlipayMerchantTest, APaidOrderIsReportedToTheMerchantBeforeTheAppHearsOfIt) {
    for (bool installed : {true, false}) {
        SCOPED_TRACE(installed ? "app" : "in-app page");
        server_.clearRequests();
        AlipayPartner::shared().setInstalled(installed);
        std::vector<base::Json> results;
        Service::defaultService().payOrder(order_, "kelvora", [&](const base::Json& result) {
            EXPECT_EQ(notifications().size(), 1u) << "the merchant heard first";
            results.push_back(result);
        });
        ASSERT_TRUE(waitFor([&] { return !results.empty(); }));
        EXPECT_EQ(results[0]["resultStatus"], "9000");
        ASSERT_EQ(notifications().size(), 1u);
        EXPECT_EQ(notifications()[0].at("out_trade_no"), "K123");
        EXPECT_EQ(notifications()[0].at("total_fee"), "12.50");
        EXPECT_EQ(notifications()[0].at("trade_status"), "TRADE_SUCCESS");
        EXPECT_EQ(notifications()[0].at("sign"), "abc%2B") << "the merchant's own sign comes back as its proof";
    }

    // Cancelled and failed payments, and orders without a notify_url, are not reported.
    server_.clearRequests();
    std::vector<base::Json> results;
    for (auto answer : {AlipayPartner::Answer::Cancelled, AlipayPartner::Answer::Failed}) {
        AlipayPartner::shared().setNextAnswer(answer);
        Service::defaultService().payOrder(order_, "kelvora", [&](const base::Json& r) { results.push_back(r); });
        ASSERT_TRUE(waitFor([&] { return results.size() == (answer == AlipayPartner::Answer::Cancelled ? 1u : 2u); }));
    }
    AlipayPartner::shared().setNextAnswer(AlipayPartner::Answer::Success);
    Service::defaultService().payOrder(kOrder, "kelvora", [&](const base::Json& r) { results.push_back(r); });
    ASSERT_TRUE(waitFor([&] { return results.size() == 3u; }));
    EXPECT_TRUE(notifications().empty());
}

TEST(AlipayOrderFieldsTest, ReadsNamedFieldsWithOrWithoutQuotes) {
    const auto fields = AlipayPartner::orderFields(R"(a="1"&b=2&=x&novalue&c=""&a="again"&d="with=equals")");
    EXPECT_EQ(fields.at("a"), "1");
    EXPECT_EQ(fields.at("b"), "2");
    EXPECT_EQ(fields.at("c"), "");
    EXPECT_EQ(fields.at("d"), "with=equals");
    EXPECT_EQ(fields.count(""), 0u);
    EXPECT_EQ(fields.count("novalue"), 0u);
}

} // namespace
