#include <gtest/gtest.h>

#include "platform/testing/UiDriver.h"
#include "platform/base/RunLoop.h"
#include "platform/ui/Control.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/TextField.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/Window.h"

#include <limits>

namespace {

// Logs every delegate call with the offset at that moment.
class ScrollLog : public ui::ScrollViewDelegate {
public:
    void scrollViewDidScroll(ui::ScrollView& s) override { add("scroll", s); }
    void scrollViewWillBeginDragging(ui::ScrollView& s) override { add("beginDrag", s); }
    void scrollViewDidEndDragging(ui::ScrollView& s, bool decelerate) override {
        add(decelerate ? "endDrag+decelerate" : "endDrag", s);
    }
    void scrollViewWillBeginDecelerating(ui::ScrollView& s) override { add("beginDecelerating", s); }
    void scrollViewDidEndDecelerating(ui::ScrollView& s) override { add("endDecelerating", s); }
    void scrollViewDidEndScrollingAnimation(ui::ScrollView& s) override { add("endAnimation", s); }

    std::vector<std::string> take() {
        auto copy = events;
        events.clear();
        return copy;
    }

private:
    void add(const std::string& what, ui::ScrollView& s) {
        const auto o = s.contentOffset();
        events.push_back(what + " " + std::to_string(static_cast<int>(o.x)) + "," + std::to_string(static_cast<int>(o.y)));
    }
    std::vector<std::string> events;
};

using Events = std::vector<std::string>;

class ScrollViewTest : public ::testing::Test {
protected:
    void SetUp() override {
        scroll->setContentSize({320, 1000});
        scroll->setDelegate(log);
    }
    testing::UiDriver driver;
    std::shared_ptr<ui::ScrollView> scroll = ui::ScrollView::create({0, 0, 320, 400});
    std::shared_ptr<ScrollLog> log = std::make_shared<ScrollLog>();
};

TEST_F(ScrollViewTest, DragsRunTheDelegateSequenceAndBounceBackFromBeyondTheEdge) {
    struct Case {
        const char* name;
        ui::Point translation;
        Events immediately;
        Events afterDeceleration;
    };
    const Case cases[] = {
        {"inside the content", {0, -100}, {"beginDrag 0,0", "scroll 0,100", "endDrag 0,100"}, {}},
        {"beyond the end",
         {0, -700},
         {"beginDrag 0,0", "scroll 0,700", "endDrag+decelerate 0,700", "beginDecelerating 0,700", "scroll 0,600"},
         {"endDecelerating 0,600"}},
        {"beyond the top",
         {0, 80},
         {"beginDrag 0,0", "scroll 0,-80", "endDrag+decelerate 0,-80", "beginDecelerating 0,-80", "scroll 0,0"},
         {"endDecelerating 0,0"}},
    };
    for (const auto& c : cases) {
        scroll->setContentOffset({0, 0});
        log->take();
        scroll->simulateDrag(c.translation);
        EXPECT_EQ(log->take(), c.immediately) << c.name;
        driver.advance(ui::ScrollView::kDecelerationDuration);
        EXPECT_EQ(log->take(), c.afterDeceleration) << c.name;
    }
}

TEST_F(ScrollViewTest, WithoutBouncingADragStopsAtTheEdge) {
    scroll->setBounces(false);
    scroll->simulateDrag({0, -700});
    EXPECT_EQ(log->take(), (Events{"beginDrag 0,0", "scroll 0,600", "endDrag 0,600"}));
}

TEST_F(ScrollViewTest, PagingFlingMovesOnePageAndEndsOnTheClock) {
    scroll->setContentSize({960, 400});
    scroll->setPagingEnabled(true);
    scroll->simulateFling({-50, 0});
    EXPECT_EQ(log->take(), (Events{"beginDrag 0,0", "endDrag+decelerate 0,0", "beginDecelerating 0,0", "scroll 320,0"}));
    EXPECT_TRUE(scroll->isDecelerating());
    driver.advance(ui::ScrollView::kDecelerationDuration - 0.01);
    EXPECT_TRUE(log->take().empty());
    driver.advance(0.01);
    EXPECT_EQ(log->take(), (Events{"endDecelerating 320,0"}));

    scroll->simulateDrag({-100, 0});
    EXPECT_EQ(scroll->contentOffset().x, 320) << "a slow release snaps back to the nearest page";
    scroll->simulateFling({5000, 0});
    EXPECT_EQ(scroll->contentOffset().x, 0) << "a fast fling still stops at the first page";
}

TEST_F(ScrollViewTest, AnimatedOffsetChangesEndOnTheClockAndATouchStopsThem) {
    scroll->setContentOffset({0, 200}, true);
    EXPECT_EQ(log->take(), (Events{"scroll 0,200"}));
    driver.advance(ui::ScrollView::kScrollAnimationDuration);
    EXPECT_EQ(log->take(), (Events{"endAnimation 0,200"}));

    scroll->setContentOffset({0, 100}, false);
    scroll->setContentOffset({0, 100}, true);
    driver.advance(1);
    EXPECT_EQ(log->take(), (Events{"scroll 0,100"})) << "no animation end without an animated move";

    scroll->setContentOffset({0, 300}, true);
    scroll->simulateDrag({0, 0});
    driver.advance(1);
    EXPECT_EQ(log->take(), (Events{"scroll 0,300", "beginDrag 0,300", "endDrag 0,300"}));
}

TEST_F(ScrollViewTest, DisabledScrollingIgnoresGesturesAndBadValuesAreDropped) {
    scroll->setScrollEnabled(false);
    scroll->simulateDrag({0, -100});
    scroll->simulateFling({0, -1000});
    EXPECT_TRUE(log->take().empty());
    scroll->setContentOffset({0, std::numeric_limits<double>::quiet_NaN()});
    scroll->setContentSize({-5, std::numeric_limits<double>::infinity()});
    EXPECT_EQ(scroll->contentOffset(), (ui::Point{0, 0}));
    EXPECT_EQ(scroll->contentSize(), (ui::Size{0, 0}));
}

TEST_F(ScrollViewTest, ControlsKeepTheirTouchesUnlessTheScrollViewSaysOtherwise) {
    auto label = ui::View::create();
    EXPECT_TRUE(scroll->touchesShouldCancelInContentView(*label));
    auto control = std::make_shared<ui::Control>();
    EXPECT_FALSE(scroll->touchesShouldCancelInContentView(*control));
}

TEST_F(ScrollViewTest, AFingerDragMovesTheNearestScrollViewThatCanScrollThatWay) {
    // A paging strip that scrolls sideways holds a list that scrolls down: each takes the drags along its axis.
    auto window = ui::Window::create({0, 0, 320, 400});
    window->makeKeyAndVisible();
    auto strip = ui::ScrollView::create({0, 0, 320, 400});
    strip->setContentSize({960, 400});
    strip->setPagingEnabled(true);
    window->addSubview(strip);
    strip->addSubview(scroll);
    auto row = ui::View::create({0, 100, 320, 44});
    scroll->addSubview(row);

    auto drag = [&](ui::Point by) {
        std::vector<ui::Point> path;
        for (int step = 0; step <= 4; ++step) path.push_back({160 + by.x * step / 4, 150 + by.y * step / 4});
        return window->sendTouch(path);
    };
    // One drag, whose content follows the finger from where it took over, 10 points in.
    EXPECT_TRUE(drag({0, -120}).recognized);
    EXPECT_EQ(scroll->contentOffset(), (ui::Point{0, 110}));
    EXPECT_EQ(strip->contentOffset(), (ui::Point{0, 0}));
    EXPECT_EQ(log->take(),
              (Events{"beginDrag 0,0", "scroll 0,20", "scroll 0,50", "scroll 0,80", "scroll 0,110", "endDrag 0,110"}));

    // Less than the drag distance is no drag; a disabled list leaves the touch to the content.
    EXPECT_FALSE(drag({0, -8}).recognized);
    scroll->setScrollEnabled(false);
    EXPECT_FALSE(drag({0, -120}).recognized) << "the strip cannot scroll down either";
    EXPECT_EQ(scroll->contentOffset(), (ui::Point{0, 110}));
    scroll->setScrollEnabled(true);

    EXPECT_TRUE(drag({-200, 10}).recognized);
    EXPECT_EQ(scroll->contentOffset(), (ui::Point{0, 110}));
    EXPECT_EQ(strip->contentOffset().x, 320) << "released past the middle of the page: the next page";
}

TEST_F(ScrollViewTest, KeepsTheEditedFieldAboveTheKeyboardAndADragDismissesIt) {
    ui::Keyboard::shared().resetForTesting();
    auto window = ui::Window::create({0, 0, 375, 667});
    window->makeKeyAndVisible();
    scroll->setFrame({0, 100, 375, 500}); // its bottom 600 lies under the keyboard's top at 451
    window->addSubview(scroll);
    auto field = ui::TextField::create({0, 900, 375, 44});
    scroll->addSubview(field);
    scroll->setAvoidsKeyboard(true);
    scroll->setKeyboardDismissMode(ui::ScrollViewKeyboardDismissMode::Interactive);

    ASSERT_TRUE(field->becomeFirstResponder());
    base::RunLoop::main().runUntilIdle();
    ASSERT_TRUE(ui::Keyboard::shared().isVisible());
    EXPECT_EQ(scroll->keyboardInset(), 149);
    EXPECT_EQ(scroll->contentInset().bottom, 149);
    // The field's bottom (944) shows above the keyboard: visible height 500 − 149.
    EXPECT_EQ(scroll->contentOffset().y, 944 - (500 - 149));

    // Dragging the content up leaves the keyboard; pulling it down ends editing and the inset goes.
    driver.drag(scroll, {0, -20});
    EXPECT_TRUE(field->isFirstResponder());
    driver.drag(scroll, {0, 40});
    base::RunLoop::main().runUntilIdle();
    EXPECT_FALSE(field->isFirstResponder());
    EXPECT_FALSE(ui::Keyboard::shared().isVisible());
    EXPECT_EQ(scroll->keyboardInset(), 0);
    EXPECT_EQ(scroll->contentInset().bottom, 0);

    // Off again: the keyboard no longer moves anything.
    scroll->setAvoidsKeyboard(false);
    ASSERT_TRUE(field->becomeFirstResponder());
    base::RunLoop::main().runUntilIdle();
    EXPECT_EQ(scroll->contentInset().bottom, 0);
    field->resignFirstResponder();
    ui::Keyboard::shared().resetForTesting();
}

} // namespace
