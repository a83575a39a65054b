#include <gtest/gtest.h>

#include "app/kit/KitStoryboards.h"
#include "app/kit/TTPickerCell.h"
#include "app/kit/TTPickerView.h"
#include "app/kit/TTPlaceHolderTextView.h"
#include "app/kit/TTPopoverView.h"
#include "app/kit/TTScrollView.h"
#include "app/kit/TTTableView.h"
#include "platform/ui/Animation.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/TableViewCell.h"
#include "tests/kit/KitTestApp.h"

namespace {

// Categories with frames; "眼镜" has no icon and no rows, "镜片" has two rows.
class FrameCatalogue : public TTPickerViewDataSource, public TTPickerViewDelegate {
public:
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
    void didSelectAtIndexPath(TTPickerView&, const ui::IndexPath& indexPath) override { chosen.push_back(indexPath); }

    std::vector<std::string> names{"眼镜", "镜片", "配件"};
    std::vector<ui::IndexPath> chosen;
};

class KitViewTest : public ::testing::Test {
protected:
    void SetUp() override {
        screen = std::make_shared<ui::ViewController>();
        KitTestApp::launch(driver, screen);
        registerKitStoryboards();
    }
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

TEST_F(KitViewTest, FirstPresentationMarksTheDefaultChoiceAndRepeatedSectionTapsAreIgnored) {
    auto picker = presentPicker(2);
    EXPECT_EQ(picker->selectedIndexPath, ui::IndexPath::forRow(0, 0));
    EXPECT_TRUE(picker->tableView1()->cellForRow({0, 0})->isSelected());
    EXPECT_EQ(picker->backgroundButton()->frame(), screen->view()->bounds());
    EXPECT_DOUBLE_EQ(picker->tableView2()->frame().x(), 122);
    EXPECT_DOUBLE_EQ(picker->tableView2()->frame().width(), 300 - 122);

    auto first = std::dynamic_pointer_cast<TTPickerCell>(picker->tableView1()->cellForRow({0, 0}));
    ASSERT_TRUE(first) << "first-level rows come from the nib";
    EXPECT_DOUBLE_EQ(first->nameLabel->frame().x(), 25) << "a section without icon moves its name left";

    picker->tableView1()->userTapRow({0, 0});
    EXPECT_TRUE(catalogue->chosen.empty());
}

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
        catalogue->chosen.clear();
        auto picker = presentPicker(c.components);
        picker->tableView1()->userTapRow({0, c.section});
        if (c.rowTap) {
            EXPECT_EQ(picker->numberOfRows(*picker->tableView2(), 0), 2);
            picker->tableView2()->layoutIfNeeded();
            EXPECT_EQ(picker->tableView2()->cellForRow({0, *c.rowTap})->textLabel()->text(),
                      "镜片-" + std::to_string(*c.rowTap));
            picker->tableView2()->userTapRow({0, *c.rowTap});
        }
        EXPECT_EQ(catalogue->chosen, c.expected) << c.components << " components, section " << c.section;
        EXPECT_TRUE(picker->superview()) << "the picker never dismisses itself";
        picker->dismissPopoverAnimated(true);
        driver.advance(1);
    }
}

TEST_F(KitViewTest, BackgroundTouchDismissesAndDimmingGoesEvenWhenTheFadeIsCut) {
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
    ui::ViewAnimations::cancelAnimationsOf(*picker); // the fade is cut short
    driver.runUntilIdle();
    EXPECT_FALSE(picker->backgroundButton()->superview());
    EXPECT_FALSE(picker->superview());

    // A fade that ends after the picker was shown again leaves it on screen.
    picker->presentPopoverFromRect({}, screen->view(), true);
    picker->dismissPopoverAnimated(true);
    picker->presentPopoverFromRect({}, screen->view(), true);
    driver.advance(1);
    EXPECT_TRUE(picker->superview());
    EXPECT_TRUE(picker->backgroundButton()->superview());
}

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
}

TEST_F(KitViewTest, PlaceholderFollowsTypingAndTextSetInCode) {
    auto view = TTPlaceHolderTextView::create({0, 100, 200, 100});
    view->placeholder = "写下你对这副眼镜的评价，至少十个字，帮助其他顾客挑选";
    screen->view()->addSubview(view);
    view->layoutIfNeeded();
    auto hint = view->placeHolderLabel();
    ASSERT_TRUE(hint);
    EXPECT_EQ(hint->tag(), 999);
    EXPECT_DOUBLE_EQ(hint->alpha(), 1);
    EXPECT_DOUBLE_EQ(hint->frame().width(), 200 - 16);
    EXPECT_GT(hint->frame().height(), hint->font().lineHeight()) << "a long hint wraps";

    ASSERT_TRUE(driver.typeText(view, "好"));
    EXPECT_DOUBLE_EQ(hint->alpha(), 0);
    view->deleteBackward();
    EXPECT_DOUBLE_EQ(hint->alpha(), 1);
    view->setText("不错");
    EXPECT_DOUBLE_EQ(hint->alpha(), 0);
    view->setText("");
    EXPECT_DOUBLE_EQ(hint->alpha(), 1);

    auto plain = TTPlaceHolderTextView::create({0, 0, 200, 100});
    plain->layoutIfNeeded();
    plain->setText("");
    EXPECT_FALSE(plain->placeHolderLabel()) << "no hint, no label";
}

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
    const Case cases[] = {{button.get(), true, false}, {label.get(), true, true}, {disabledButton.get(), false, false}};
    for (const auto& c : cases) {
        EXPECT_EQ(table.touchesShouldCancelInContentView(*c.view), c.friendly) << c.view->typeName();
        EXPECT_EQ(scroll.touchesShouldCancelInContentView(*c.view), c.friendly) << c.view->typeName();
        EXPECT_EQ(plain.touchesShouldCancelInContentView(*c.view), c.platform) << c.view->typeName();
    }
}

} // namespace
