/*
 * Pins down how prescription numbers become texts and list rows, and how three small views show
 * them, without starting an app or a server. Rows are addressed by a tag and an index: tags 1 and
 * 2 are the left and right sphere, 3 and 4 the cylinders, 5 and 6 the axes, and 7 the pupil
 * distance. The view tests build a cell or button by itself, fill it and switch its selection.
 */
#include <gtest/gtest.h>

#include <string>

#include <nlohmann/json.hpp>

#include "app/api/records/KVRGlassSelectedInfo.h"
#include "app/api/records/KVROptometry.h"
#include "app/kit/UIColorHelp.h"
#include "app/product/CheckButton.h"
#include "app/product/OptometryEditorWheel.h"
#include "app/product/OptometryTextCell.h"
#include "app/product/OptometryValueList.h"
#include "app/product/OptometryValueTexts.h"
#include "app/product/SelectedGlassCell.h"

namespace {

// A value above zero gets a plus sign and the far-sight word, one below zero a minus and the
// near-sight word; zero has no sign, and its word stands without brackets. The degrees are the
// value times 100 without its sign: 3.5 gives 350 and −2.25 gives 225, and the word tells the
// direction.
TEST(PrescriptionValueTextTest, SignedValuesAndDegreeWords) {
    struct Case {
        double value;
        const char* sign;
        const char* sphere;
        const char* cylinder;
    };
    const Case cases[] = {
        {0, "0.00", "平光", "无散光"},
        {3.5, "+3.50", "(远视350度)", "(远视散光350度)"},
        {-0.25, "-0.25", "(近视25度)", "(近视散光25度)"},
        {0.5, "+0.50", "(远视50度)", "(远视散光50度)"},
        {-2.25, "-2.25", "(近视225度)", "(近视散光225度)"},
        // Rounded, not cut: −0.29 × 100 is 28.999… in binary.
        {-0.29, "-0.29", "(近视29度)", "(近视散光29度)"},
        {1.13, "+1.13", "(远视113度)", "(远视散光113度)"},
        {-10, "-10.00", "(近视1000度)", "(近视散光1000度)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(OptometryValueTexts::symbolsDouble(c.value), c.sign);
        EXPECT_EQ(OptometryValueTexts::formatTheDegree(c.value), c.sphere);
        EXPECT_EQ(OptometryValueTexts::formatTheAstigmatism(c.value), c.cylinder);
    }
    EXPECT_EQ(OptometryValueTexts::axisText(180), "180");
    EXPECT_EQ(OptometryValueTexts::pdText(62), "62MM");
}

// Sphere and cylinder rows hold −0.25 × row, so row 5 is −1.25 and row 40, the last, −10.00. Axis
// rows are the degree itself, and pupil distance is 50 + row. Past the last value, for a negative
// row and for an unknown tag the text is empty and there is no value.
TEST(PrescriptionValueTextTest, EditorWheelRows) {
    struct Case {
        int tag;
        int row;
        const char* text;
        std::optional<double> value;
    };
    const Case cases[] = {
        {1, 0, "0.00  平光", 0.0},
        {2, 1, "近视25度  -0.25", -0.25},
        {1, 40, "近视1000度  -10.00", -10.0},
        {1, 41, "", std::nullopt},
        {1, 42, "", std::nullopt},
        {3, 0, "0.00  无散光", 0.0},
        {4, 5, "近视散光125度  -1.25", -1.25},
        {5, 0, "0", 0.0},
        {6, 180, "180", 180.0},
        {5, 181, "", std::nullopt},
        {7, 0, "50MM", 50.0},
        {7, 25, "75MM", 75.0},
        {7, 26, "", std::nullopt},
        {7, -1, "", std::nullopt},
        {8, 0, "", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.tag) + "/" + std::to_string(c.row));
        EXPECT_EQ(OptometryEditorWheel::rowText(c.tag, c.row), c.text);
        // Multiples of 0.25 are exact in binary, so comparing the doubles with == holds.
        EXPECT_EQ(OptometryEditorWheel::rowValue(c.tag, c.row), c.value);
    }
    // Two more rows than there are values: 41 + 2, 181 + 2 and 26 + 2, the extra ones being blank.
    // Code that turns a row into a value must be ready for them.
    EXPECT_EQ(OptometryEditorWheel::rowCount(1), 43);
    EXPECT_EQ(OptometryEditorWheel::rowCount(5), 183);
    EXPECT_EQ(OptometryEditorWheel::rowCount(7), 28);
    EXPECT_EQ(OptometryEditorWheel::rowCount(0), 0);
    // The label after a tap has one blank between word and number; the row itself has two.
    EXPECT_EQ(OptometryEditorWheel::tappedRowLabel(1, 1), "近视25度 -0.25");
    EXPECT_EQ(OptometryEditorWheel::tappedRowLabel(3, 0), "0.00 无散光");
}

TEST(PrescriptionValueTextTest, EditorWheelOpensAtAnEditedRecordsValueAndANewRecordsFirstRow) {
    KVROptometry record;
    record.leftDegree = -1.25;
    record.rightDegree = 1.5; // positive: not on the wheel
    record.leftAstigmatism = -12.0; // beyond the last row
    record.rightAstigmatism = -0.3; // between steps: its 30 degrees reach one whole step
    record.leftAxial = 200;
    record.rightAxial = 90;
    record.pd = 40;
    // Indexed by tag, so the first entry is not used. −1.25 is row 1.25 / 0.25 = 5; −12 would be
    // row 48 and is held at 40, axis 200 is held at 180, and a distance of 40 is held at row 0.
    const int edited[] = {0, 5, 0, 40, 1, 180, 90, 0};
    for (int tag = 1; tag <= 7; ++tag) {
        SCOPED_TRACE(tag);
        EXPECT_EQ(OptometryEditorWheel::openingRow(tag, record, true), edited[tag]);
        // For a new record the values are ignored, even those that are on the wheel.
        EXPECT_EQ(OptometryEditorWheel::openingRow(tag, record, false), 0);
    }
    record.pd = 90;
    // 90 − 50 would be row 40 and is held at 25, while 62 − 50 = 12 is on the wheel.
    EXPECT_EQ(OptometryEditorWheel::openingRow(7, record, true), 25);
    record.pd = 62;
    EXPECT_EQ(OptometryEditorWheel::openingRow(7, record, true), 12);
    EXPECT_EQ(OptometryEditorWheel::openingRow(8, record, true), 0);

    // The label of the row it opens at: the zero row with one blank, the others as the wheel shows them.
    EXPECT_EQ(OptometryEditorWheel::openingLabel(1, 0), "0.00 平光");
    EXPECT_EQ(OptometryEditorWheel::openingLabel(4, 0), "0.00 无散光");
    EXPECT_EQ(OptometryEditorWheel::openingLabel(1, 5), "近视125度  -1.25");
    EXPECT_EQ(OptometryEditorWheel::openingLabel(6, 90), "90");
    EXPECT_EQ(OptometryEditorWheel::openingLabel(7, 12), "62MM");
}

TEST(PrescriptionValueTextTest, FormValueListRows) {
    // Here the rows run from plus to minus, value = 10 − 0.25 × row: row 34 gives 10 − 8.5 = 1.5,
    // row 40 zero and row 80 −10.00. No blank rows follow the values, so an axis has 181 rows
    // against the wheel's 183, and row 81 of a sphere has no value.
    EXPECT_EQ(OptometryValueList::rowText(1, 0), "+10.00(远视1000度)");
    EXPECT_EQ(OptometryValueList::rowText(2, 34), "+1.50(远视150度)");
    EXPECT_EQ(OptometryValueList::rowValue(2, 34), 1.5);
    EXPECT_EQ(OptometryValueList::rowText(1, 40), "0.00 平光");
    EXPECT_EQ(OptometryValueList::rowText(3, 40), "0.00 无散光");
    EXPECT_EQ(OptometryValueList::rowText(1, 41), "-0.25(近视25度)");
    EXPECT_EQ(OptometryValueList::rowValue(1, 41), -0.25);
    EXPECT_EQ(OptometryValueList::rowText(4, 80), "-10.00(近视散光1000度)");
    EXPECT_EQ(OptometryValueList::rowText(7, 25), "75MM");
    EXPECT_EQ(OptometryValueList::rowValue(7, 25), 75);
    EXPECT_EQ(OptometryValueList::rowCount(5), 181);
    EXPECT_EQ(OptometryValueList::rowCount(9), 0);
    EXPECT_FALSE(OptometryValueList::rowValue(1, 81));
}

TEST(PrescriptionCardTest, TextCardShowsBothSpheresAndItsChoice) {
    KVROptometry record;
    record.name = "验光单1";
    record.leftDegree = -0.29;
    record.rightDegree = 0;
    auto cell = OptometryTextCell::create({0, 0, 375, 85});
    cell->setCellWithInfo(record);
    EXPECT_EQ(cell->nameLabel()->text(), "验光单1");
    EXPECT_EQ(cell->leftLabel()->text(), "-0.29");
    EXPECT_EQ(cell->leftDetailLabel()->text(), "(近视29度)");
    EXPECT_EQ(cell->rightLabel()->text(), "0.00");
    EXPECT_EQ(cell->rightDetailLabel()->text(), "平光");
    EXPECT_TRUE(cell->checkImageView()->isHidden());
    cell->p_setSelected(true);
    EXPECT_FALSE(cell->checkImageView()->isHidden());
    EXPECT_EQ(cell->nameLabel()->textColor(), UIColorHelp::colorFromHexString("#fc6262"));
    EXPECT_EQ(cell->leftLabel()->textColor(), UIColorHelp::colorFromHexString("#fc6262"));
    // Deselecting has to bring back two different colours, the title's and the paler one of the
    // words in brackets.
    cell->p_setSelected(false);
    EXPECT_EQ(cell->leftTitleLabel()->textColor(), UIColorHelp::colorFromHexString("#383831"));
    EXPECT_EQ(cell->rightDetailLabel()->textColor(), UIColorHelp::colorFromHexString("#868686"));
}

TEST(PrescriptionCardTest, LensCardTextsAndLooks) {
    // The dictionary's numbers are texts and go into the card unchanged: 加￥99 and 适合近视0~600度
    // 散光0~200度.
    auto info = KVRGlassSelectedInfo::glassSelectedInfoWithDictionary(base::Json
        {{"name", "1.56 非球面"}, {"degree_min", "0"}, {"degree_max", "600"}, {"cylinder_min", "0"},
         {"cylinder_max", "200"}, {"price", "99"}});
    auto cell = SelectedGlassCell::create({0, 0, 375, 65});
    cell->setCellWithInfo(*info);
    EXPECT_EQ(cell->nameLabel()->text(), info->name.value_or(""));
    EXPECT_EQ(cell->priceLabel()->text(), "加￥" + info->price.value_or(""));
    EXPECT_EQ(cell->detailLabel()->text(), "适合近视" + info->degreeMin.value_or("") + "~" +
                                               info->degreeMax.value_or("") + "度 散光" +
                                               info->cylinderMin.value_or("") + "~" + info->cylinderMax.value_or("") +
                                               "度");
    EXPECT_TRUE(cell->checkImageView()->isHidden());
    EXPECT_EQ(cell->frameView()->borderWidth(), 1);
    EXPECT_EQ(cell->frameView()->cornerRadius(), 5);
    cell->p_setSelected(true);
    EXPECT_FALSE(cell->checkImageView()->isHidden());
    EXPECT_EQ(cell->frameView()->borderColor(), UIColorHelp::colorFromHexString("#fc6262"));
    // Deselecting turns the border grey again, while the price stays #fc6262.
    cell->p_setSelected(false);
    EXPECT_EQ(cell->frameView()->borderColor(), UIColorHelp::colorFromHexString("#e9e9e9"));
    EXPECT_EQ(cell->nameLabel()->textColor(), UIColorHelp::colorFromHexString("#383131"));
    EXPECT_EQ(cell->priceLabel()->textColor(), UIColorHelp::colorFromHexString("#fc6262"));
}

TEST(PrescriptionCardTest, CheckButtonTapRunsTheBlockOnlyAndTheOwnerSelects) {
    auto check = CheckButton::create();
    int taps = 0;
    check->p_initWithFrame({10, 10, 60, 30}, "近视", [&](ui::Button&) { ++taps; });
    // The button is 5 points narrower than the view and the mark ends at the view's right edge, so
    // the two overlap from 50 to 55. Both frames are relative to the view, whose own origin of 10,
    // 10 does not enter.
    EXPECT_EQ(check->button()->frame(), (ui::Rect{0, 0, 55, 30}));
    EXPECT_EQ(check->imageView()->frame(), (ui::Rect{50, 10, 10, 10}));
    EXPECT_EQ(check->button()->title(), "近视");
    check->button()->sendActionsForControlEvents(ui::ControlEvent::TouchUpInside);
    EXPECT_EQ(taps, 1);
    EXPECT_FALSE(check->p_isSelected()) << "a tap does not select by itself";
    check->p_setSelected(true);
    EXPECT_TRUE(check->p_isSelected());
    EXPECT_FALSE(check->imageView()->isHidden());
    EXPECT_EQ(check->button()->borderColor(), UIColorHelp::colorFromHexString("#fc6262"));

    auto bare = CheckButton::create();
    bare->p_initWithFrame({0, 0, 60, 30});
    bare->button()->sendActionsForControlEvents(ui::ControlEvent::TouchUpInside); // no block: nothing happens
    EXPECT_FALSE(bare->p_isSelected());
}

} // namespace
