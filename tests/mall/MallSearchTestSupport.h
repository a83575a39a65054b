/*
 * Gives the keyword and filter search tests one shared fixture: a UI driver with a loopback shop,
 * a bare app, and canned replies for the three search paths. SetUp clears the API client and the
 * stored history, so a test begins with no keywords and then replaces a canned reply before it
 * opens the screen that asks for it. The helpers open a screen, wait for its requests and its
 * loading to end, and hand it back for checks. Request counts run over the whole test, so a wait
 * names a running total.
 */
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "app/api/APIClient.h"
#include "app/mall/KVRSearchHistory.h"
#include "app/mall/MallStoryboards.h"
#include "app/mall/SearchResultViewController.h"
#include "app/mall/SearchViewController.h"
#include "platform/base/NotificationCenter.h"
#include "platform/base/UserDefaults.h"
#include "platform/testing/ShopServer.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TextHud.h"
#include "tests/kit/KitTestApp.h"

// A product row as the keyword search lists it.
inline base::Json searchRow(const base::Json& id, const std::string& name, const base::Json& price) {
    // The price goes in as the Json kind given, so a caller can serve 99.95, "88" or null and see
    // what the cell makes of it.
    base::Json row = {{"product_name", name}, {"product_price", price}, {"image_url", ""}};
    // A null id leaves the product_id key out altogether, which is not the same reply as a
    // product_id of null.
    if (!id.is_null()) row["product_id"] = id;
    return row;
}

// A bare app whose navigation stack starts at a plain screen standing for the home screen, with the loopback shop.
class MallSearchTest : public ::testing::Test {
protected:
    void SetUp() override {
        APIClient::resetForTesting();
        // server() dereferences this pointer unchecked. A fatal failure in SetUp keeps gtest from
        // running the test body, so no helper meets a null server.
        ASSERT_TRUE(driver.server());
        home = std::make_shared<ui::ViewController>();
        app = KitTestApp::launch(driver, home);
        registerMallStoryboards();
        base::UserDefaults::standard().removeObjectForKey(KVRSearchHistory::kHistoryListKey);
        server().replyJson("keyword/search_words", {{"hot_words", base::Json::array({"墨镜", "近视镜"})}});
        server().replyJson("keyword/search_words_result", base::Json::array());
        server().replyJson("filter/product_list", base::Json::array());
    }
    void TearDown() override { APIClient::resetForTesting(); }

    testing::ShopServer& server() { return *driver.server(); }

    static std::map<std::string, std::string> ownFields(const testing::RecordedRequest& request) {
        std::map<std::string, std::string> own;
        for (const auto& [key, value] : request.form) {
            if (key != "access_token" && key != "device_id" && key != "platform_name" && key != "secret_kvr") {
                own[key] = value;
            }
        }
        return own;
    }
    // With nothing sent the map is empty, and at() on it throws, so a missing request fails the
    // test.
    std::map<std::string, std::string> lastFields(const std::string& path) {
        auto sent = server().requestsTo(path);
        return sent.empty() ? std::map<std::string, std::string>{} : ownFields(sent.back());
    }
    bool spinnerShown() {
        for (const auto& hud : driver.textHuds()) {
            if (hud->indicator() == ui::TextHudIndicator::Spinner && hud->isVisible()) return true;
        }
        return false;
    }
    std::vector<std::string> messages() {
        std::vector<std::string> texts;
        for (const auto& hud : driver.textHuds()) {
            if (hud->isVisible() && !hud->text().empty()) texts.push_back(hud->text());
        }
        return texts;
    }
    // Waits until `count` requests reached `path` and the screen's spinner has gone.
    void settle(const std::string& path, std::size_t count) {
        // The count is awaited first, because right after a tap the spinner may not be up yet and
        // its absence would prove nothing.
        EXPECT_TRUE(driver.runUntil([&] { return server().requestsTo(path).size() >= count; }));
        EXPECT_TRUE(driver.runUntil([&] { return !spinnerShown(); }));
        driver.runUntilIdle();
    }

    // The search screen as the home screen opens it.
    std::shared_ptr<SearchViewController> openSearchFromHome() {
        // Counted before presenting, since opening the screen sends the request. After 2 earlier
        // requests the wait below is for the third.
        const auto asked = server().requestsTo("keyword/search_words").size();
        EXPECT_TRUE(SearchViewController::presentFrom(home));
        driver.runUntilIdle();
        auto search = std::dynamic_pointer_cast<SearchViewController>(app->navigation()->presentedViewController());
        EXPECT_TRUE(search);
        // ASSERT_TRUE cannot be used in a function that returns a value, so a failed cast leaves
        // here, before the wait dereferences the screen.
        if (!search) return nullptr;
        waitForHotWords(search, asked + 1);
        return search;
    }
    void waitForHotWords(const std::shared_ptr<SearchViewController>& search, std::size_t count) {
        EXPECT_TRUE(driver.runUntil([&] { return server().requestsTo("keyword/search_words").size() >= count; }));
        EXPECT_TRUE(driver.runUntil([&] { return !search->isLoadingHotWords(); }));
        driver.runUntilIdle();
    }
    void typeAndReturn(const std::shared_ptr<SearchViewController>& search, const std::string& text) {
        search->textField()->becomeFirstResponder();
        // An empty text skips the insertion but return is still pressed, which drives the empty
        // keyword case.
        if (!text.empty()) search->textField()->insertText(text);
        search->textField()->pressReturn();
        driver.runUntilIdle();
    }
    // A keyword result list pushed onto the stack, its first reply taken.
    std::shared_ptr<SearchResultViewController> pushResults(const std::string& keyword, unsigned type = 0,
                                                            const base::Json& filter = base::Json::object()) {
        const auto path = type == 1 ? "filter/product_list" : "keyword/search_words_result";
        const auto asked = server().requestsTo(path).size();
        auto results = std::make_shared<SearchResultViewController>();
        // The screen is filled in before the push, because being shown sends the first request and
        // that request is built from these values.
        results->setType(type);
        results->setKeyword(keyword);
        if (type == 1) results->setFilterDict(filter);
        app->navigation()->pushViewController(results, false);
        settle(path, asked + 1);
        return results;
    }

    // Declared first and so destroyed last, after the app and the home screen that run on it.
    testing::UiDriver driver{[] {
        testing::UiDriver::Options options;
        options.startShopServer = true;
        options.screenSize = {320, 568};
        return options;
    }()};
    std::shared_ptr<ui::ViewController> home;
    std::shared_ptr<KitTestApp> app;
};
