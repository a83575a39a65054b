#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "app/api/APIClient.h"
#include "app/api/Response.h"
#include "app/kit/TTBaseViewController.h"
#include "app/api/UIViewControllerHttp.h"
#include "app/kit/UIViewControllerTTLoading.h"
#include "platform/net/HttpError.h"
#include "platform/testing/ShopServer.h"
#include "platform/ui/Application.h"
#include "platform/ui/Image.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/ProgressHud.h"
#include "platform/ui/Toast.h"
#include "tests/kit/KitTestApp.h"

namespace {

class RequestHelperTest : public ::testing::Test {
protected:
    void SetUp() override {
        APIClient::resetForTesting();
        ASSERT_TRUE(driver.server());
        KitTestApp::launch(driver, screenOfTest);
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
    // The screen at the bottom of the app's navigation stack.
    std::shared_ptr<ui::ViewController> screenOfTest = std::make_shared<ui::ViewController>();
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
    // The reply ends with the overlay hidden, the server's message on screen and no call.
    ASSERT_TRUE(driver.runUntil([&] { return !UIViewControllerTTLoading::HUD(*screen)->isShowing(); }));
    driver.runUntilIdle();
    EXPECT_FALSE(called);
    EXPECT_EQ(toastTexts(), std::vector<std::string>{"处方已存在"});
    driver.advance(2);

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

TEST_F(RequestHelperTest, AScreenNoSharedPointerOwnsStillGetsItsAnswersWithoutAnOverlay) {
    // Such a screen cannot be kept alive until the reply: the request goes out without the overlay.
    ui::ViewController screen;
    driver.server()->replyJson("merchandise/list", {{"merchandises", {1}}});
    bool done = false;
    base::Json received;
    EXPECT_NO_THROW(UIViewControllerHttp::requestPath(screen, "merchandise/list", base::Json::object(),
                                                      [&](const base::Json& data) {
                                                          received = data;
                                                          done = true;
                                                      }));
    EXPECT_FALSE(UIViewControllerTTLoading::HUD(screen));
    waitFor(done);
    EXPECT_EQ(received, (base::Json{{"merchandises", {1}}}));

    // A transport failure still runs the caller's block and ends in the network-failure toast of its kind.
    TTBaseViewController baseScreen;
    testing::ShopServer::Reply dropped;
    dropped.closeConnection = true;
    driver.server()->reply("order/list", dropped);
    done = false;
    UIViewControllerHttp::requestPath(
        baseScreen, "order/list", base::Json::object(),
        [](const std::shared_ptr<Response>&, const base::Json&) { ADD_FAILURE() << "no reply expected"; },
        [&](const net::HttpTask*, const net::HttpError&) { done = true; });
    waitFor(done);
    driver.runUntilIdle();
    EXPECT_EQ(toastTexts(), std::vector<std::string>{TTBaseViewController::kNetworkNotAvailableText});
}

TEST_F(RequestHelperTest, SuccessBadgeShowsItsIconAndTextThenLeavesByItself) {
    struct Case {
        const char* name;
        std::shared_ptr<ui::View> view; // nothing: the application's last window
    };
    auto panel = ui::View::create({0, 0, 200, 200});
    driver.keyWindow()->addSubview(panel);
    const Case cases[] = {{"on a view", panel}, {"on the last window", nullptr}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::shared_ptr<ui::View> host = c.view ? c.view : ui::Application::shared().windows().back();
        UIViewControllerTTLoading::showSuccess("保存成功", c.view);
        auto huds = ui::ProgressHud::allHudsFor(host);
        ASSERT_EQ(huds.size(), 1u);
        const auto& badge = huds.front();
        EXPECT_TRUE(badge->isShowing());
        EXPECT_EQ(badge->labelText(), "保存成功");
        EXPECT_EQ(badge->mode(), ui::ProgressHudMode::CustomView);
        auto icon = std::dynamic_pointer_cast<ui::ImageView>(badge->customView());
        ASSERT_TRUE(icon);
        EXPECT_EQ(icon->image(), ui::Image::named("success.png"));
        EXPECT_EQ(badge->color(), ui::Color::fromRGB255(172, 169, 176));
        EXPECT_TRUE(badge->removeFromSuperViewOnHide());
        EXPECT_FALSE(UIViewControllerTTLoading::HUD(*screenOfTest)) << "the badge is not the screen's overlay";

        // Hidden after 0.7 seconds, gone from its view once the fade is over.
        driver.advance(0.69);
        EXPECT_TRUE(badge->isShowing());
        driver.advance(0.02 + ui::ProgressHud::kAnimationDuration);
        EXPECT_FALSE(badge->isShowing());
        EXPECT_FALSE(badge->superview());
    }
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
