#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "app/api/APIClient.h"
#include "app/api/Response.h"
#include "app/kit/TTBaseViewController.h"
#include "app/api/UIViewControllerHttp.h"
#include "app/kit/UIViewControllerTTLoading.h"
#include "platform/net/HttpError.h"
#include "platform/testing/ShopServer.h"
#include "platform/ui/ProgressHud.h"
#include "platform/ui/Toast.h"
#include "tests/kit/KitTestApp.h"

namespace {

class RequestHelperTest : public ::testing::Test {
protected:
    void SetUp() override {
        APIClient::resetForTesting();
        ASSERT_TRUE(driver.server());
        KitTestApp::launch(driver, std::make_shared<ui::ViewController>());
    }
    void TearDown() override { APIClient::resetForTesting(); }

    // Runs the loop until the reply or failure has been handled.
    void waitFor(const bool& done) { ASSERT_TRUE(driver.runUntil([&done] { return done; })); }
    std::vector<std::string> toastTexts() {
        std::vector<std::string> texts;
        for (const auto& toast : driver.toasts()) texts.push_back(toast->text());
        return texts;
    }

    testing::UiDriver driver{[] {
        testing::UiDriver::Options options;
        options.startShopServer = true;
        return options;
    }()};
};

TEST_F(RequestHelperTest, SuccessfulReplyHandsOverTheDataAndHidesTheOverlay) {
    auto screen = std::make_shared<ui::ViewController>();
    driver.server()->replyJson("merchandise/list", {{"merchandises", {1, 2}}});

    bool done = false;
    base::Json received;
    UIViewControllerHttp::requestPath(*screen, "merchandise/list", {{"page_index", 1}},
                                      [&](const base::Json& data) {
                                          received = data;
                                          done = true;
                                      });
    EXPECT_TRUE(UIViewControllerTTLoading::HUD(*screen)) << "the overlay shows while the request runs";
    waitFor(done);
    EXPECT_EQ(received, (base::Json{{"merchandises", {1, 2}}}));
    EXPECT_FALSE(UIViewControllerTTLoading::HUD(*screen)->isShowing());
    EXPECT_EQ(driver.server()->lastRequest("merchandise/list")->form.at("page_index"), "1");
}

TEST_F(RequestHelperTest, FailureCodeShowsTheServerMessageOrReachesTheFullHandler) {
    auto screen = std::make_shared<ui::ViewController>();
    driver.server()->replyJson("optometry/add_new", nullptr, 1002, "处方已存在");

    bool called = false;
    UIViewControllerHttp::requestPath(*screen, "optometry/add_new", base::Json::object(),
                                      [&](const base::Json&) { called = true; });
    // The server's message is the envelope's own toast; here the reply ends with the overlay hidden, no call.
    ASSERT_TRUE(driver.runUntil([&] { return !UIViewControllerTTLoading::HUD(*screen)->isShowing(); }));
    driver.runUntilIdle();
    EXPECT_FALSE(called);

    bool done = false;
    std::int64_t code = 0;
    UIViewControllerHttp::requestPath(
        *screen, "optometry/add_new", base::Json::object(),
        [&](const std::shared_ptr<Response>& response, const base::Json& reply) {
            code = response->code;
            EXPECT_EQ(reply.at("message"), "处方已存在");
            done = true;
        },
        [&](const net::HttpTask*, const net::HttpError&) { ADD_FAILURE() << "not a transport failure"; });
    waitFor(done);
    EXPECT_EQ(code, 1002);
}

TEST_F(RequestHelperTest, TransportFailureRunsTheCallerFirstThenHidesAndToasts) {
    struct Case {
        std::shared_ptr<ui::ViewController> screen;
        std::string toast;
    };
    const Case cases[] = {
        {std::make_shared<ui::ViewController>(), "网络连接失败，请检查网络后重试"},
        {std::make_shared<TTBaseViewController>(), "网络连接失败，请检查网络稍后重试"},
    };
    for (const auto& c : cases) {
        testing::ShopServer::Reply dropped;
        dropped.closeConnection = true;
        driver.server()->reply("order/list", dropped);

        bool done = false;
        bool overlayShownInFailureBlock = false;
        UIViewControllerHttp::requestPath(
            *c.screen, "order/list", base::Json::object(),
            [](const std::shared_ptr<Response>&, const base::Json&) { ADD_FAILURE() << "no reply expected"; },
            [&](const net::HttpTask*, const net::HttpError&) {
                overlayShownInFailureBlock = !ui::ProgressHud::allHudsFor(driver.keyWindow()).empty() &&
                                             ui::ProgressHud::allHudsFor(driver.keyWindow()).back()->isShowing();
                EXPECT_TRUE(driver.toasts().empty());
                done = true;
            });
        waitFor(done);
        EXPECT_TRUE(overlayShownInFailureBlock);
        EXPECT_EQ(toastTexts(), std::vector<std::string>{c.toast});
        driver.advance(2);
        EXPECT_TRUE(ui::ProgressHud::allHudsFor(driver.keyWindow()).empty());
    }
}

} // namespace
