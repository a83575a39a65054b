#pragma once

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "app/api/APIClient.h"
#include "app/kit/KitStoryboards.h"
#include "app/kit/UIViewControllerLoading.h"
#include "app/mall/MallStoryboards.h"
#include "platform/base/UserDefaults.h"
#include "platform/base/ValueReading.h"
#include "platform/testing/ShopServer.h"
#include "platform/ui/Application.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/TextHud.h"
#include "platform/ui/Window.h"
#include "tests/kit/KitTestApp.h"

// A product of the older price-tier lists.
inline base::Json legacyProduct(long long id, const base::Json& price = "39.9") {
    return {{"product_id", id},
            {"product_name", "镜架" + std::to_string(id)},
            {"image_url", ""},
            {"product_material", "板材"},
            {"glass_lenss", "1.56"},
            {"product_price", price},
            {"product_sales", 12}};
}

// Replies of "/home/product_price_list" for a list of `total` products: page p holds the products numbered
// base + (p - 1) * 20 + 1 …, at most 20 and none past the total.
inline testing::ShopServer::Reply legacyPage(long long total, long long base, const testing::RecordedRequest& request) {
    const long long page = base::integerValue(request.field("page_num").value_or("1"));
    base::Json products = base::Json::array();
    for (long long i = (page - 1) * 20 + 1; i <= std::min(total, page * 20); ++i) products.push_back(legacyProduct(base + i));
    return testing::ShopServer::envelope({{"total_count", total}, {"products", products}});
}

// A bare app whose navigation stack starts at a screen the test gives, with the loopback shop; the mall's and the
// kit's scenes are registered.
class LegacyHomeTest : public ::testing::Test {
protected:
    void SetUp() override {
        APIClient::resetForTesting();
        ASSERT_TRUE(driver.server());
        base::UserDefaults::standard().removeObjectForKey("kHistoryList");
        server().replyJson("home/search_words", {{"hot_words", base::Json::array({"墨镜", "近视镜"})}});
        server().replyJson("home/list", {{"banner", base::Json::array()}});
        server().on("home/product_price_list", [](const testing::RecordedRequest& r) { return legacyPage(45, 0, r); });
    }
    void TearDown() override { APIClient::resetForTesting(); }

    void launchWith(std::shared_ptr<ui::ViewController> root) {
        app = KitTestApp::launch(driver, std::move(root));
        registerKitStoryboards();
        registerMallStoryboards();
    }
    testing::ShopServer& server() { return *driver.server(); }
    void settle() {
        EXPECT_TRUE(driver.runUntilRepliesHandled());
        driver.runUntilIdle();
    }
    std::vector<testing::RecordedRequest> productRequests() { return server().requestsTo("home/product_price_list"); }
    std::string lastField(const std::string& name) {
        auto sent = productRequests();
        return sent.empty() ? std::string() : sent.back().field(name).value_or("<none>");
    }
    std::vector<std::string> messages() {
        std::vector<std::string> texts;
        for (const auto& hud : driver.textHuds()) {
            if (hud->isVisible() && !hud->text().empty()) texts.push_back(hud->text());
        }
        return texts;
    }
    bool showsMessage(const std::string& text) {
        auto all = messages();
        return std::find(all.begin(), all.end(), text) != all.end();
    }
    // A message HUD takes every touch until it has gone; a person waits for it.
    void waitForMessageToGo() { driver.advance(UIViewControllerLoading::kTextSeconds + ui::TextHud::kAnimationDuration); }
    // The finger pulls the grid up past its end, or down past its top.
    void pullUp(ui::ScrollView& scroll) {
        scroll.finishScrolling();
        scroll.setContentOffset(scroll.maximumContentOffset());
        EXPECT_TRUE(driver.drag(std::static_pointer_cast<ui::ScrollView>(scroll.shared_from_this()), {0, -60}));
    }
    void pullDown(ui::ScrollView& scroll) {
        scroll.finishScrolling();
        scroll.setContentOffset({0, 0});
        EXPECT_TRUE(driver.drag(std::static_pointer_cast<ui::ScrollView>(scroll.shared_from_this()), {0, 80}));
    }
    // Whether any visible window holds the drop-down panel.
    bool panelOnScreen() {
        for (const auto& window : driver.application().windows()) {
            if (window->accessibilityIdentifier() == "dropWindow" && !window->subviews().empty()) return true;
        }
        return false;
    }

    testing::UiDriver driver{[] {
        testing::UiDriver::Options options;
        options.startShopServer = true;
        options.screenSize = {320, 568};
        return options;
    }()};
    std::shared_ptr<KitTestApp> app;
};
