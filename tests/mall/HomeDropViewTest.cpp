// The drop-down filter of the older home family: its twelve options and the one-per-group rule, the three ways it
// closes and what each hands back, its overlay window, and an owner leaving while it fades in.

#include <gtest/gtest.h>

#include "app/mall/HomeDropView.h"
#include "app/mall/HomeResultViewController.h"
#include "platform/ui/Screen.h"
#include "tests/mall/LegacyHomeTestSupport.h"

namespace {

class RecordingOwner : public HomeDropViewDelegate {
public:
    void getFilterResultDictionary(const base::Json& filterDict, const ui::Button& clickButton) override {
        results.push_back(filterDict);
        tags.push_back(clickButton.tag());
    }
    std::vector<base::Json> results;
    std::vector<int> tags;
};

base::Json codes(unsigned gender, unsigned type, unsigned frame, unsigned material) {
    return {{"FilterGender", gender}, {"FilterType", type}, {"FilterFrame", frame}, {"FilterMaterial", material}};
}

class HomeDropViewTest : public LegacyHomeTest {
protected:
    void SetUp() override {
        LegacyHomeTest::SetUp();
        launchWith(std::make_shared<ui::ViewController>());
        panel = HomeDropView::create();
        owner = std::make_shared<RecordingOwner>();
        panel->setDelegate(owner);
    }
    void open(const base::Json& dict) {
        panel->showWithFilterDict(dict);
        driver.advance(HomeDropView::kAnimateDuration);
    }
    void closeFully() { driver.advance(HomeDropView::kAnimateDuration); }
    std::vector<std::string> selectedTitles() const {
        std::vector<std::string> titles;
        for (const auto& button : panel->buttonArray()) {
            if (button->isSelected()) titles.push_back(button->title().value_or(""));
        }
        return titles;
    }

    std::shared_ptr<HomeDropView> panel;
    std::shared_ptr<RecordingOwner> owner;
};

TEST_F(HomeDropViewTest, TwelveOptionsInFourGroupsOverATransparentWindowThatIsNotKey) {
    const std::vector<std::string> titles = {"男", "女", "框架眼镜", "太阳镜", "全框", "半框",
                                             "无框", "眉毛框", "板材", "TR90", "钛合金", "合金"};
    const std::vector<double> rows = {15, 15, 75, 75, 135, 135, 180, 180, 240, 240, 285, 285};
    ASSERT_EQ(panel->buttonArray().size(), 12u);
    for (std::size_t i = 0; i < 12; ++i) {
        const auto& button = panel->buttonArray()[i];
        EXPECT_EQ(button->title().value_or(""), titles[i]);
        EXPECT_EQ(button->tag(), static_cast<int>(i));
        // 320 points wide: columns at 105 and 205, 70 wide.
        EXPECT_EQ(button->frame(), (ui::Rect{i % 2 == 0 ? 105.0 : 205.0, rows[i], 70, 30})) << titles[i];
    }
    EXPECT_EQ(panel->clearButton()->tag(), 12);
    EXPECT_EQ(panel->clearButton()->title().value_or(""), "清除选项");
    EXPECT_EQ(panel->sureButton()->tag(), 13);
    EXPECT_EQ(panel->sureButton()->title().value_or(""), "确定");
    EXPECT_EQ(panel->maskButton()->tag(), 14);
    EXPECT_EQ(panel->filterDict(), codes(0, 0, 0, 0));

    // Before the first opening the window is there but transparent: touches reach the app's window below it.
    auto window = panel->existingWindow();
    ASSERT_TRUE(window);
    EXPECT_EQ(window->frame(), (ui::Rect{0, 64, 320, 568 - 64}));
    EXPECT_EQ(window->windowLevel(), ui::Window::kLevelAlert);
    EXPECT_FALSE(window->isHidden());
    EXPECT_EQ(window->alpha(), 0);
    EXPECT_EQ(driver.application().keyWindow(), app->window());
    EXPECT_FALSE(window->hitTest({160, 200}));

    open(codes(0, 0, 0, 0));
    EXPECT_TRUE(panel->isDropDown());
    EXPECT_EQ(window->alpha(), 1);
    EXPECT_EQ(driver.application().keyWindow(), app->window()) << "shown without becoming key";
    EXPECT_EQ(panel->superview(), window);
    EXPECT_EQ(panel->maskButton()->frame(), (ui::Rect{0, 380, 320, 568 - 64 - 380}));
    EXPECT_EQ(window->hitTest({160, 450}), panel->maskButton());
}

TEST_F(HomeDropViewTest, OpeningShowsTheOwnersCodesAndAnUnknownCodeLeavesItsGroup) {
    open(codes(2, 0, 3, 0));
    EXPECT_EQ(selectedTitles(), (std::vector<std::string>{"女", "无框"}));
    panel->hide();
    closeFully();
    // Frame code 5 is no frame option: the frame buttons stay as they were, the other groups follow the codes.
    open(codes(1, 2, 5, 0));
    EXPECT_EQ(selectedTitles(), (std::vector<std::string>{"男", "太阳镜", "无框"}));
    // Kinds that are no code read as 0.
    panel->hide();
    closeFully();
    open({{"FilterGender", "x"}, {"FilterType", -1}, {"FilterFrame", nullptr}, {"FilterMaterial", true}});
    EXPECT_EQ(selectedTitles(), std::vector<std::string>{});
    EXPECT_EQ(panel->filterDict(), codes(0, 0, 0, 0));
}

TEST_F(HomeDropViewTest, OneOptionPerGroupAndTheCodeNamesIt) {
    struct Case {
        std::vector<std::size_t> taps;
        base::Json dict;
        std::vector<std::string> selected;
    };
    const std::vector<Case> cases = {
        {{0, 1}, codes(2, 0, 0, 0), {"女"}},
        {{1, 1}, codes(0, 0, 0, 0), {}},
        {{11, 8}, codes(0, 0, 0, 1), {"板材"}},
        {{4, 7, 2, 9}, codes(0, 1, 4, 2), {"框架眼镜", "眉毛框", "TR90"}},
    };
    for (const auto& c : cases) {
        open(codes(0, 0, 0, 0));
        for (auto tap : c.taps) ASSERT_TRUE(driver.tap(panel->buttonArray()[tap]));
        EXPECT_EQ(panel->filterDict(), c.dict);
        EXPECT_EQ(selectedTitles(), c.selected);
        EXPECT_TRUE(owner->results.empty()) << "option taps hand nothing back";
        panel->hide();
        closeFully();
    }
}

TEST_F(HomeDropViewTest, ClearConfirmAndTheMaskHandBackOnceAndClose) {
    open(codes(1, 0, 2, 0));
    ASSERT_TRUE(driver.tap(panel->buttonArray()[9]));
    ASSERT_TRUE(driver.tap(panel->sureButton()));
    ASSERT_EQ(owner->tags, std::vector<int>{13});
    EXPECT_EQ(owner->results[0], codes(1, 0, 2, 2));
    // During the closing fade a new opening is ignored; afterwards the panel is off the screen.
    panel->showWithFilterDict(codes(2, 2, 2, 2));
    closeFully();
    EXPECT_FALSE(panel->isDropDown());
    EXPECT_FALSE(panelOnScreen());
    EXPECT_FALSE(panel->existingWindow()) << "a closed panel's window is gone";

    open(codes(2, 1, 0, 0));
    ASSERT_TRUE(driver.tap(panel->maskButton()));
    EXPECT_EQ(owner->tags.back(), 14);
    EXPECT_EQ(owner->results.back(), codes(2, 1, 0, 0));
    closeFully();

    open(codes(2, 1, 4, 3));
    ASSERT_TRUE(driver.tap(panel->clearButton()));
    EXPECT_EQ(owner->tags.back(), 12);
    EXPECT_EQ(owner->results.back(), codes(0, 0, 0, 0));
    EXPECT_EQ(selectedTitles(), std::vector<std::string>{});
    closeFully();
    EXPECT_EQ(owner->tags.size(), 3u);
    EXPECT_FALSE(panelOnScreen());

    // The owner is held weakly: once it is gone the panel just closes.
    owner.reset();
    open(codes(0, 0, 0, 0));
    ASSERT_TRUE(driver.tap(panel->sureButton()));
    closeFully();
    EXPECT_FALSE(panelOnScreen());
}

TEST_F(HomeDropViewTest, HidingDuringTheFadeInClosesThePanel) {
    panel->showWithFilterDict(codes(0, 0, 0, 0));
    driver.advance(HomeDropView::kAnimateDuration / 2);
    panel->hide();
    closeFully();
    EXPECT_FALSE(panel->isDropDown());
    EXPECT_FALSE(panel->isAnimating());
    EXPECT_FALSE(panelOnScreen());
    // It opens again afterwards.
    open(codes(1, 0, 0, 0));
    EXPECT_TRUE(panel->isDropDown());
    EXPECT_TRUE(panelOnScreen());
}

// The result list opens its panel and the user goes back while it fades in: no panel stays over the screen below,
// and panel and window go with the list.
TEST_F(HomeDropViewTest, LeavingTheScreenDuringTheFadeInLeavesNoPanel) {
    panel.reset();
    auto results = std::make_shared<HomeResultViewController>();
    results->setKeyWord("墨镜");
    app->navigation()->pushViewController(results, false);
    settle();
    ASSERT_TRUE(driver.tap(results->filterButton()));
    std::weak_ptr<HomeDropView> weakPanel = results->dropView();
    std::weak_ptr<ui::Window> weakWindow = results->dropView()->existingWindow();
    driver.advance(HomeDropView::kAnimateDuration / 2);
    EXPECT_TRUE(panelOnScreen());
    // The screen is left (and still kept, as a stack below a pushed screen would keep it).
    app->navigation()->popViewController(false);
    driver.advance(1);
    settle();
    EXPECT_FALSE(panelOnScreen());
    EXPECT_FALSE(results->isFilterButtonClicked());
    results.reset();
    EXPECT_TRUE(weakPanel.expired()) << "the panel went with its screen";
    EXPECT_TRUE(weakWindow.expired());
    for (const auto& window : driver.application().windows()) EXPECT_NE(window->accessibilityIdentifier(), "dropWindow");
}

} // namespace
