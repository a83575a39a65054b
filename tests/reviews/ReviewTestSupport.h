#pragma once

// The review and after-sales screens' tests: the order screens' test app (the real AppDelegate, a four-tab bar whose
// Mine tab holds a plain first screen, a manual clock and the loopback shop) with the review screens registered, a
// signed-in member and the photo pickers back in their starting state.

#include <set>
#include <string>

#include "app/reviews/ReviewsStoryboards.h"
#include "platform/media/ImagePicker.h"
#include "platform/media/MultiPhotoPicker.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/Image.h"
#include "platform/ui/TableView.h"
#include "tests/orders/OrderTestSupport.h"

namespace reviewtest {

// The form fields a request carried, without the client's common parameters.
inline std::set<std::string> ownFields(const testing::RecordedRequest& request) {
    std::set<std::string> names;
    for (const auto& [name, value] : request.form) {
        if (name != "access_token" && name != "device_id" && name != "platform_name" && name != "secret_kvr") {
            names.insert(name);
        }
    }
    return names;
}

// A picture of one colour, different for every `shade`, so uploads can be told apart.
inline std::shared_ptr<ui::Image> photo(int shade) {
    return ui::Image::solid(ui::Color::fromRGB255(shade * 40 % 256, 90, 200), {40, 30});
}

class ReviewScreenTest : public ordertest::OrderScreenTest {
protected:
    void SetUp() override {
        OrderScreenTest::SetUp();
        // Every request's signature is checked, the photo uploads' too.
        server().setVerifySignatures(true);
        registerReviewsStoryboards();
        media::ImagePicker::resetForTesting();
        media::MultiPhotoPicker::resetForTesting();
        signIn(7);
    }
    void TearDown() override {
        media::ImagePicker::resetForTesting();
        media::MultiPhotoPicker::resetForTesting();
        OrderScreenTest::TearDown();
    }

    // Pushes a screen as the user centre does, with the tab bar hidden.
    void push(const std::shared_ptr<ui::ViewController>& screen) {
        screen->setHidesBottomBarWhenPushed(true);
        OrderScreenTest::push(screen);
    }
    template <class T>
    std::shared_ptr<T> top() const {
        return std::dynamic_pointer_cast<T>(app->navigation->topViewController());
    }
    // The screen of that kind presented over the app (an alert, a sheet, a picker, the chat), if any.
    template <class T>
    std::shared_ptr<T> presentedOf() const {
        for (auto shown = presented(); shown; shown = shown->presentedViewController()) {
            if (auto typed = std::dynamic_pointer_cast<T>(shown)) return typed;
        }
        return nullptr;
    }
    // Taps the button of the alert or action sheet on screen and lets it go away.
    bool answerAlert(const std::string& title) {
        const bool tapped = driver.tapAlertButton(title);
        driver.advance(1);
        return tapped;
    }
    // The cell of a row, scrolled into sight (tables make cells for the rows they show).
    template <class Cell>
    std::shared_ptr<Cell> shownCell(ui::TableView& table, int row) {
        table.scrollToRow(ui::IndexPath::forRow(row, 0), ui::TableViewScrollPosition::None, false);
        driver.runUntilIdle();
        return std::dynamic_pointer_cast<Cell>(table.cellForRow(ui::IndexPath::forRow(row, 0)));
    }
    // Lets the upload helper's pauses pass, one request at a time, until nothing is in flight or due.
    bool uploadsSettled(int steps = 12) {
        for (int i = 0; i < steps; ++i) {
            if (!settled()) return false;
            driver.advance(1.0);
        }
        return settled();
    }
};

} // namespace reviewtest
