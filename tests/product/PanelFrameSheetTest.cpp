/*
 * Exercises the colour-choosing sheet on a 320 × 568 screen. The fixture gives the sheet three
 * colours and a default colour and size, shows it, and keeps whatever it reports through its
 * delegate. The tests tap tiles and then one of the closing controls, and compare two results:
 * which tiles are drawn as marked, and which pairs reached the recorder. Tapping a tile moves only
 * the mark; the choice is reported when done is tapped, and the other two ways of closing drop it.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "app/product/KVRMerchandizeSelectFrameView.h"
#include "app/product/MerchandizeSelectFrameColorCell.h"
#include "app/product/MerchandizeSelectFrameHeadView.h"
#include "app/kit/KVRCustomBtn.h"
#include "platform/ui/CollectionViewFlowLayout.h"
#include "tests/kit/KitTestApp.h"

namespace {

class FrameChoiceRecorder : public KVRdetailSelectFrameDelegate {
public:
    void detailSelectFrameViewWithSize(const std::optional<std::string>& size,
                                       const std::optional<std::string>& colorId) override {
        reports.emplace_back(size.value_or("<none>"), colorId.value_or("<none>"));
    }
    std::vector<std::pair<std::string, std::string>> reports;
};

class PanelFrameSheetTest : public ::testing::Test {
protected:
    void SetUp() override {
        KitTestApp::launch(driver, screen);
        sheet = KVRMerchandizeSelectFrameView::create();
        sheet->setSelectFrameDelegate(page);
        driver.keyWindow()->addSubview(sheet);
        // Colour ids arrive as texts and as numbers; both compare as text.
        sheet->setColorArr(base::Json::parse(R"([
            {"color_id": "11", "color_name": "黑色", "thumbnail": ""},
            {"color_id": 12, "color_name": "玳瑁", "thumbnail": ""},
            {"color_id": "13", "color_name": null}])"));
        sheet->setDefaultColorId(std::string("11"));
        sheet->setDefaultSizeId(std::string("52"));
        sheet->shown();
        driver.runUntilIdle();
    }
    std::shared_ptr<MerchandizeSelectFrameColorCell> tile(int item) {
        return std::dynamic_pointer_cast<MerchandizeSelectFrameColorCell>(
            sheet->mainCollectionView()->cellForItem(ui::IndexPath::forItem(item, 0)));
    }
    std::vector<bool> marks() {
        std::vector<bool> marked;
        for (int i = 0; i < 3; ++i) {
            auto cell = tile(i);
            // A tile counts as marked only with both signs, the border of 1 and the red name. A
            // tile whose cell is not there counts as unmarked, so an empty grid gives three times
            // false.
            marked.push_back(cell && cell->imageView()->borderWidth() == 1 &&
                             cell->tittleLable()->textColor() == ui::Color::fromRGB255(221, 39, 39));
        }
        return marked;
    }

    testing::UiDriver driver{[] {
        testing::UiDriver::Options options;
        options.screenSize = {320, 568};
        return options;
    }()};
    std::shared_ptr<ui::ViewController> screen = std::make_shared<ui::ViewController>();
    std::shared_ptr<FrameChoiceRecorder> page = std::make_shared<FrameChoiceRecorder>();
    std::shared_ptr<KVRMerchandizeSelectFrameView> sheet;
};

TEST_F(PanelFrameSheetTest, GridShowsTwoTilesALineUnderTheFrameHeader) {
    EXPECT_DOUBLE_EQ(KVRMerchandizeSelectFrameView::tileSide(), (320 - 45 - 30) / 2.0);
    auto first = tile(0);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->tittleLable()->text(), "黑色");
    EXPECT_EQ(tile(2)->tittleLable()->text(), "") << "a missing name shows empty";
    EXPECT_DOUBLE_EQ(tile(1)->frame().y(), first->frame().y());
    EXPECT_GT(tile(2)->frame().y(), first->frame().maxY());
    // The width is the tile side, (320 − 45 − 30) / 2 = 122.5; the height is 35 more, 157.5.
    EXPECT_EQ(first->frame().size, (ui::Size{122.5, 157.5}));
    EXPECT_EQ(sheet->mainCollectionView()->frame(), (ui::Rect{10, 64, 255, 568 - 64 - 49}));
    EXPECT_TRUE(driver.find("镜框"));
    EXPECT_TRUE(driver.find("镜框颜色"));
    EXPECT_EQ(marks(), (std::vector<bool>{true, false, false}));
}

TEST_F(PanelFrameSheetTest, DoneReportsTheMarkedColourWithAnEmptySize) {
    ASSERT_TRUE(driver.tap(sheet->doneBtn()));
    // No tile was tapped, so the colour is the default "11". The default size "52" from SetUp does
    // not appear in the report.
    EXPECT_EQ(page->reports, (std::vector<std::pair<std::string, std::string>>{{"", "11"}}));
    EXPECT_TRUE(sheet->isHidden());

    // Done has hidden the sheet, so it must be shown again before a tile can be tapped.
    sheet->shown();
    EXPECT_TRUE(driver.tapItem(sheet->mainCollectionView(), ui::IndexPath::forItem(1, 0)));
    EXPECT_EQ(marks(), (std::vector<bool>{false, true, false})) << "a numeric id matches as text";
    EXPECT_EQ(page->reports.size(), 1u) << "marking reports nothing";
    ASSERT_TRUE(driver.tap(sheet->doneBtn()));
    EXPECT_EQ(page->reports.back(), (std::pair<std::string, std::string>{"", "12"}));
}

TEST_F(PanelFrameSheetTest, ClosingWithoutDoneDropsTheMarkMadeSinceTheLastDone) {
    // Both ways of closing run on the same sheet, so the second pass also checks that the first
    // left no report and no changed default behind.
    for (const char* way : {"cancel", "strip"}) {
        SCOPED_TRACE(way);
        sheet->shown();
        EXPECT_TRUE(driver.tapItem(sheet->mainCollectionView(), ui::IndexPath::forItem(2, 0)));
        if (std::string(way) == "cancel") {
            ASSERT_TRUE(driver.tap(sheet->cancelBtn()));
        } else {
            ASSERT_TRUE(driver.tap(sheet->leftStrip()));
        }
        EXPECT_TRUE(sheet->isHidden());
        EXPECT_TRUE(page->reports.empty());
        EXPECT_EQ(sheet->defaultColorId(), "11");
    }
    sheet->shown();
    EXPECT_EQ(marks(), (std::vector<bool>{true, false, false}));
    ASSERT_TRUE(driver.tap(sheet->doneBtn()));
    EXPECT_EQ(page->reports, (std::vector<std::pair<std::string, std::string>>{{"", "11"}}))
        << "a later done never reports the cancelled colour";
}

TEST_F(PanelFrameSheetTest, UnknownDefaultAndEmptyOrMalformedListsShowNoMark) {
    sheet->setDefaultColorId(std::string("99"));
    // The tiles are drawn again so that the marks are read against the new default id.
    sheet->mainCollectionView()->reloadData();
    EXPECT_EQ(marks(), (std::vector<bool>{false, false, false}));

    for (const char* json : {"[]", "{\"color_id\":\"11\"}", "null"}) {
        SCOPED_TRACE(json);
        sheet->setColorArr(base::Json::parse(json));
        EXPECT_EQ(sheet->mainCollectionView()->numberOfItems(0), 0);
        EXPECT_TRUE(driver.find("镜框")) << "the header stays";
    }
    ASSERT_TRUE(driver.tap(sheet->doneBtn()));
    // The list is empty by now, and "99" never matched a tile, yet done still reports it: the
    // report comes from the stored id, not from a tile on show.
    EXPECT_EQ(page->reports, (std::vector<std::pair<std::string, std::string>>{{"", "99"}}));
}

} // namespace
