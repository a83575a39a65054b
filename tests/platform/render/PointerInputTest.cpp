/*
 * Drives render::PointerInput with mouse-like presses, moves, wheel steps and typed text, and
 * checks what the ui controls in a real window make of them. The fixture gives PointerInput a
 * callback that supplies the window, and the tests add views to that window and feed points in
 * screen coordinates. Gesture timestamps are passed in by hand, so speed and tap spacing depend on
 * the numbers in each test. Results are read back from action counters, scroll offsets and text.
 */
#include "RenderTestSupport.h"

#include "platform/render/PointerInput.h"
#include "platform/ui/Button.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/TextField.h"
#include "platform/ui/TextView.h"

namespace rendertest {
namespace {

// A window offset from the screen's origin, so screen points and window points differ.
class RenderPointerInputTest : public RenderTest {
protected:
    void SetUp() override {
        RenderTest::SetUp();
        window = ui::Window::create({0, 20, 200, 300});
        window->makeKeyAndVisible();
        // The callback reads the window member each time it runs, so it depends on the fixture
        // staying alive. Because input is declared after window, it is destroyed first.
        input = std::make_unique<render::PointerInput>([this] { return std::vector{window}; });
    }

    // The actions keep references to the caller's counters, so both must outlive any gesture that
    // can still reach the button. The frame is in window coordinates, 20 points less in y than the
    // screen points used for gestures.
    std::shared_ptr<ui::Button> addButton(const ui::Rect& frame, int& upInside, int& upOutside) {
        auto button = ui::Button::create(ui::ButtonType::Custom, frame);
        button->addAction(ui::ControlEvent::TouchUpInside, [&upInside](ui::Control&) { ++upInside; });
        button->addAction(ui::ControlEvent::TouchUpOutside, [&upOutside](ui::Control&) { ++upOutside; });
        window->addSubview(button);
        return button;
    }

    // Press at the first point, move through the rest `step` seconds apart and release at the last.
    void gesture(const std::vector<ui::Point>& path, double step = 0.05) {
        // The path needs at least one point. The release comes one step after the last move and at
        // the same place, so a one-point path is a tap lasting `step` seconds.
        double t = 100;
        input->press(path.front(), t);
        for (std::size_t i = 1; i < path.size(); ++i) input->move(path[i], t += step);
        input->release(path.back(), t += step);
    }

    // The view covers screen y from 20 to 220. Its content is as wide as the view and 800 points
    // taller, so it scrolls only vertically, with offsets from 0 to 800.
    std::shared_ptr<ui::ScrollView> addScrollView() {
        auto scroll = ui::ScrollView::create({0, 0, 200, 200});
        scroll->setContentSize({200, 1000});
        window->addSubview(scroll);
        return scroll;
    }

    std::shared_ptr<ui::Window> window;
    std::unique_ptr<render::PointerInput> input;
};

TEST_F(RenderPointerInputTest, PressAndReleaseAreOneTouchThroughHitTesting) {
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
        // On screen this button spans x 20 to 100 and y 30 to 70. A press at y 50 therefore lands
        // at window y 30, inside it, while y 10 is above the window altogether.
        auto button = addButton({20, 10, 80, 40}, upInside, upOutside);
        gesture(c.path);
        EXPECT_EQ(upInside, c.upInside) << c.name;
        EXPECT_EQ(upOutside, c.upOutside) << c.name;
        EXPECT_FALSE(input->isPressed());
        // The window would otherwise keep this button, whose actions refer to counters that end
        // with this iteration, and the next case would stack another on the same frame.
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

TEST_F(RenderPointerInputTest, QuickRepeatedPressesCountAsMultipleTaps) {
    auto view = std::make_shared<TapCountView>(ui::Rect{0, 0, 200, 300});
    window->addSubview(view);
    input->press({50, 50}, 10.0);
    input->release({50, 50}, 10.05);
    // This press comes 0.15 seconds after the previous release and one point away, close enough to
    // count as the second tap. The next one follows a gap of 1.75 seconds.
    input->press({51, 50}, 10.2);
    input->release({51, 50}, 10.25);
    input->press({51, 50}, 12.0); // too late: a new first tap
    input->release({51, 50}, 12.05);
    EXPECT_EQ(view->counts, (std::vector<int>{1, 2, 1}));
}

TEST_F(RenderPointerInputTest, DragInsideAScrollViewMovesItsContentNotItsButtons) {
    auto scroll = addScrollView();
    int upInside = 0;
    // The button fills the visible area and the finger never leaves it: at release it is at window
    // y 70, which is content y 130 after scrolling by 60. A count of zero thus shows that the drag
    // took the touch away from the button, not that the release missed it.
    auto button = ui::Button::create(ui::ButtonType::Custom, {0, 0, 200, 200});
    button->addAction(ui::ControlEvent::TouchUpInside, [&upInside](ui::Control&) { ++upInside; });
    scroll->addSubview(button);
    // Slowly up by 60 points: the content follows the finger and stays there.
    gesture({{100, 150}, {100, 130}, {100, 110}, {100, 90}}, 0.5);
    EXPECT_DOUBLE_EQ(scroll->contentOffset().y, 60);
    EXPECT_EQ(upInside, 0);
}

TEST_F(RenderPointerInputTest, ADragMovesTheNestedScrollViewOfItsDirection) {
    // Two pages side by side, each a list that scrolls up and down.
    auto pages = ui::ScrollView::create({0, 0, 200, 200});
    pages->setContentSize({400, 200});
    pages->setPagingEnabled(true);
    window->addSubview(pages);
    auto list = ui::ScrollView::create({0, 0, 200, 200});
    list->setContentSize({200, 1000});
    pages->addSubview(list);
    // The finger goes 110 points left and drifts only 3 down. That is over half of the 200-point
    // page, and the offset is expected to settle on the page boundary at 200 rather than stay at
    // 110.
    gesture({{150, 100}, {120, 102}, {60, 103}, {40, 103}}, 0.02);
    clock->advance(1);
    EXPECT_EQ(pages->contentOffset(), (ui::Point{200, 0})) << "a sideways flick turns the page";
    EXPECT_EQ(list->contentOffset(), (ui::Point{0, 0}));
    // The list occupies only the first page. With the second page showing, a touch at x 100 would
    // fall at content x 300 and miss it.
    pages->setContentOffset({0, 0});
    gesture({{100, 150}, {102, 120}, {103, 60}}, 0.2);
    clock->advance(1);
    // The finger rose from 150 to 60, so exactly 90 means no fling was added, even after the clock
    // moved on by a second.
    EXPECT_EQ(list->contentOffset().y, 90) << "an upward drag scrolls the list";
    EXPECT_EQ(pages->contentOffset(), (ui::Point{0, 0}));
}

TEST_F(RenderPointerInputTest, FastReleaseFlingsWithTheFingersVelocity) {
    auto slow = addScrollView();
    gesture({{100, 150}, {100, 130}, {100, 110}, {100, 90}}, 0.5);
    // At 20 points per half second the finger moves at 40 points per second, which makes this the
    // baseline for the same path without a real fling.
    const double dragged = slow->contentOffset().y;
    // Both scroll views use the same frame, so the first is removed to leave the second alone
    // under the finger.
    slow->removeFromSuperview();

    auto fast = addScrollView();
    gesture({{100, 150}, {100, 130}, {100, 110}, {100, 90}}, 0.01); // 2000 points per second upwards
    EXPECT_GT(fast->contentOffset().y, dragged + 100);
    EXPECT_LE(fast->contentOffset().y, fast->maximumContentOffset().y);
}

TEST_F(RenderPointerInputTest, WheelScrollsTheScrollViewUnderThePointerWithinItsContent) {
    auto scroll = addScrollView();
    // A positive y delta moves towards the end of the content. The result tells whether anything
    // scrolled, which is why the later calls that change nothing return false.
    EXPECT_TRUE(input->scroll({100, 100}, {0, 3 * render::PointerInput::kWheelStep}));
    EXPECT_DOUBLE_EQ(scroll->contentOffset().y, 120);
    EXPECT_TRUE(input->scroll({100, 100}, {0, 10000}));
    EXPECT_DOUBLE_EQ(scroll->contentOffset().y, scroll->maximumContentOffset().y);
    EXPECT_FALSE(input->scroll({100, 100}, {0, 40})); // already at the end
    EXPECT_FALSE(input->scroll({100, 260}, {0, -40})); // below the scroll view
    // The offset is at its maximum here, so a delta of -40 has room to move, and a false result
    // can only come from scrolling being disabled.
    scroll->setScrollEnabled(false);
    EXPECT_FALSE(input->scroll({100, 100}, {0, -40}));
}

TEST_F(RenderPointerInputTest, KeyboardGoesToTheFirstResponder) {
    // acceptsText is called without an instance, so its answer depends on the current first
    // responder and not on this input object.
    EXPECT_FALSE(render::PointerInput::acceptsText());
    EXPECT_FALSE(input->insertText("x"));

    auto field = ui::TextField::create({0, 0, 200, 30});
    window->addSubview(field);
    int returns = 0;
    field->addAction(ui::ControlEvent::EditingDidEndOnExit, [&returns](ui::Control&) { ++returns; });
    ASSERT_TRUE(field->becomeFirstResponder());
    EXPECT_TRUE(render::PointerInput::acceptsText());
    EXPECT_TRUE(input->insertText("眼镜"));
    EXPECT_TRUE(input->insertText("👓"));
    EXPECT_TRUE(input->deleteBackward()); // the emoji goes as one character
    EXPECT_EQ(field->text(), "眼镜");
    EXPECT_TRUE(input->pressReturn());
    EXPECT_EQ(returns, 1);
    EXPECT_FALSE(render::PointerInput::acceptsText()); // return ended editing

    auto textView = ui::TextView::create({0, 40, 200, 100});
    window->addSubview(textView);
    ASSERT_TRUE(textView->becomeFirstResponder());
    EXPECT_TRUE(input->insertText("第一行"));
    // Unlike the text field, where return fires the action and ends editing, the text view takes
    // return as a line break and stays first responder, so the next insert lands on the second
    // line.
    EXPECT_TRUE(input->pressReturn());
    EXPECT_TRUE(input->insertText("第二行"));
    EXPECT_EQ(textView->text(), "第一行\n第二行");
}

} // namespace
} // namespace rendertest
