#include <gtest/gtest.h>

#include "TouchableList.h"

#include "platform/testing/UiDriver.h"
#include "platform/ui/LongPressGestureRecognizer.h"
#include "platform/ui/PointerInput.h"
#include "platform/ui/TableRowDeleteSwipe.h"
#include "platform/ui/Window.h"

namespace {

// Rows and items selected by the pointer, as a mouse in the window selects them: the cells themselves take the
// touch; no driver is in between.
class CellTouchTest : public ::testing::Test {
protected:
    void SetUp() override {
        list = std::make_shared<uitest::TouchableList>();
        window = ui::Window::create();
        window->addSubview(list->makeTable(window->bounds()));
        window->makeKeyAndVisible();
        window->layoutIfNeeded();
    }

    // A click (press and release a moment later) at a window point.
    void click(ui::Point point) {
        const double t = driver.clock().now();
        input.press(point, t);
        input.release(point, t + 0.05);
        driver.settle();
    }
    std::shared_ptr<ui::TableViewCell> row(int index) { return list->table->cellForRow({0, index}); }

    testing::UiDriver driver;
    std::shared_ptr<uitest::TouchableList> list;
    std::shared_ptr<ui::Window> window;
    ui::PointerInput input;
};

TEST_F(CellTouchTest, AClickSelectsTheInnermostCellOnceAndAButtonInARowPressesOnlyTheButton) {
    const double gridTop = uitest::TouchableList::kRowHeight * uitest::TouchableList::kGridRow + 10;
    const double buttonRowTop = uitest::TouchableList::kRowHeight * uitest::TouchableList::kButtonRow;
    const ui::Rect button = uitest::TouchableList::buttonFrame();
    const struct {
        ui::Point point;
        const char* selected;
    } cases[] = {
        {{100, 50}, "row 0"},
        {{90 + 40, gridTop + 40}, "item 1 in row 1"},
        {{button.x() + 20, buttonRowTop + button.y() + 20}, "Buy"},
        {{100, buttonRowTop + 50}, "row 2"},
    };
    for (const auto& c : cases) {
        list->selections.clear();
        driver.advance(1); // no double clicks between cases
        click(c.point);
        EXPECT_EQ(list->selections, std::vector<std::string>{c.selected});
    }
}

TEST_F(CellTouchTest, ARowIsHighlightedWhileTheFingerRestsOnItAndSelectedOnlyWhenLiftedOnIt) {
    double t = driver.clock().now();
    input.press({100, 350}, t);
    EXPECT_FALSE(row(3)->isHighlighted()) << "the table holds the touch back while it may become a drag";
    driver.advance(ui::ScrollView::kContentTouchDelay);
    EXPECT_TRUE(row(3)->isHighlighted());
    // A wobble keeps it; sliding sideways (a table does not scroll sideways) further than a tap allows takes the
    // highlight away, and lifted even back where it went down, nothing is selected.
    input.move({106, 354}, t += 0.1);
    EXPECT_TRUE(row(3)->isHighlighted());
    input.move({160, 352}, t += 0.1);
    EXPECT_FALSE(row(3)->isHighlighted());
    input.release({100, 350}, t += 0.1);
    EXPECT_TRUE(list->selections.empty());

    // A long press with no recogniser to take it is a slow tap.
    input.press({100, 350}, t += 1);
    driver.advance(1);
    input.release({100, 350}, t += 1);
    EXPECT_EQ(list->selections, std::vector<std::string>{"row 3"});
    EXPECT_FALSE(row(3)->isHighlighted());
}

TEST_F(CellTouchTest, AGridItemIsSelectedOnlyWhenTheFingerStayedWithinATapOfIt) {
    // The plain grid laid over the top of the window: items of 80 points, 10 apart, in rows of four.
    auto grid = list->makeGrid({0, 0, 375, 300});
    window->addSubview(grid);
    window->layoutIfNeeded();
    const auto item = [&](int index) { return grid->cellForItem({0, index}); };
    ASSERT_TRUE(item(1));

    // Slid sideways (a vertical grid does not scroll sideways) further than a tap allows and brought back: the
    // highlight goes and nothing is selected where the finger lifts.
    double t = driver.clock().now();
    input.press({130, 40}, t);
    driver.advance(ui::ScrollView::kContentTouchDelay);
    EXPECT_TRUE(item(1)->isHighlighted());
    input.move({136, 44}, t += 0.1);
    EXPECT_TRUE(item(1)->isHighlighted()) << "a wobble keeps it";
    input.move({190, 42}, t += 0.1);
    EXPECT_FALSE(item(1)->isHighlighted());
    input.move({130, 40}, t += 0.1);
    input.release({130, 40}, t += 0.1);
    EXPECT_TRUE(list->selections.empty());

    // Lifted after a wobble within a tap's reach, it is selected once.
    input.press({130, 40}, t += 1);
    input.move({134, 43}, t += 0.05);
    input.release({134, 43}, t += 0.05);
    driver.settle();
    EXPECT_EQ(list->selections, std::vector<std::string>{"grid item 1"});
    EXPECT_FALSE(item(1)->isHighlighted());
}

TEST_F(CellTouchTest, ADragScrollsWithoutSelectingAndRecognisersOrAClosedTableTakeTheirTouches) {
    double t = driver.clock().now();
    input.press({100, 550}, t);
    for (int i = 1; i <= 5; ++i) input.move({100, 550.0 - 60 * i}, t += 0.05);
    input.release({100, 250}, t += 0.5);
    EXPECT_GT(list->table->contentOffset().y, 250);
    EXPECT_TRUE(list->selections.empty());
    list->table->setContentOffset({0, 0});
    window->layoutIfNeeded();

    // A row's long-press recogniser takes a long press; the row is not selected.
    int pressed = 0;
    row(4)->addGestureRecognizer(std::make_shared<ui::LongPressGestureRecognizer>([&](ui::GestureRecognizer& r) {
        if (r.state() == ui::GestureRecognizerState::Began) ++pressed;
    }));
    input.press({100, 450}, t += 1);
    driver.advance(ui::ScrollView::kContentTouchDelay);
    EXPECT_TRUE(row(4)->isHighlighted());
    driver.advance(1);
    EXPECT_EQ(pressed, 1);
    EXPECT_FALSE(row(4)->isHighlighted()) << "the long press takes the touch from the row as it begins";
    input.release({100, 450}, t += 1);
    EXPECT_EQ(pressed, 1);
    EXPECT_TRUE(list->selections.empty());

    // A table that allows no selection neither highlights nor selects.
    list->table->setAllowsSelection(false);
    input.press({100, 50}, t += 1);
    driver.advance(1);
    EXPECT_FALSE(row(0)->isHighlighted());
    input.release({100, 50}, t += 1);
    EXPECT_TRUE(list->selections.empty());
}

TEST_F(CellTouchTest, ARowSwipedLeftOpensOnItsDeleteButtonWhichDeletesAndAnyOtherTouchClosesIt) {
    constexpr int kRow = uitest::TouchableList::kFirstDeletableRow;
    const double middle = uitest::TouchableList::kRowHeight * (kRow + 0.5);
    double t = driver.clock().now();
    // Dragged sideways and stopped before lifting.
    auto slide = [&](int rowIndex, double by) {
        const ui::Point start{250, uitest::TouchableList::kRowHeight * (rowIndex + 0.5)};
        input.press(start, t += 1);
        for (int i = 1; i <= 4; ++i) input.move({start.x + by * i / 4, start.y}, t += 0.05);
        input.release({start.x + by, start.y}, t += 0.3);
        driver.settle();
    };
    const double buttonWidth = ui::TableRowDeleteSwipe::kButtonWidth;

    slide(kRow, -30);
    EXPECT_EQ(list->table->rowShowingDeleteConfirmation(), std::nullopt) << "less than half the button closes";
    EXPECT_EQ(row(kRow)->deleteConfirmationShift(), 0);
    slide(0, -150);
    EXPECT_EQ(list->table->rowShowingDeleteConfirmation(), std::nullopt) << "a row that cannot be deleted";

    slide(kRow, -150);
    ASSERT_EQ(list->table->rowShowingDeleteConfirmation(), (ui::IndexPath{0, kRow}));
    EXPECT_EQ(row(kRow)->deleteConfirmationShift(), buttonWidth);
    EXPECT_TRUE(list->selections.empty());
    // A click on another row only closes the open one.
    click({100, middle + uitest::TouchableList::kRowHeight});
    EXPECT_EQ(list->table->rowShowingDeleteConfirmation(), std::nullopt);
    EXPECT_EQ(row(kRow)->deleteConfirmationShift(), 0);
    EXPECT_TRUE(list->selections.empty());

    // Opened again, a click on the button deletes the row.
    slide(kRow, -150);
    driver.advance(1);
    click({375 - buttonWidth / 2, middle});
    EXPECT_EQ(list->selections, std::vector<std::string>{"delete row 5"});
    EXPECT_EQ(list->table->rowShowingDeleteConfirmation(), std::nullopt);
}

} // namespace
