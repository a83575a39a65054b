/*
 * Drives the kit's picker, popover, placeholder text view and scrolling classes through simulated
 * touches and a clock the tests advance. KitViewTest launches an app with an empty screen and
 * shows pickers fed by FrameCatalogue, which serves as data source and delegate and records the
 * reported choices. The touch tests compare TTTableView and TTScrollView with the platform's
 * scroll view, first by their answers and then by dragging across a button or label. Fades end
 * once the driver advances, so a test looks at the view tree after that step or cuts the fade off
 * first.
 */
#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "app/kit/KitStoryboards.h"
#include "app/kit/TTPickerCell.h"
#include "app/kit/TTPickerView.h"
#include "app/kit/TTPlaceHolderTextView.h"
#include "app/kit/TTPopoverView.h"
#include "app/kit/TTScrollView.h"
#include "app/kit/TTTableView.h"
#include "app/kit/TTTableViewCell.h"
#include "platform/ui/Animation.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/TableViewCell.h"
#include "tests/kit/KitTestApp.h"

namespace {

// Categories with frames; "眼镜" has no icon and no rows, "镜片" has two rows.
class FrameCatalogue : public TTPickerViewDataSource, public TTPickerViewDelegate {
public:
    // The three sections cover different cases: 0 has neither icon nor rows, 1 has an icon and two
    // rows, 2 has an icon but no rows. Each section is one row in the picker's first list.
    int numberOfSectionsInPickerView(TTPickerView&) override { return 3; }
    std::string titleForSection(TTPickerView&, int section) override { return names[section]; }
    std::optional<std::string> iconForSection(TTPickerView&, int section) override {
        if (section == 0) return std::nullopt;
        return "http://127.0.0.1:1/icon" + std::to_string(section) + ".png";
    }
    int numberOfRowsInSection(TTPickerView&, int section) override { return section == 1 ? 2 : 0; }
    std::string titleForRow(TTPickerView&, int row, int section) override {
        return names[section] + "-" + std::to_string(row);
    }
    // Records what the picker reports, in order; a row of -1 stands for a section chosen without a
    // row.
    void didSelectAtIndexPath(TTPickerView&, const ui::IndexPath& indexPath) override { chosen.push_back(indexPath); }

    std::vector<std::string> names{"眼镜", "镜片", "配件"};
    std::vector<ui::IndexPath> chosen;
};

class KitViewTest : public ::testing::Test {
protected:
    void SetUp() override {
        screen = std::make_shared<ui::ViewController>();
        KitTestApp::launch(driver, screen);
        // Runs before a test makes its picker, whose first-level cells are expected to come from a
        // nib.
        registerKitStoryboards();
    }
    // Shows a picker and advances the clock so the fade-in is over before the test touches it. The
    // data source and delegate are set before presenting, because the default choice is marked on
    // presentation.
    std::shared_ptr<TTPickerView> presentPicker(int components) {
        auto picker = TTPickerView::create({0, 100, 300, 300});
        picker->setNumberOfComponents(components);
        picker->dataSource = catalogue;
        picker->delegate = catalogue;
        picker->presentPopoverFromRect({}, screen->view(), true);
        driver.advance(1);
        return picker;
    }
    testing::UiDriver driver;
    std::shared_ptr<ui::ViewController> screen;
    std::shared_ptr<FrameCatalogue> catalogue = std::make_shared<FrameCatalogue>();
};

// Presenting marks section 0 as chosen without telling the delegate. Tapping that section again is
// dropped too; it has no rows, so a fresh choice of it would have been reported at once.
TEST_F(KitViewTest, FirstPresentationMarksTheDefaultChoiceAndRepeatedSectionTapsAreIgnored) {
    auto picker = presentPicker(2);
    // forRow takes the row first and the section second, while the braces used for table rows give
    // the section first. So {0, 2} is the third line of a list, and forRow(-1, 2) is the picker's
    // section 2 without a row.
    EXPECT_EQ(picker->selectedIndexPath, ui::IndexPath::forRow(0, 0));
    EXPECT_TRUE(picker->tableView1()->cellForRow({0, 0})->isSelected());
    EXPECT_EQ(picker->backgroundButton()->frame(), screen->view()->bounds());
    // With two components the second list takes what the first 122 points leave: 300 - 122 = 178.
    EXPECT_DOUBLE_EQ(picker->tableView2()->frame().x(), 122);
    EXPECT_DOUBLE_EQ(picker->tableView2()->frame().width(), 300 - 122);
    for (const auto& list : {picker->tableView1(), picker->tableView2()}) {
        EXPECT_EQ(list->separatorStyle(), ui::TableViewCellSeparatorStyle::None) << "the lists draw no separators";
        EXPECT_FALSE(list->showsVerticalScrollIndicator());
    }

    auto first = std::dynamic_pointer_cast<TTPickerCell>(picker->tableView1()->cellForRow({0, 0}));
    ASSERT_TRUE(first) << "first-level rows come from the nib";
    EXPECT_DOUBLE_EQ(first->nameLabel->frame().x(), 25) << "a section without icon moves its name left";

    EXPECT_TRUE(driver.tapRow(picker->tableView1(), {0, 0}));
    EXPECT_TRUE(catalogue->chosen.empty());
}

// With one component a section is the whole choice, so even section 1 with its two rows is
// reported at once. With two, section 2 has no rows and is reported, while section 1 stays silent
// until a row is tapped, which then gives row and section together.
TEST_F(KitViewTest, SectionsWithRowsWaitForARowOthersReportAtOnce) {
    struct Case {
        int components;
        int section;
        std::optional<int> rowTap;
        std::vector<ui::IndexPath> expected;
    };
    const Case cases[] = {
        {1, 1, std::nullopt, {ui::IndexPath::forRow(-1, 1)}},
        {2, 2, std::nullopt, {ui::IndexPath::forRow(-1, 2)}},
        {2, 1, std::nullopt, {}},
        {2, 1, 1, {ui::IndexPath::forRow(1, 1)}},
    };
    for (const auto& c : cases) {
        // The catalogue is shared by the cases, so earlier choices must go before the next
        // comparison.
        catalogue->chosen.clear();
        auto picker = presentPicker(c.components);
        EXPECT_TRUE(driver.tapRow(picker->tableView1(), {0, c.section}));
        if (c.rowTap) {
            EXPECT_EQ(picker->numberOfRows(*picker->tableView2(), 0), 2);
            // Laid out first so that cellForRow finds the cells for the section just tapped.
            picker->tableView2()->layoutIfNeeded();
            EXPECT_EQ(picker->tableView2()->cellForRow({0, *c.rowTap})->textLabel()->text(),
                      "镜片-" + std::to_string(*c.rowTap));
            EXPECT_TRUE(driver.tapRow(picker->tableView2(), {0, *c.rowTap}));
        }
        EXPECT_EQ(catalogue->chosen, c.expected) << c.components << " components, section " << c.section;
        EXPECT_TRUE(picker->superview()) << "the picker never dismisses itself";
        // Dismissed and run to its end, so the next case's picker does not share the screen with
        // this one or its background.
        picker->dismissPopoverAnimated(true);
        driver.advance(1);
    }
}

// Follows one picker through a full dismissal, an interrupted one and one overtaken by a new
// presentation. Removal from the view tree depends on the fade finishing, so a cut fade leaves the
// picker and its background attached but at alpha 0.
TEST_F(KitViewTest, BackgroundTouchDismissesAndACutFadeLeavesThePickerTransparent) {
    auto picker = presentPicker(1);
    ASSERT_TRUE(driver.tapAt({360, 620})); // outside the picker, on the dimmed area
    driver.advance(1);
    EXPECT_FALSE(picker->superview());
    EXPECT_FALSE(picker->backgroundButton()->superview());
    EXPECT_TRUE(catalogue->chosen.empty());

    picker->presentPopoverFromRect({}, screen->view(), true);
    driver.advance(1);
    EXPECT_EQ(picker->selectedIndexPath, ui::IndexPath::forRow(0, 0)) << "the last choice is kept";
    picker->dismissPopoverAnimated(true);
    // The clock does not move between the dismissal and this call, so the fade cannot have
    // finished.
    ui::ViewAnimations::cancelAnimationsOf(*picker); // the fade is cut short
    driver.runUntilIdle();
    EXPECT_TRUE(picker->backgroundButton()->superview()) << "an interrupted fade leaves both in place";
    EXPECT_TRUE(picker->superview());
    EXPECT_DOUBLE_EQ(picker->alpha(), 0);
    EXPECT_DOUBLE_EQ(picker->backgroundButton()->alpha(), 0);
    ASSERT_TRUE(driver.tapAt({360, 620}));
    driver.advance(1);
    EXPECT_TRUE(picker->superview()) << "a transparent background takes no touch";
    // Taken out by hand, since the cut fade left both attached and the next part starts with the
    // picker off screen.
    picker->removeFromSuperview();
    picker->backgroundButton()->removeFromSuperview();

    // A fade that ends after the picker was shown again leaves it on screen.
    picker->presentPopoverFromRect({}, screen->view(), true);
    // Showing, dismissing and showing again happen before the clock moves, so the end of the
    // dismissal's fade falls into the second showing and must not remove anything.
    picker->dismissPopoverAnimated(true);
    picker->presentPopoverFromRect({}, screen->view(), true);
    driver.advance(1);
    EXPECT_TRUE(picker->superview());
    EXPECT_TRUE(picker->backgroundButton()->superview());
}

// The background starts at y 44, level with the popover, and runs to the bottom of the view, so
// its height is the view's height less 44 and the strip above stays uncovered.
TEST_F(KitViewTest, PopoverLeavesTheTopStripTouchableAndGoesOnBackgroundTouch) {
    auto popover = std::make_shared<TTPopoverView>(ui::Rect{0, 44, 375, 200});
    popover->popoverFromView(screen->view());
    driver.advance(1);
    ui::Rect b = screen->view()->bounds();
    EXPECT_EQ(popover->backgroundButton()->frame(), (ui::Rect{0, 44, b.width(), b.height() - 44}));
    ASSERT_TRUE(driver.tapById("popover_background"));
    driver.advance(1);
    EXPECT_FALSE(popover->superview());
    EXPECT_FALSE(popover->backgroundButton()->superview());

    // The popover goes whether or not its fade ran to the end.
    popover->popoverFromView(screen->view());
    driver.advance(1);
    popover->dismissModalView();
    // The same cut as in the picker test with the opposite outcome: here both views leave the tree
    // although the fade was interrupted.
    ui::ViewAnimations::cancelAnimationsOf(*popover);
    driver.runUntilIdle();
    EXPECT_FALSE(popover->superview());
    EXPECT_FALSE(popover->backgroundButton()->superview());
}

// The hint is shown and hidden through its alpha, so the same label can be checked throughout. The
// text changes by two routes, typing through the driver and setText from code, and on both the
// hint must show exactly when the text is empty.
TEST_F(KitViewTest, PlaceholderFollowsTypingAndTextSetInCode) {
    auto view = TTPlaceHolderTextView::create({0, 100, 200, 100});
    view->placeholder = "写下你对这副眼镜的评价，至少十个字，帮助其他顾客挑选";
    screen->view()->addSubview(view);
    // The label is looked up after a layout pass, by which time the test expects it to exist.
    view->layoutIfNeeded();
    auto hint = view->placeHolderLabel();
    ASSERT_TRUE(hint);
    EXPECT_EQ(hint->tag(), 999);
    EXPECT_DOUBLE_EQ(hint->alpha(), 1);
    // The hint is 16 points narrower than the view, so 184, which is too little for this text on
    // one line.
    EXPECT_DOUBLE_EQ(hint->frame().width(), 200 - 16);
    EXPECT_GT(hint->frame().height(), hint->font().lineHeight()) << "a long hint wraps";

    ASSERT_TRUE(driver.typeText(view, "好"));
    EXPECT_DOUBLE_EQ(hint->alpha(), 0);
    // Removes the one typed character, so the text is empty again and the hint returns.
    view->deleteBackward();
    EXPECT_DOUBLE_EQ(hint->alpha(), 1);
    view->setText("不错");
    EXPECT_DOUBLE_EQ(hint->alpha(), 0);
    view->setText("");
    EXPECT_DOUBLE_EQ(hint->alpha(), 1);

    auto plain = TTPlaceHolderTextView::create({0, 0, 200, 100});
    plain->layoutIfNeeded();
    // Setting a text must also work on a view that was given no placeholder.
    plain->setText("");
    EXPECT_FALSE(plain->placeHolderLabel()) << "no hint, no label";
}

// Asks whether a touch that began on a content view may be taken over for scrolling. The kit's
// classes say yes for a button, where the platform's scroll view says no; a button with
// interaction switched off gets no from both, and a label yes from both. The delay is already off
// on newly constructed kit views.
TEST(TouchFriendlyViewTest, ControlsReactAtOnceAndDragsStillScroll) {
    auto button = ui::Button::create();
    auto label = ui::Label::create();
    auto disabledButton = ui::Button::create();
    disabledButton->setUserInteractionEnabled(false);

    TTTableView table;
    TTScrollView scroll;
    ui::ScrollView plain;
    EXPECT_FALSE(table.delaysContentTouches());
    EXPECT_FALSE(scroll.delaysContentTouches());
    struct Case {
        ui::View* view;
        bool friendly;
        bool platform;
    };
    // The cases hold plain pointers; the shared pointers above own the views for the whole test.
    const Case cases[] = {{button.get(), true, false}, {label.get(), true, true}, {disabledButton.get(), false, false}};
    for (const auto& c : cases) {
        EXPECT_EQ(table.touchesShouldCancelInContentView(*c.view), c.friendly) << c.view->typeName();
        EXPECT_EQ(scroll.touchesShouldCancelInContentView(*c.view), c.friendly) << c.view->typeName();
        EXPECT_EQ(plain.touchesShouldCancelInContentView(*c.view), c.platform) << c.view->typeName();
    }
}

// One drag or tap on a scroll view, with the settings it runs under and what the view and the
// button should report. An empty optional leaves the scroll view's own default in place.
struct DragCase {
    const char* name;
    bool touchFriendly;             // a TTScrollView, or the platform's scroll view
    std::optional<bool> delays;     // the scroll view's delaysContentTouches when set
    std::optional<bool> canCancel;  // its canCancelContentTouches when set
    bool onButton;                  // the finger goes down on the button, else on a label beside it
    double travel;                  // upwards, in points
    double scrolledBy;              // the content offset afterwards: the travel after the first 10 points
    std::vector<ui::ControlEvent> buttonEvents;
};

// GoogleTest finds this through the argument's namespace and prints the row's name; without it a
// failure would show the bytes of the struct.
void PrintTo(const DragCase& row, std::ostream* out) { *out << row.name; }

class TouchFriendlyDragTest : public ::testing::TestWithParam<DragCase> {};

using Ev = ui::ControlEvent;

// A drag starts scrolling after 10 points: a travel of 100 moves the content by 90, while a travel
// of 6 still counts as a tap. The row names become part of the test names, so they must be unique
// and made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Drags, TouchFriendlyDragTest,
    ::testing::Values(
        // The button hears the touch at once, then gives it up to the drag.
        DragCase{"FriendlyDragOnButtonScrolls", true, {}, {}, true, 100, 90, {Ev::TouchDown, Ev::TouchCancel}},
        DragCase{"FriendlyTapOnButtonTaps", true, {}, {}, true, 0, 0, {Ev::TouchDown, Ev::TouchUpInside}},
        DragCase{"FriendlySmallMoveStillTaps", true, {}, {}, true, 6, 0, {Ev::TouchDown, Ev::TouchUpInside}},
        // A scroll view that may not cancel content touches leaves the touch with the button.
        DragCase{"FriendlyWithoutCancellingKeepsTheButtonTouch", true, {}, false, true, 100, 0,
                 {Ev::TouchDown, Ev::TouchUpOutside}},
        // The platform's scroll view holds touches back: a drag never reaches the button, a tap does on lifting.
        DragCase{"PlatformDragOnButtonScrolls", false, {}, {}, true, 100, 90, {}},
        DragCase{"PlatformTapOnButtonTaps", false, {}, {}, true, 0, 0, {Ev::TouchDown, Ev::TouchUpInside}},
        // Without the delay the platform spares controls: the button keeps the touch and nothing scrolls.
        DragCase{"PlatformWithoutDelayKeepsTheButtonTouch", false, false, {}, true, 100, 0,
                 {Ev::TouchDown, Ev::TouchUpOutside}},
        DragCase{"PlatformDragOnLabelScrolls", false, false, {}, false, 100, 90, {}},
        DragCase{"FriendlyDragOnLabelScrolls", true, {}, {}, false, 100, 90, {}}),
    [](const ::testing::TestParamInfo<DragCase>& info) { return std::string(info.param.name); });

// Sends one finger path to a scroll view set up as the row says, then compares three results that
// must agree: how far the content moved, which events the button heard and whether the touch was
// recognised as a drag.
TEST_P(TouchFriendlyDragTest, AFingerThatMovesOnContentScrollsAsTheSettingsSay) {
    const DragCase& c = GetParam();
    testing::UiDriver driver;
    auto screen = std::make_shared<ui::ViewController>();
    KitTestApp::launch(driver, screen);

    std::shared_ptr<ui::ScrollView> scroll = c.touchFriendly ? std::make_shared<TTScrollView>(ui::Rect{0, 100, 375, 300})
                                                             : ui::ScrollView::create({0, 100, 375, 300});
    scroll->setContentSize({375, 1000});
    if (c.delays) scroll->setDelaysContentTouches(*c.delays);
    if (c.canCancel) scroll->setCanCancelContentTouches(*c.canCancel);
    auto button = ui::Button::create(ui::ButtonType::Custom, {20, 20, 120, 44});
    auto label = ui::Label::create({200, 20, 120, 44});
    label->setText("说明");
    scroll->addSubview(button);
    scroll->addSubview(label);
    screen->view()->addSubview(scroll);

    std::vector<Ev> events;
    // Records these four events in the order they arrive, so the comparison checks the sequence as
    // well as the kinds.
    for (Ev kind : {Ev::TouchDown, Ev::TouchUpInside, Ev::TouchUpOutside, Ev::TouchCancel}) {
        button->addAction(kind, [&events, kind](ui::Control&) { events.push_back(kind); });
    }

    // {60, 22} is the middle of the 120 × 44 button or label. It is converted to window
    // coordinates because the path goes straight to the window.
    const ui::Point start = (c.onButton ? std::static_pointer_cast<ui::View>(button) : label)
                                ->convertPointTo({60, 22}, nullptr);
    std::vector<ui::Point> path;
    // Six points from touch down to lift, with y falling as the finger moves up. A travel of 100
    // goes in steps of 20; a travel of 0 repeats one point and so makes a tap.
    for (int step = 0; step <= 5; ++step) path.push_back({start.x, start.y - c.travel * step / 5});
    const auto result = driver.keyWindow()->sendTouch(path);
    driver.runUntilIdle();

    EXPECT_DOUBLE_EQ(scroll->contentOffset().y, c.scrolledBy);
    EXPECT_EQ(events, c.buttonEvents);
    EXPECT_EQ(result.recognized, c.scrolledBy != 0) << "a drag the scroll view took counts as recognised";
}

// The internal scroll view is told apart by its typeName, not by its C++ class, so the class below
// passes for it by returning that name.
TEST(TouchFriendlyViewTest, OnlyTheCellsOwnInternalScrollViewStopsDelaying) {
    // A scroll view the app puts into a cell keeps its delay; the toolkit's internal one of that name loses it.
    class InternalScrollView : public ui::ScrollView {
    public:
        std::string typeName() const override { return TTTableViewCell::kCellScrollViewTypeName; }
    };
    class CellWithScrollViews : public TTTableViewCell {
    public:
        // Members are initialised before the constructor body runs, so both scroll views exist
        // here although they are declared further down. They are added first so that the call
        // finds them among the subviews.
        CellWithScrollViews() {
            addSubview(appScroll);
            addSubview(internalScroll);
            disableDelaysContentTouches();
        }
        std::shared_ptr<ui::ScrollView> appScroll = ui::ScrollView::create();
        std::shared_ptr<ui::ScrollView> internalScroll = std::make_shared<InternalScrollView>();
    };
    auto cell = std::make_shared<CellWithScrollViews>();
    EXPECT_TRUE(cell->appScroll->delaysContentTouches());
    EXPECT_FALSE(cell->internalScroll->delaysContentTouches());
    // A plain cell has no internal scroll view: nothing to change, nothing fails.
    TTTableViewCell plain;
    plain.disableDelaysContentTouches();
}

// Bypasses TTPickerView::create, which the other picker tests use: a picker constructed directly
// must have its lists connected to a data source as well.
TEST_F(KitViewTest, APickerMadeWithItsConstructorStillListsItsChoices) {
    auto picker = std::make_shared<TTPickerView>(ui::Rect{0, 100, 300, 300});
    picker->dataSource = catalogue;
    picker->delegate = catalogue;
    ASSERT_TRUE(picker->tableView1()->dataSource());
    picker->presentPopoverFromRect({}, screen->view(), true);
    driver.advance(1);
    EXPECT_EQ(picker->tableView1()->numberOfRows(0), 3);
    auto first = std::dynamic_pointer_cast<TTPickerCell>(picker->tableView1()->cellForRow({0, 0}));
    ASSERT_TRUE(first);
    EXPECT_EQ(first->nameLabel->text(), "眼镜");
    // Section 2 has no rows, so the choice is reported without a second tap.
    EXPECT_TRUE(driver.tapRow(picker->tableView1(), {0, 2}));
    ASSERT_EQ(catalogue->chosen.size(), 1u);
    EXPECT_EQ(catalogue->chosen.back(), ui::IndexPath::forRow(-1, 2));
    // Once the picker is gone, a list someone still holds has no data source left to reach.
    auto list = picker->tableView1();
    picker->dismissPopoverAnimated(false);
    driver.advance(1);
    // The dismissal has run, so the picker is off the screen and this drops the test's own
    // reference. The list outlives the picker and must report no data source instead of a dead
    // one.
    picker.reset();
    EXPECT_FALSE(list->dataSource());
}

} // namespace
