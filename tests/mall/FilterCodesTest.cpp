/*
 * Checks the table of filter options and the value object that holds one code per group, without
 * opening a screen. Outlet names are turned into table indexes by indexOfOutlet, the indexes go
 * into toggle, and the resulting codes are compared directly, as a result dictionary and as server
 * parameters. Reading a dictionary is tried both as a round trip and with values of the wrong
 * kind. The last test leaves the codes and looks at the layer attributes and the border button
 * that make a choice visible.
 */
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/kit/UIViewLayer.h"
#include "app/mall/FilterBorderButton.h"
#include "app/mall/FilterCodes.h"

namespace {

// The table index is also the button's place on the screen, so moving a row changes both the order
// and the code that is expected for it. The list here is the reference that the table is held
// against.
TEST(FilterCodesTest, TableHoldsTheTwentyTwoOptionsInButtonOrderWithTheirCodes) {
    const std::vector<std::string> order = {
        "maleButton",     "femaleButton",  "glassButton",   "opticalFrameButton", "fullFrameButton",
        "halfFrameButton", "rimlessButton", "titaniumSteelButton", "sheetButton", "metalButton",
        "plasitcButton",  "titaniumButton", "otherMaterialButton", "redButton",   "blueButton",
        "greenButton",    "blownButton",   "blackButton",   "gunColorButton",     "goldenButton",
        "silverButton",   "otherColorButton"};
    const auto& options = FilterCodes::options();
    ASSERT_EQ(options.size(), order.size());
    // The last code seen in each group. A group met for the first time starts at 0 through
    // operator[], so its first option must have code 1. After the loop the same map holds the
    // number of options per group.
    std::map<int, unsigned> lastCode;
    for (std::size_t i = 0; i < options.size(); ++i) {
        EXPECT_EQ(options[i].outlet, order[i]);
        EXPECT_EQ(FilterCodes::indexOfOutlet(order[i]), i);
        // Codes count up from 1 within each group, in button order.
        EXPECT_EQ(options[i].code, ++lastCode[options[i].group]) << order[i];
        EXPECT_FALSE(std::string(options[i].title).empty());
    }
    // The group sizes add up to the table: 2 + 2 + 3 + 6 + 9 = 22.
    EXPECT_EQ(lastCode, (std::map<int, unsigned>{{FilterCodes::Gender, 2}, {FilterCodes::GoodsKinds, 2},
                                                  {FilterCodes::FrameType, 3}, {FilterCodes::FrameMaterial, 6},
                                                  {FilterCodes::Color, 9}}));
    // Two outlets are spelt differently from their actions.
    EXPECT_STREQ(options[FilterCodes::indexOfOutlet("plasitcButton")].action, "plasticButton:");
    EXPECT_STREQ(options[FilterCodes::indexOfOutlet("blownButton")].action, "brownButton:");
    EXPECT_STREQ(options[FilterCodes::indexOfOutlet("gunColorButton")].action, "gunColorButton:");
    // The usual spelling is not an outlet. A failed lookup gives kOptionCount, one past the last
    // valid index, which toggle ignores.
    EXPECT_EQ(FilterCodes::indexOfOutlet("plasticButton"), FilterCodes::kOptionCount);

    // Indexed by the numeric value of the group, so the pairs must stay in enum order. The first
    // text is the key in the result dictionary, the second the name sent to the server; they
    // differ for goodsKinds, frameType and frameMaterial.
    const std::vector<std::pair<std::string, std::string>> keys = {
        {"gender", "gender"}, {"goodsKinds", "goods_type"}, {"frameType", "frame_type"},
        {"frameMaterial", "frame_material"}, {"color", "color"}};
    for (int group = 0; group < FilterCodes::GroupCount; ++group) {
        EXPECT_EQ(FilterCodes::resultKey(static_cast<FilterCodes::Group>(group)), keys[group].first);
        EXPECT_EQ(FilterCodes::serverParameter(static_cast<FilterCodes::Group>(group)), keys[group].second);
    }
}

// A tap on another option of the group replaces its code, a tap on the chosen option sets it back
// to 0, and the other groups keep theirs. Red, golden, golden takes the colour code through 1, 7
// and 0.
TEST(FilterCodesTest, ToggleKeepsAtMostOneOptionPerGroup) {
    struct Case {
        std::vector<const char*> taps;
        // One code per group in enum order: gender, goods kind, frame type, frame material,
        // colour.
        std::array<unsigned, FilterCodes::GroupCount> codes;
    };
    const std::vector<Case> cases = {
        {{"maleButton", "femaleButton"}, {2, 0, 0, 0, 0}},
        {{"femaleButton", "femaleButton"}, {0, 0, 0, 0, 0}},
        {{"redButton", "goldenButton", "goldenButton"}, {0, 0, 0, 0, 0}},
        {{"titaniumButton", "rimlessButton"}, {0, 0, 3, 5, 0}},
        {{"plasitcButton", "blownButton", "opticalFrameButton"}, {0, 2, 0, 4, 4}},
        {{"femaleButton", "blackButton"}, {2, 0, 0, 0, 5}},
        {{"otherColorButton", "otherMaterialButton", "glassButton", "fullFrameButton"}, {0, 1, 1, 6, 9}},
    };
    for (const auto& c : cases) {
        FilterCodes codes;
        for (const char* tap : c.taps) codes.toggle(FilterCodes::indexOfOutlet(tap));
        EXPECT_EQ(codes.codes, c.codes) << c.taps.front();
        std::size_t chosen = 0;
        // Counts the options that report themselves chosen. The count must equal the number of
        // non-zero codes, which catches an isChosen that compares codes without looking at the
        // group: code 2 alone occurs in all five groups.
        for (std::size_t i = 0; i < FilterCodes::kOptionCount; ++i) chosen += codes.isChosen(i) ? 1 : 0;
        std::size_t nonZero = 0;
        for (unsigned code : c.codes) nonZero += code ? 1 : 0;
        EXPECT_EQ(chosen, nonZero) << c.taps.front();
    }
    FilterCodes codes;
    codes.toggle(FilterCodes::indexOfOutlet("silverButton"));
    codes.toggle(FilterCodes::kOptionCount);   // out of range does nothing
    // The cast gives the largest std::size_t, so the range check has to hold far beyond the end
    // and not just at kOptionCount.
    codes.toggle(static_cast<std::size_t>(-1));
    // Silver is the eighth colour, and the two ignored calls must not have disturbed it.
    EXPECT_EQ(codes.code(FilterCodes::Color), 8u);
    codes.clear();
    EXPECT_EQ(codes, FilterCodes{});
}

TEST(FilterCodesTest, ResultDictionaryAndServerParametersCarryAllFiveCodesAsNumbers) {
    FilterCodes codes;
    EXPECT_EQ(codes.resultDict(), (base::Json{{"gender", 0}, {"goodsKinds", 0}, {"frameType", 0},
                                              {"frameMaterial", 0}, {"color", 0}}));
    codes.toggle(FilterCodes::indexOfOutlet("titaniumButton"));
    codes.toggle(FilterCodes::indexOfOutlet("rimlessButton"));
    const base::Json dict = codes.resultDict();
    EXPECT_EQ(dict, (base::Json{{"gender", 0}, {"goodsKinds", 0}, {"frameType", 3}, {"frameMaterial", 5},
                                {"color", 0}}));
    // The JSON library treats a signed 3, an unsigned 3 and 3.0 as equal, so the comparison above
    // does not prove the stored kind. It is checked separately here.
    for (const auto& [key, value] : dict.items()) EXPECT_TRUE(value.is_number_unsigned()) << key;
    EXPECT_EQ(FilterCodes::fromResultDict(dict), codes);

    // An entry that is already there must survive: the codes are added to the caller's object,
    // under the server's names and not the dictionary keys.
    base::Json parameters = {{"sort_type", 4}};
    codes.addServerParameters(parameters);
    EXPECT_EQ(parameters, (base::Json{{"sort_type", 4}, {"gender", 0}, {"goods_type", 0}, {"frame_type", 3},
                                      {"frame_material", 5}, {"color", 0}}));
}

// Reading does not throw on these inputs; a value that cannot be used counts as 0, which means
// nothing chosen in that group.
TEST(FilterCodesTest, ReadingAResultDictionaryToleratesWrongKinds) {
    struct Case {
        base::Json dict;
        std::array<unsigned, FilterCodes::GroupCount> codes;
    };
    // Text is read up to the first character that is not a digit, so "2x" gives 2. A fraction is
    // cut, so 4.9 gives 4, and true counts as 1. 1e30 does not fit an unsigned, and converting it
    // unchecked would be undefined behaviour in C++. A value that is not an object gives five
    // zeros.
    const std::vector<Case> cases = {
        {base::Json{{"gender", 2}, {"color", 5}}, {2, 0, 0, 0, 5}},                 // missing keys give 0
        {base::Json{{"gender", "1"}, {"goodsKinds", "2x"}}, {1, 2, 0, 0, 0}},       // texts by their number
        {base::Json{{"gender", nullptr}, {"color", base::Json::array()}}, {0, 0, 0, 0, 0}},
        {base::Json{{"frameType", -3}, {"color", 1e30}}, {0, 0, 0, 0, 0}},          // negative or huge
        {base::Json{{"frameMaterial", 4.9}, {"color", true}}, {0, 0, 0, 4, 1}},
        {base::Json::array({1, 2}), {0, 0, 0, 0, 0}},
        {base::Json(nullptr), {0, 0, 0, 0, 0}},
        {base::Json("gender"), {0, 0, 0, 0, 0}},
    };
    for (const auto& c : cases) EXPECT_EQ(FilterCodes::fromResultDict(c.dict).codes, c.codes) << c.dict.dump();
}

} // namespace

namespace {

// The layer attributes the filter buttons are styled with.
TEST(FilterCodesTest, LayerAttributesClipOnlyWithARadiusAndButtonsFollowTheirSelection) {
    // Clipping follows the radius in both directions: a radius of 4 turns it on, and going back to
    // 0 turns it off again.
    auto view = ui::View::create({0, 0, 40, 20});
    UIViewLayer::setCornerRadius(*view, 4);
    EXPECT_TRUE(view->clipsToBounds());
    EXPECT_DOUBLE_EQ(view->cornerRadius(), 4);
    UIViewLayer::setCornerRadius(*view, 0);
    EXPECT_FALSE(view->clipsToBounds());
    UIViewLayer::setBorderWidth(*view, 3);
    EXPECT_DOUBLE_EQ(view->borderWidth(), 3);

    // The button gets its radius and border on creation. Selecting it afterwards changes the
    // border colour, red when chosen and grey when not.
    auto button = FilterBorderButton::create("女款", "femaleButton");
    EXPECT_TRUE(button->clipsToBounds());
    EXPECT_DOUBLE_EQ(button->cornerRadius(), 2);
    EXPECT_DOUBLE_EQ(button->borderWidth(), 1);
    button->p_setSelected(true);
    EXPECT_TRUE(button->isSelected());
    EXPECT_EQ(button->borderColor(), ui::Color::fromRGB255(0xdd, 0x27, 0x27));
    button->p_setSelected(false);
    EXPECT_EQ(button->borderColor(), ui::Color::fromRGB255(0xd2, 0xd2, 0xd2));
}

} // namespace
