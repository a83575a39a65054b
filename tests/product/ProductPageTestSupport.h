#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/api/APIClient.h"
#include "app/api/Cart3OrderReceiver.h"
#include "app/api/records/KVRUser.h"
#include "app/chat/ChatCard.h"
#include "app/chat/TTInstantMessage.h"
#include "app/kit/AppDelegate.h"
#include "app/product/KVRMerchandiseDetailViewController.h"
#include "app/product/KVRProductDetailViewController.h"
#include "app/product/OptometryListViewController.h"
#include "platform/net/HttpTask.h"
#include "platform/sdk/im/Client.h"
#include "platform/sdk/im/ScriptedTransport.h"
#include "platform/sdk/wechat/Api.h"
#include "platform/sdk/wechat/Partner.h"
#include "platform/testing/ShopServer.h"
#include "platform/testing/UiDriver.h"
#include "platform/ui/Device.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Screen.h"
#include "platform/ui/Storyboard.h"
#include "platform/ui/TextHud.h"
#include "platform/ui/Window.h"

// The app's delegate with a window showing a navigation stack, without the rest of the start-up.
class ProductPageTestApp : public AppDelegate {
public:
    bool didFinishLaunching(ui::Application&, const base::Json&) override {
        auto window = ui::Window::create(ui::Screen::main().bounds());
        navigation = ui::NavigationController::create(std::make_shared<ui::ViewController>());
        window->setRootViewController(navigation);
        window->makeKeyAndVisible();
        setWindow(window);
        return true;
    }
    std::shared_ptr<ui::NavigationController> navigation;
};

// Stands in for the checkout: keeps what buy now hands it.
class ProductPageFakeCheckout : public ui::ViewController, public Cart3OrderReceiver {
public:
    std::string typeName() const override { return "Cart3OrderViewController"; }
    void setOrderArray(std::vector<std::shared_ptr<KVRCart3ItemInfo>> lines) override { orderArray = std::move(lines); }
    void setTotalPrice(const std::string& value) override { totalPrice = value; }
    void setDeliveryFee(const std::string& value) override { deliveryFee = value; }
    void setFrom(std::uint64_t value) override { from = value; }
    std::vector<std::shared_ptr<KVRCart3ItemInfo>> orderArray;
    std::string totalPrice;
    std::string deliveryFee;
    std::uint64_t from = 0;
};

// A frame product: two colours, "C1" with sizes "52" (stock 3) and "54" (stock 0), "C2" with "50" (stock 5).
inline base::Json productPageGlasses(const std::string& id, const std::string& name) {
    return {
        {"product_id", std::stoll(id)},
        {"name", name},
        {"price", "199"},
        {"delivery_fee", "10"},
        {"detail_url", "https://m.kelvora.example/detail/" + id + ".html"},
        {"images", {{{"url", "{{base}}/images/none.png"}, {"corlor_id", "C1"}}}},
        {"inventoryList_new",
         {{{"color_id", "C1"},
           {"color_name", "玳瑁"},
           {"thumbnail", "http://img/c1.png"},
           {"sizeVos", {{{"size", "52"}, {"stock", 3}, {"frame_width", 138}},
                        {{"size", "54"}, {"stock", 0}, {"frame_width", 140.5}}}}},
          {{"color_id", "C2"},
           {"color_name", "黑色"},
           {"thumbnail", "http://img/c2.png"},
           {"sizeVos", {{{"size", "50"}, {"stock", 5}, {"frame_width", 135}}}}}}},
        {"default_color_id", "C1"},
        {"default_size", "52"},
        {"default_lens_id", 301},
        {"default_lens_name", "1.56 非球面"},
        {"default_lens_price", "120"},
        {"property", {{{"name", "是否可配其他镜片"}, {"value", "可配光学镜片"}}}},
        {"merchant_id", 9},
        {"merchant_im_id", "kelvora_service"},
        {"merchant_name", "Kelvora"},
        {"discount", {{"discount_desc", "限时特价"}}},
        {"activity_id", 12},
        {"guarantee", {"正品保证"}},
    };
}

inline base::Json productPageLenses() {
    return {{{"glass_lens_id", 301}, {"name", "1.56 非球面"}, {"price", "120"}, {"glass_lens_image", "http://img/l301.png"}},
            {{"glass_lens_id", 302}, {"name", "1.60 超薄"}, {"price", "260.5"}, {"glass_lens_image", "http://img/l302.png"}}};
}

// A loopback shop answering the product page's calls from per-product replies that a test may change.
class ProductPageTest : public ::testing::Test {
protected:
    void SetUp() override {
        APIClient::resetForTesting();
        TTInstantMessage::sharedInstantMessage().resetForTesting();
        sdk::wechat::Api::resetForTesting();
        sdk::wechat::Api::registerApp("wxkelvora");
        ui::Device::current().setModel("iPhone");
        ASSERT_TRUE(driver.server());
        setProduct("1001", productPageGlasses("1001", "经典板材镜框"));
        setProduct("1002", productPageGlasses("1002", "超轻钛架"));
        std::lock_guard lock(mutex);
        lenses = productPageLenses();
        history = base::Json::array({{{"product_id", 1002}, {"name", "超轻钛架"}}});
        installRoutes();
        app = std::make_shared<ProductPageTestApp>();
        driver.launch([this] { return app; });
        ui::Storyboard::registerFactory(Cart3OrderReceiver::kStoryboardName, Cart3OrderReceiver::kIdentifier,
                                        [] { return std::make_shared<ProductPageFakeCheckout>(); });
        ui::Storyboard::registerFactory(OptometryListViewController::kStoryboardName,
                                        OptometryListViewController::kIdentifier,
                                        [] { return std::make_shared<OptometryListViewController>(); });
    }
    void TearDown() override {
        // The routes read this fixture's products: the server stops (letting every held reply go) before they go.
        driver.server()->stop();
        sdk::wechat::Api::resetForTesting();
        TTInstantMessage::sharedInstantMessage().resetForTesting();
        APIClient::resetForTesting();
    }

    // "{{base}}" in a picture address stands for the loopback server, which answers it at once.
    void setProduct(const std::string& id, base::Json detail) {
        if (auto images = detail.find("images"); images != detail.end() && images->is_array()) {
            for (auto& image : *images) {
                if (!image.is_object() || !image.contains("url") || !image["url"].is_string()) continue;
                std::string url = image["url"].get<std::string>();
                if (url.starts_with("{{base}}")) image["url"] = driver.server()->rootUrl() + url.substr(8);
            }
        }
        std::lock_guard lock(mutex);
        details[id] = std::move(detail);
    }
    // Holds the reply to the next request to `path` at the shop until the returned gate opens.
    std::shared_ptr<testing::ReplyGate> hold(const std::string& path) { return driver.server()->holdReplies(path, 1); }
    void answer(const std::string& path, testing::ShopServer::Handler handler) {
        std::lock_guard lock(mutex);
        overrides[path] = std::move(handler);
    }

    void installRoutes() {
        const auto route = [this](const std::string& path, std::function<testing::ShopServer::Reply(const std::string&)> body) {
            driver.server()->on(path, [this, path, body](const testing::RecordedRequest& request) {
                const std::string id = request.field("product_id").value_or("");
                testing::ShopServer::Handler override;
                {
                    std::lock_guard lock(mutex);
                    if (auto found = overrides.find(path); found != overrides.end()) override = found->second;
                }
                if (override) return override(request);
                return body(id);
            });
        };
        route("product/detail_new", [this](const std::string& id) {
            std::lock_guard lock(mutex);
            auto found = details.find(id);
            return found == details.end() ? testing::ShopServer::envelope(nullptr, 0, "no such product")
                                          : testing::ShopServer::envelope(found->second);
        });
        route("comment/list", [](const std::string&) {
            return testing::ShopServer::envelope(
                {{"comment_list", {{{"user_name", "小王"}, {"rate", 5}, {"comment_content", "很好看"}}}},
                 {"good_rate", 98}});
        });
        route("product/product_history", [this](const std::string&) {
            std::lock_guard lock(mutex);
            return testing::ShopServer::envelope(history);
        });
        route("product/similar_list", [](const std::string&) {
            return testing::ShopServer::envelope(base::Json::array({{{"product_id", 1003}, {"name", "相似款"}}}));
        });
        route("glass_lenses/list_new", [this](const std::string&) {
            std::lock_guard lock(mutex);
            return testing::ShopServer::envelope(lenses);
        });
        route("version_three/cart_add", [](const std::string&) { return testing::ShopServer::envelope({{"ok", 1}}); });
        route("version_three/discount_price", [](const std::string&) {
            return testing::ShopServer::envelope({{"can_enjoy", 0}, {"discount_price", "0"}});
        });
        route("share/create/product", [](const std::string& id) {
            return testing::ShopServer::envelope(
                {{"title", "好镜框推荐"}, {"url", "https://m.kelvora.example/share/" + id}});
        });
    }

    template <class Page = KVRProductDetailViewController>
    std::shared_ptr<Page> makePage(const std::string& id) {
        auto page = std::make_shared<Page>();
        page->setProID(id);
        page->setHidesBottomBarWhenPushed(true);
        return page;
    }
    // Pushes the page and runs until its four requests (and, for a fittable frame, the lens list) are answered.
    template <class Page = KVRProductDetailViewController>
    std::shared_ptr<Page> openPage(const std::string& id) {
        auto page = makePage<Page>(id);
        app->navigation->pushViewController(page, false);
        settle();
        return page;
    }
    void settle() {
        driver.runUntilIdle();
        EXPECT_TRUE(driver.runUntil([&] { return !spinnerShowing() && inFlight() == 0; }));
    }
    // Requests started whose completion has not run yet.
    std::size_t inFlight() {
        driver.runUntilIdle();
        return net::HttpTask::inFlightCount();
    }
    bool spinnerShowing() const {
        for (const auto& hud : driver.textHuds()) {
            if (hud->indicator() == ui::TextHudIndicator::Spinner && hud->isVisible()) return true;
        }
        return false;
    }
    std::vector<std::string> messages() const {
        std::vector<std::string> texts;
        for (const auto& hud : driver.textHuds()) {
            if (hud->isVisible() && hud->indicator() != ui::TextHudIndicator::Spinner && !hud->text().empty()) {
                texts.push_back(hud->text());
            }
        }
        return texts;
    }
    // The card messages sent to the chat service, oldest first: the receiver and the card under "msgtype".
    static std::vector<std::pair<std::string, base::Json>> sentChatCards() {
        std::vector<std::pair<std::string, base::Json>> cards;
        auto transport = std::dynamic_pointer_cast<sdk::im::ScriptedTransport>(sdk::im::Client::shared().transport());
        if (!transport) return cards;
        for (const auto& message : transport->sentMessages()) {
            const base::Json* card = ChatCard::cardOf(message.ext());
            cards.emplace_back(message.to, card ? *card : base::Json());
        }
        return cards;
    }
    void signIn() {
        auto user = std::make_shared<KVRUser>();
        user->userID = 7;
        user->isLogin = true;
        user->userIMID = "im_7";
        app->setUser(user);
    }
    std::vector<std::string> paths() const {
        std::vector<std::string> sent;
        for (const auto& request : driver.server()->requests()) {
            if (request.method == "POST") sent.push_back(request.path);
        }
        return sent;
    }
    // The form fields a request carried besides the common ones.
    static std::map<std::string, std::string> ownFields(const testing::RecordedRequest& request) {
        std::map<std::string, std::string> own;
        for (const auto& [key, value] : request.form) {
            if (key != "access_token" && key != "device_id" && key != "platform_name" && key != "secret_kvr") {
                own[key] = value;
            }
        }
        return own;
    }
    // What is presented over the page (presentations go through the outermost controller).
    std::shared_ptr<ui::ViewController> presented() const { return app->navigation->presentedViewController(); }
    void dismissPresented() {
        app->navigation->dismissViewController(false);
        driver.advance(1);
    }
    std::shared_ptr<ProductPageFakeCheckout> checkout() const {
        return std::dynamic_pointer_cast<ProductPageFakeCheckout>(app->navigation->topViewController());
    }

    testing::UiDriver driver{[] {
        testing::UiDriver::Options options;
        options.screenSize = {375, 667};
        options.startShopServer = true;
        return options;
    }()};
    std::shared_ptr<ProductPageTestApp> app;
    std::mutex mutex;
    std::map<std::string, base::Json> details;
    std::map<std::string, testing::ShopServer::Handler> overrides;
    base::Json lenses;
    base::Json history;
};
