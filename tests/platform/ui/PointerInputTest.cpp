#include "UiCoreFixture.h"

#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/LoadMoreFooter.h"
#include "platform/ui/PickerView.h"
#include "platform/ui/PointerInput.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/SwipeGestureRecognizer.h"
#include "platform/ui/TextField.h"
#include "platform/ui/TextView.h"
#include "platform/ui/Window.h"

namespace {

// Counts the drags a scroll view reports and where its content was at each move.
struct DragLog : ui::ScrollViewDelegate {
    void scrollViewWillBeginDragging(ui::ScrollView&) override { ++begins; }
    void scrollViewDidScroll(ui::ScrollView& scrollView) override { offsets.push_back(scrollView.contentOffset().y); }
    void scrollViewDidEndDragging(ui::ScrollView&, bool) override { ++ends; }
    int begins = 0;
    int ends = 0;
    std::vector<double> offsets;
};

// A window offset from the screen's origin, so screen points and window points differ.
class UiPointerInput : public uitest::UiCoreTest {
protected:
    void SetUp() override {
        UiCoreTest::SetUp();
        ui::Application::shared().resetForTesting();
        window = ui::Window::create({0, 20, 200, 300});
        window->makeKeyAndVisible();
        input = std::make_unique<ui::PointerInput>([this] { return std::vector{window}; });
    }
    void TearDown() override {
        input.reset();
        window.reset();
        ui::Application::shared().resetForTesting();
        UiCoreTest::TearDown();
    }

    std::shared_ptr<ui::Button> addButton(const ui::Rect& frame, int& upInside, int& upOutside) {
        auto button = ui::Button::create(ui::ButtonType::Custom, frame);
        button->addAction(ui::ControlEvent::TouchUpInside, [&upInside](ui::Control&) { ++upInside; });
        button->addAction(ui::ControlEvent::TouchUpOutside, [&upOutside](ui::Control&) { ++upOutside; });
        window->addSubview(button);
        return button;
    }

    // Press at the first point, move through the rest `step` seconds apart and release at the last.
    void gesture(const std::vector<ui::Point>& path, double step = 0.05) {
        double t = clock->now();
        input->press(path.front(), t);
        for (std::size_t i = 1; i < path.size(); ++i) input->move(path[i], t += step);
        input->release(path.back(), t += step);
    }

    std::shared_ptr<ui::ScrollView> addScrollView(double contentHeight = 1000) {
        auto scroll = ui::ScrollView::create({0, 0, 200, 200});
        scroll->setContentSize({200, contentHeight});
        window->addSubview(scroll);
        return scroll;
    }

    std::shared_ptr<ui::Window> window;
    std::unique_ptr<ui::PointerInput> input;
};

TEST_F(UiPointerInput, PressAndReleaseAreOneTouchThroughHitTesting) {
    struct Case {
        const char* name;
        std::vector<ui::Point> path; // screen points: the window starts 20 points down
        int upInside;
        int upOutside;
    };
    const Case cases[] = {
        {"tap", {{50, 50}}, 1, 0},
        {"small wobble is still a tap", {{50, 50}, {53, 52}, {52, 51}}, 1, 0},
        {"dragged off the button", {{50, 50}, {50, 120}, {150, 200}}, 0, 1},
        {"outside the button", {{150, 250}}, 0, 0},
        {"above the window's origin misses", {{50, 10}}, 0, 0},
    };
    for (const auto& c : cases) {
        int upInside = 0, upOutside = 0;
        auto button = addButton({20, 10, 80, 40}, upInside, upOutside);
        gesture(c.path);
        EXPECT_EQ(upInside, c.upInside) << c.name;
        EXPECT_EQ(upOutside, c.upOutside) << c.name;
        EXPECT_FALSE(input->isPressed());
        button->removeFromSuperview();
        clock->advance(1); // no double taps between cases
    }
}

// Records the tap count of each touch that ends on it.
class TapCountView : public ui::View {
public:
    using ui::View::View;
    void touchesEnded(const std::vector<ui::Touch>& touches, const ui::Event&) override {
        counts.push_back(touches.front().tapCount);
    }
    std::vector<int> counts;
};

TEST_F(UiPointerInput, QuickRepeatedPressesCountAsMultipleTaps) {
    auto view = std::make_shared<TapCountView>(ui::Rect{0, 0, 200, 300});
    window->addSubview(view);
    input->press({50, 50}, 10.0);
    input->release({50, 50}, 10.05);
    input->press({51, 50}, 10.2);
    input->release({51, 50}, 10.25);
    input->press({51, 50}, 12.0); // too late: a new first tap
    input->release({51, 50}, 12.05);
    input->press({51, 50}, 12.1);
    input->release({51, 50}, 12.15);
    input->forgetLastTap(); // as after a pause
    input->press({51, 50}, 12.2);
    input->release({51, 50}, 12.25);
    EXPECT_EQ(view->counts, (std::vector<int>{1, 2, 1, 2, 1}));
}

TEST_F(UiPointerInput, ADragIsOneGestureWhoseContentFollowsTheFingerFromTheDragStart) {
    auto scroll = addScrollView();
    auto log = std::make_shared<DragLog>();
    scroll->setDelegate(log);
    int upInside = 0, upOutside = 0;
    auto button = ui::Button::create(ui::ButtonType::Custom, {0, 0, 200, 200});
    button->addAction(ui::ControlEvent::TouchUpInside, [&upInside](ui::Control&) { ++upInside; });
    button->addAction(ui::ControlEvent::TouchUpOutside, [&upOutside](ui::Control&) { ++upOutside; });
    scroll->addSubview(button);

    // Slowly up: within the first 10 points nothing moves; from there the content follows the finger.
    double t = clock->now();
    input->press({100, 150}, t);
    input->move({100, 145}, t += 0.5);
    EXPECT_EQ(scroll->contentOffset().y, 0);
    input->move({100, 130}, t += 0.5);
    EXPECT_DOUBLE_EQ(scroll->contentOffset().y, 10);
    EXPECT_TRUE(scroll->isDragging());
    input->move({100, 90}, t += 0.5);
    EXPECT_DOUBLE_EQ(scroll->contentOffset().y, 50);
    input->release({100, 90}, t += 0.5);
    EXPECT_DOUBLE_EQ(scroll->contentOffset().y, 50) << "a finger that stopped leaves the content where it is";
    EXPECT_EQ(log->begins, 1);
    EXPECT_EQ(log->ends, 1);
    EXPECT_EQ(upInside + upOutside, 0) << "the drag is no press of the button under it";

    // Moving back down past the start pulls the content past its top; let go, it returns.
    input->press({100, 50}, t += 1);
    input->move({100, 90}, t += 0.5);
    input->move({100, 160}, t += 0.5);
    EXPECT_DOUBLE_EQ(scroll->contentOffset().y, -50);
    input->release({100, 160}, t += 0.5);
    clock->advance(ui::ScrollView::kDecelerationDuration);
    EXPECT_DOUBLE_EQ(scroll->contentOffset().y, 0);
    EXPECT_EQ(log->begins, 2);
}

TEST_F(UiPointerInput, APullPastTheEndAddsUpOverManyMovesAndLoadsOnRelease) {
    auto scroll = addScrollView(400);
    int loads = 0;
    auto footer = ui::LoadMoreFooter::attach(*scroll, [&loads] { ++loads; });
    scroll->setContentOffset(scroll->maximumContentOffset());
    // 60 points past the end, 12 at a time: no single move reaches the footer's 44, their sum does.
    double t = clock->now();
    input->press({100, 190}, t);
    input->move({100, 179}, t += 0.3); // the drag takes over here, a point past its start distance
    for (int i = 1; i <= 5; ++i) input->move({100, 179.0 - 12 * i}, t += 0.3);
    EXPECT_DOUBLE_EQ(scroll->contentOffset().y, scroll->maximumContentOffset().y + 61);
    EXPECT_EQ(loads, 0) << "nothing loads while the finger holds the content";
    input->release({100, 119}, t += 0.3);
    EXPECT_EQ(loads, 1);
    EXPECT_TRUE(footer->isRefreshing());
}

TEST_F(UiPointerInput, AFastReleaseFlingsWithTheFingersVelocity) {
    auto slow = addScrollView();
    gesture({{100, 150}, {100, 130}, {100, 110}, {100, 90}}, 0.5);
    const double dragged = slow->contentOffset().y;
    EXPECT_DOUBLE_EQ(dragged, 50);
    slow->removeFromSuperview();

    auto fast = addScrollView();
    gesture({{100, 150}, {100, 130}, {100, 110}, {100, 90}}, 0.01); // 2000 points per second upwards
    EXPECT_GT(fast->contentOffset().y, dragged + 100);
    EXPECT_LE(fast->contentOffset().y, fast->maximumContentOffset().y);
}

TEST_F(UiPointerInput, APagingViewTurnsAPageForAFastDragAndSnapsToTheNearestAfterASlowOne) {
    // Three pages of 200 points side by side, as the product page's panels.
    auto pages = ui::ScrollView::create({0, 0, 200, 200});
    pages->setContentSize({600, 200});
    pages->setPagingEnabled(true);
    pages->setBounces(false);
    window->addSubview(pages);
    struct Case {
        const char* name;
        int fromPage;
        double fingerX; // the finger's travel; left shows the page to the right
        bool fast;      // flicked off (2000 points a second) or stopped before lifting
        int toPage;
    };
    const Case cases[] = {
        {"a slow drag short of the middle goes back", 0, -90, false, 0},
        {"a slow drag past the middle turns the page", 0, -115, false, 1},
        {"a short fast drag turns the page", 0, -40, true, 1},
        {"a fast drag turns one page, never two", 0, -190, true, 1},
        {"the first page has none before it", 0, 40, true, 0},
        {"back from the middle page", 1, 40, true, 0},
        {"on from the middle page", 1, -40, true, 2},
        {"a slow drag back past the middle", 2, 120, false, 1},
    };
    for (const auto& c : cases) {
        pages->setContentOffset({200.0 * c.fromPage, 0});
        double t = clock->now();
        const ui::Point start{100, 120};
        input->press(start, t);
        constexpr int kSteps = 4;
        for (int i = 1; i <= kSteps; ++i) {
            input->move({start.x + c.fingerX * i / kSteps, start.y}, t += c.fast ? 0.005 : 0.2);
        }
        input->release({start.x + c.fingerX, start.y}, t += c.fast ? 0.005 : 0.3);
        pages->finishScrolling();
        EXPECT_EQ(pages->contentOffset(), (ui::Point{200.0 * c.toPage, 0})) << c.name;
        clock->advance(1);
    }
}

// Keeps every touch from the recognisers it is the delegate of.
struct RefusesTouches : ui::GestureRecognizerDelegate {
    bool shouldReceiveTouch(ui::GestureRecognizer&, const ui::Touch&) override { return false; }
};

TEST_F(UiPointerInput, ASwipeIsRecognisedWhileAFastFingerMovesAndARefusedRecogniserHearsNothing) {
    auto panel = ui::View::create({0, 0, 200, 300});
    window->addSubview(panel);
    int swipes = 0;
    auto swipe = std::make_shared<ui::SwipeGestureRecognizer>([&swipes](ui::GestureRecognizer&) { ++swipes; });
    swipe->setDirection(ui::SwipeDirection::Right);
    panel->addGestureRecognizer(swipe);
    struct Case {
        const char* name;
        std::vector<ui::Point> path; // down at the first point, moving through the others
        double step;                 // seconds between points
        bool recognised;
    };
    const Case cases[] = {
        {"fast to the right", {{20, 100}, {50, 100}, {80, 100}}, 0.05, true},
        {"as far, too slowly", {{20, 100}, {50, 100}, {80, 100}}, 0.4, false},
        {"fast the other way", {{80, 100}, {50, 100}, {20, 100}}, 0.05, false},
        {"short of the distance", {{20, 100}, {40, 100}, {60, 100}}, 0.05, false},
        {"mostly downwards", {{20, 100}, {35, 135}, {50, 170}}, 0.05, false},
    };
    for (const auto& c : cases) {
        swipes = 0;
        double t = clock->now();
        input->press(c.path.front(), t);
        for (std::size_t i = 1; i < c.path.size(); ++i) input->move(c.path[i], t += c.step);
        EXPECT_EQ(swipes, c.recognised ? 1 : 0) << c.name << ": recognised before the finger lifts";
        input->release(c.path.back(), t += 0.3);
        EXPECT_EQ(swipes, c.recognised ? 1 : 0) << c.name;
        clock->advance(1);
    }

    auto refuses = std::make_shared<RefusesTouches>();
    swipe->setDelegate(refuses);
    swipes = 0;
    gesture(cases[0].path);
    EXPECT_EQ(swipes, 0);
}

TEST_F(UiPointerInput, TheWheelDragsTheScrollViewUnderThePointerAndLetsGoWhenItRests) {
    auto scroll = addScrollView(400);
    auto log = std::make_shared<DragLog>();
    scroll->setDelegate(log);
    int loads = 0;
    ui::LoadMoreFooter::attach(*scroll, [&loads] { ++loads; });

    EXPECT_TRUE(input->scroll({100, 100}, {0, 3 * ui::PointerInput::kWheelStep}));
    EXPECT_DOUBLE_EQ(scroll->contentOffset().y, 120);
    EXPECT_TRUE(input->scroll({100, 100}, {0, ui::PointerInput::kWheelStep}));
    EXPECT_EQ(log->begins, 1) << "wheel steps in a row are one drag";
    clock->advance(ui::PointerInput::kWheelRest);
    EXPECT_EQ(log->ends, 1);
    EXPECT_DOUBLE_EQ(scroll->contentOffset().y, 160);
    EXPECT_EQ(loads, 0);

    // At the end the wheel pulls the content past it by a little, and loads more once it rests.
    EXPECT_TRUE(input->scroll({100, 100}, {0, 10000}));
    EXPECT_DOUBLE_EQ(scroll->contentOffset().y, 200 + ui::PointerInput::kWheelOverscroll);
    EXPECT_FALSE(input->scroll({100, 100}, {0, 40})) << "no further than that";
    EXPECT_EQ(loads, 0) << "nothing loads while the wheel holds the content";
    clock->advance(ui::PointerInput::kWheelRest);
    EXPECT_EQ(loads, 1);
    clock->advance(ui::ScrollView::kDecelerationDuration);
    EXPECT_DOUBLE_EQ(scroll->contentOffset().y, 200);

    EXPECT_FALSE(input->scroll({100, 260}, {0, -40})) << "below the scroll view";
    scroll->setScrollEnabled(false);
    EXPECT_FALSE(input->scroll({100, 100}, {0, -40}));
}

// Two wheels: letters and digits.
struct LetterDigitWheels : ui::PickerViewDataSource, ui::PickerViewDelegate {
    int numberOfComponents(ui::PickerView&) override { return 2; }
    int numberOfRows(ui::PickerView&, int component) override { return component == 0 ? 5 : 10; }
    std::optional<std::string> titleForRow(ui::PickerView&, int row, int component) override {
        return component == 0 ? std::string(1, static_cast<char>('A' + row)) : std::to_string(row);
    }
    void didSelectRow(ui::PickerView&, int row, int component) override { chosen.emplace_back(row, component); }
    std::vector<std::pair<int, int>> chosen;
};

TEST_F(UiPointerInput, PickersTurnByDragAndByWheel) {
    auto wheels = std::make_shared<LetterDigitWheels>();
    auto picker = ui::PickerView::create({0, 0, 200, 216});
    picker->setDataSource(wheels);
    picker->setDelegate(wheels);
    window->addSubview(picker);
    window->layoutIfNeeded();

    // A finger on the digits (right half) moving up by three rows of 32 points: the wheel follows it and the
    // delegate hears the row it settles on once, when the finger lifts.
    double t = clock->now();
    input->press({150, 120}, t);
    for (int i = 1; i <= 6; ++i) input->move({150, 120.0 - 16 * i}, t += 0.1);
    EXPECT_EQ(picker->selectedRowInComponent(1), 3);
    EXPECT_TRUE(wheels->chosen.empty());
    input->release({150, 24}, t += 0.1);
    EXPECT_EQ(wheels->chosen, (std::vector<std::pair<int, int>>{{3, 1}}));
    EXPECT_EQ(picker->selectedRowInComponent(0), 0) << "the other wheel stays";

    // The wheel over the letters: a row a step, down brings later rows, clamped at the ends.
    EXPECT_TRUE(input->scroll({50, 120}, {0, ui::PointerInput::kWheelStep}));
    EXPECT_TRUE(input->scroll({50, 120}, {0, ui::PointerInput::kWheelStep}));
    EXPECT_EQ(picker->selectedRowInComponent(0), 2);
    EXPECT_TRUE(input->scroll({50, 120}, {0, -10 * ui::PointerInput::kWheelStep}));
    EXPECT_EQ(picker->selectedRowInComponent(0), 0);
    EXPECT_FALSE(input->scroll({50, 120}, {0, -ui::PointerInput::kWheelStep}));
    EXPECT_EQ(wheels->chosen, (std::vector<std::pair<int, int>>{{3, 1}, {1, 0}, {2, 0}, {0, 0}}));

    // A tap on a shown row still chooses it.
    clock->advance(1);
    window->layoutIfNeeded();
    gesture({{150, 20 + 108 + 32}});
    EXPECT_EQ(picker->selectedRowInComponent(1), 4);
}

TEST_F(UiPointerInput, KeyboardGoesToTheFirstResponder) {
    EXPECT_FALSE(ui::PointerInput::acceptsText());
    EXPECT_FALSE(input->insertText("x"));

    auto field = ui::TextField::create({0, 0, 200, 30});
    window->addSubview(field);
    int returns = 0;
    field->addAction(ui::ControlEvent::EditingDidEndOnExit, [&returns](ui::Control&) { ++returns; });
    ASSERT_TRUE(field->becomeFirstResponder());
    EXPECT_TRUE(ui::PointerInput::acceptsText());
    EXPECT_TRUE(input->insertText("眼镜"));
    EXPECT_TRUE(input->insertText("👓"));
    EXPECT_TRUE(input->deleteBackward()); // the emoji goes as one character
    EXPECT_EQ(field->text(), "眼镜");
    EXPECT_TRUE(input->pressReturn());
    EXPECT_EQ(returns, 1);
    EXPECT_FALSE(ui::PointerInput::acceptsText()); // return ended editing

    auto textView = ui::TextView::create({0, 40, 200, 100});
    window->addSubview(textView);
    ASSERT_TRUE(textView->becomeFirstResponder());
    EXPECT_TRUE(input->insertText("第一行"));
    EXPECT_TRUE(input->pressReturn());
    EXPECT_TRUE(input->insertText("第二行"));
    EXPECT_EQ(textView->text(), "第一行\n第二行");
}

// A touch belongs to the view it began on, as on the phone: what the layout brings under the finger before it lifts
// hears nothing of it. A view laid over the others (the keyboard's area) keeps the touch when it goes away, and a
// button that slides away from the finger ends its touch outside.
TEST_F(UiPointerInput, ATouchStaysWithTheViewItBeganOnWhenTheLayoutMovesUnderTheFinger) {
    int beneathInside = 0, beneathOutside = 0;
    addButton({20, 150, 80, 40}, beneathInside, beneathOutside);
    auto cover = ui::View::create({0, 100, 200, 200});
    window->addSubview(cover);
    const ui::Point point{60, 20 + 170}; // screen points, on the button's centre under the cover
    input->press(point, clock->now());
    cover->removeFromSuperview();
    input->release(point, clock->now() + 0.05);
    EXPECT_EQ(beneathInside, 0) << "the view uncovered during the touch";
    EXPECT_EQ(beneathOutside, 0);

    clock->advance(1);
    int movedInside = 0, movedOutside = 0;
    auto moved = addButton({20, 10, 80, 40}, movedInside, movedOutside);
    const ui::Point onMoved{60, 20 + 30};
    input->press(onMoved, clock->now());
    moved->setFrame({20, 250, 80, 40});
    int arrivedInside = 0, arrivedOutside = 0;
    addButton({20, 10, 80, 40}, arrivedInside, arrivedOutside);
    input->release(onMoved, clock->now() + 0.05);
    EXPECT_EQ(movedInside, 0);
    EXPECT_EQ(movedOutside, 1) << "the finger lifted away from the button it pressed";
    EXPECT_EQ(arrivedInside + arrivedOutside, 0) << "the button that slid under the finger";
}

} // namespace
