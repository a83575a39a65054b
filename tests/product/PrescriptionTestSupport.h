/*
 * Gives the prescription tests a started app, a loopback server and sample records. SetUp clears
 * the API client, checks the server, launches the app and then registers the storyboards; a failed
 * check there keeps the test body from running.
 */
#pragma once

#include <memory>
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "app/api/APIClient.h"
#include "app/kit/AppDelegate.h"
#include "app/product/PrescriptionStoryboards.h"
#include "platform/testing/ShopServer.h"
#include "platform/ui/Toast.h"
#include "tests/kit/KitTestApp.h"

// A prescription as the server lists it.
inline base::Json prescriptionEntry(std::int64_t id, const std::string& name, double leftSphere = -1.25,
                                    std::int64_t pd = 62, const std::string& photo = "") {
    base::Json entry = {{"optometry_id", id},      {"name", name},        {"left_sphere", leftSphere},
                        {"right_sphere", -0.5},    {"left_cylinder", 0},  {"right_cylinder", -0.75},
                        {"left_axis", 90},         {"right_axis", 180},   {"pupil_distance", pd}};
    // Without a photo the entry has no optometry_image_url key at all.
    if (!photo.empty()) entry["optometry_image_url"] = photo;
    return entry;
}

// A bare app with a navigation stack and the loopback shop server; the prescription screens registered.
class PrescriptionScreenTest : public ::testing::Test {
protected:
    void SetUp() override {
        APIClient::resetForTesting();
        ASSERT_TRUE(driver.server());
        app = KitTestApp::launch(driver, std::make_shared<ui::ViewController>());
        registerPrescriptionStoryboards();
    }
    // The client is reset on both sides of a test, so that nothing set in it reaches the next one.
    void TearDown() override { APIClient::resetForTesting(); }

    testing::ShopServer& server() { return *driver.server(); }

    std::vector<std::string> toastTexts() {
        std::vector<std::string> texts;
        for (const auto& toast : driver.toasts()) texts.push_back(toast->text());
        return texts;
    }
    // Compares whole texts; a part of a toast's text is not a match.
    bool toastShown(const std::string& text) {
        for (const auto& shown : toastTexts()) {
            if (shown == text) return true;
        }
        return false;
    }

    // The option has to be set before the driver is built, hence the lambda. Declared before app,
    // the driver is destroyed after it.
    testing::UiDriver driver{[] {
        testing::UiDriver::Options options;
        options.startShopServer = true;
        return options;
    }()};
    std::shared_ptr<KitTestApp> app;
};
