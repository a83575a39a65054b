/*
 * Drives the filter panel that opens a result list itself, from the option taps through to the
 * fields the test server receives. A test pushes a panel, taps options by outlet name and
 * confirms; the helper then waits for the product request and returns the result screen on top of
 * the stack. The codes must agree in the panel, the result screen and the request, while the
 * keyword is built from the titles of the chosen buttons. Unlike the mall's panel, this one stays
 * on the stack below its results, so it can be confirmed again.
 */
#include "tests/mall/MallSearchTestSupport.h"

#include "app/kit/UIColorHelp.h"
#include "app/mall/FilterViewController.h"
#include "platform/ui/Storyboard.h"

namespace {

class FilterPanelTest : public MallSearchTest {
protected:
    // Gives a new panel on each call, so choices do not carry over from an earlier one. The cast
    // yields null if the storyboard holds another class, and callers assert on that.
    std::shared_ptr<FilterViewController> openPanel() {
        auto panel = std::dynamic_pointer_cast<FilterViewController>(
            ui::Storyboard::named(FilterViewController::kStoryboardName)->instantiate(FilterViewController::kIdentifier));
        EXPECT_TRUE(panel);
        if (!panel) return nullptr;
        panel->setHidesBottomBarWhenPushed(true);
        app->navigation()->pushViewController(panel, false);
        driver.runUntilIdle();
        return panel;
    }
    // The outlet name is stored as the button's accessibility identifier, which is how the tests
    // find a button without depending on its position or title. An unknown name gives null.
    std::shared_ptr<FilterBorderButton> button(const std::shared_ptr<FilterViewController>& panel,
                                               const std::string& outlet) {
        for (const auto& candidate : panel->filterButtonArray()) {
            if (candidate->accessibilityIdentifier() == outlet) return candidate;
        }
        return nullptr;
    }
    // Lists the selected buttons in button order, whatever the order of the taps, so expected
    // lists must be written in that order.
    std::vector<std::string> selected(const std::shared_ptr<FilterViewController>& panel) {
        std::vector<std::string> names;
        for (const auto& candidate : panel->filterButtonArray()) {
            if (candidate->isSelected()) names.push_back(candidate->accessibilityIdentifier());
        }
        return names;
    }
    // The requests are counted before the tap, and one more is waited for. With a fixed count of
    // 1, a second confirm in the same test would be satisfied by the request of the first. The
    // result is null if the screen on top is not a result list.
    std::shared_ptr<SearchResultViewController> confirm(const std::shared_ptr<FilterViewController>& panel) {
        const auto asked = server().requestsTo("filter/product_list").size();
        panel->sureButton();
        settle("filter/product_list", asked + 1);
        return std::dynamic_pointer_cast<SearchResultViewController>(app->navigation()->topViewController());
    }
};

// Confirming without a choice is allowed. The codes are sent as zeros and not left out, and the
// empty keyword must not lead to a keyword search.
TEST_F(FilterPanelTest, NothingChosenOpensAFilterListWithAnEmptyKeywordAndAllCodesZero) {
    auto panel = openPanel();
    ASSERT_TRUE(panel);
    ASSERT_EQ(panel->filterButtonArray().size(), 22u);
    auto results = confirm(panel);
    ASSERT_TRUE(results);
    EXPECT_EQ(results->type(), 1u);
    EXPECT_EQ(results->keyword(), "");
    EXPECT_EQ(panel->filterDict(), (base::Json{{"gender", 0}, {"goodsKinds", 0}, {"frameType", 0},
                                               {"frameMaterial", 0}, {"color", 0}}));
    EXPECT_EQ(lastFields("filter/product_list"),
              (std::map<std::string, std::string>{{"gender", "0"}, {"color", "0"}, {"frame_type", "0"},
                                                  {"frame_material", "0"}, {"goods_type", "0"}}));
    EXPECT_TRUE(server().requestsTo("keyword/search_words_result").empty());
}

TEST_F(FilterPanelTest, ChosenOptionsGiveTheirCodesAndTheirTitlesInButtonOrder) {
    auto panel = openPanel();
    ASSERT_TRUE(panel);
    // Black before male, red replaced by silver, female replacing male.
    for (const char* outlet : {"blackButton", "maleButton", "redButton", "silverButton", "femaleButton"}) {
        ASSERT_TRUE(panel->optionTapped(outlet)) << outlet;
    }
    // Five taps leave two buttons: silver took the place of black and red, and female that of
    // male. Female comes first because its button does, although it was tapped last.
    EXPECT_EQ(selected(panel), (std::vector<std::string>{"femaleButton", "silverButton"}));
    auto results = confirm(panel);
    ASSERT_TRUE(results);
    // Each title is followed by two spaces, including the last one, so the keyword ends in spaces.
    EXPECT_EQ(results->keyword(), "女款  银色  ");
    // The result screen must hold the same codes as the panel that opened it.
    EXPECT_EQ(results->filterDict(), panel->filterDict());
    EXPECT_EQ(lastFields("filter/product_list"),
              (std::map<std::string, std::string>{{"gender", "2"}, {"color", "8"}, {"frame_type", "0"},
                                                  {"frame_material", "0"}, {"goods_type", "0"}}));

    // Back to the panel, which kept its choice: another colour gives a second list.
    app->navigation()->popViewController(false);
    driver.runUntilIdle();
    EXPECT_EQ(app->navigation()->topViewController(), panel);
    // Silver and female are still chosen here, so these taps replace them. Had the panel lost its
    // choice, the keyword would look the same; the check that it was kept is that the same panel
    // object is on top again.
    panel->optionTapped("blackButton");
    panel->optionTapped("maleButton");
    results = confirm(panel);
    ASSERT_TRUE(results);
    EXPECT_EQ(results->keyword(), "男款  黑色  ");
    EXPECT_EQ(lastFields("filter/product_list").at("color"), "5");
    EXPECT_EQ(lastFields("filter/product_list").at("gender"), "1");
}

// Checks the code and the visible selection together, since a button could stay highlighted after
// its code was replaced.
TEST_F(FilterPanelTest, TogglesKeepOneOptionPerGroupAndClearUnselectsEverything) {
    struct Case {
        std::vector<const char*> taps;
        FilterCodes::Group group;
        unsigned code;
        std::vector<std::string> selected;
    };
    // In the titanium and rimless case the taps run against button order, and the expected list
    // still has rimless first. Titanium is the fifth material, hence code 5.
    const std::vector<Case> cases = {
        {{"maleButton", "femaleButton"}, FilterCodes::Gender, 2, {"femaleButton"}},
        {{"femaleButton", "femaleButton"}, FilterCodes::Gender, 0, {}},
        {{"redButton", "goldenButton", "goldenButton"}, FilterCodes::Color, 0, {}},
        {{"titaniumButton", "rimlessButton"}, FilterCodes::FrameMaterial, 5, {"rimlessButton", "titaniumButton"}},
        {{"plasitcButton"}, FilterCodes::FrameMaterial, 4, {"plasitcButton"}},
        {{"blownButton"}, FilterCodes::Color, 4, {"blownButton"}},
        {{"opticalFrameButton"}, FilterCodes::GoodsKinds, 2, {"opticalFrameButton"}},
    };
    for (const auto& c : cases) {
        auto panel = openPanel();
        ASSERT_TRUE(panel);
        for (const char* tap : c.taps) panel->optionTapped(tap);
        EXPECT_EQ(panel->code(c.group), c.code) << c.taps.front();
        EXPECT_EQ(selected(panel), c.selected) << c.taps.front();
        // Takes the panel off again so that the next case starts from home and the stack does not
        // grow.
        app->navigation()->popViewController(false);
        driver.runUntilIdle();
    }

    auto panel = openPanel();
    ASSERT_TRUE(panel);
    // One option from each of the five groups, so the clear below has something to reset in every
    // group.
    for (const char* tap : {"maleButton", "glassButton", "halfFrameButton", "metalButton", "greenButton"}) {
        panel->optionTapped(tap);
    }
    // The half frame is the second of the three frame types.
    EXPECT_EQ(panel->code(FilterCodes::FrameType), 2u);
    // The same button object is read before and after the clear, which shows that it is recoloured
    // in place. Border and title share the red when selected but have different greys when not.
    auto chosen = button(panel, "greenButton");
    ASSERT_TRUE(chosen);
    EXPECT_EQ(chosen->borderColor(), UIColorHelp::colorFromHexString("#dd2727"));
    EXPECT_EQ(chosen->currentTitleColor(), UIColorHelp::colorFromHexString("#dd2727"));
    panel->clearButton();
    EXPECT_TRUE(selected(panel).empty());
    EXPECT_EQ(chosen->borderColor(), UIColorHelp::colorFromHexString("#d2d2d2"));
    EXPECT_EQ(chosen->currentTitleColor(), UIColorHelp::colorFromHexString("#868686"));
    for (int group = 0; group < FilterCodes::GroupCount; ++group) {
        EXPECT_EQ(panel->code(static_cast<FilterCodes::Group>(group)), 0u);
    }
    // An unknown outlet is reported by the return value and is not an error.
    EXPECT_FALSE(panel->optionTapped("noSuchButton"));

    // Back pops the panel at once and opens nothing.
    panel->backButtonClicked();
    // Leaves a full second for a delayed request to show up before the absence of one is checked.
    driver.advance(1.0);
    driver.runUntilIdle();
    EXPECT_EQ(app->navigation()->topViewController(), home);
    EXPECT_TRUE(server().requestsTo("filter/product_list").empty());
}

} // namespace
