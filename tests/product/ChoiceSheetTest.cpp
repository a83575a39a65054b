/*
 * Exercises the two sheets of the product page, one for colour and size, one for the lens, with
 * fixed data and recorders in place of the page. In both, a choice made while the sheet is open is
 * provisional: OK reports it to the delegate, and closing without OK brings back what was set at
 * opening. Tests feed a sheet through its setters, open it with shown(), tap tiles or rows, then
 * close it and compare the sheet's ids with the recorded reports. Choosing a colour can also
 * change the size, which makes the order of the setters matter.
 */
#include <nlohmann/json.hpp>

#include "app/product/KVRdetailSelectFrameView.h"
#include "app/product/KVRdetailSelectGlassView.h"
#include "app/product/detailSelectFrameColorCell.h"
#include "app/product/detailSelectFrameSizeCell.h"
#include "app/product/glassLensCell.h"
#include "app/kit/KVRCustomBtn.h"
#include "platform/ui/SwipeGestureRecognizer.h"
#include "platform/ui/TapGestureRecognizer.h"
#include "tests/product/PageViewTestApp.h"

namespace {

using Json = base::Json;

// Stock defaults to 5, so a size is sold out only where a 0 is passed, as for D.
Json size(const std::string& name, int width = 138, int stock = 5) {
    return Json{{"size", name}, {"frame_width", width}, {"stock", stock}};
}

Json colour(const std::string& id, const std::string& name, Json sizes) {
    return Json{{"color_id", id}, {"color_name", name}, {"thumbnail", "http://127.0.0.1:1/" + id + ".png"},
                {"sizeVos", std::move(sizes)}};
}

// Colour 1 has sizes A, B, C; colour 2 has B and D (D out of stock); colour 3 has none.
Json inventory() {
    return Json::array({colour("1", "黑色", Json::array({size("A", 136), size("B", 138), size("C", 140)})),
                        colour("2", "红色", Json::array({size("B", 138), size("D", 142, 0)})),
                        colour("3", "蓝色", Json::array())});
}

class FrameRecorder : public KVRdetailSelectFrameDelegate {
public:
    void detailSelectFrameViewWithSize(const std::optional<std::string>& size,
                                       const std::optional<std::string>& colorId) override {
        // Size comes first and colour second, so D in colour 2 is recorded as {"D", "2"}.
        reports.emplace_back(size, colorId);
    }
    std::vector<std::pair<std::optional<std::string>, std::optional<std::string>>> reports;
};

class LensRecorder : public KVRdetailSelectGlassDelegate {
public:
    void detailSelectGlassWithLensDict(const Json& lens) override { reports.push_back(lens); }
    std::vector<Json> reports;
};

using Report = std::pair<std::optional<std::string>, std::optional<std::string>>;

class ChoiceSheetTest : public PageViewTest {
protected:
    void SetUp() override {
        PageViewTest::SetUp();
        frameSheet = KVRdetailSelectFrameView::create();
        // The recorders are fixture members created before SetUp runs, and the fixture's shared
        // pointers keep them alive for the whole test.
        frameSheet->setSelectFrameDelegate(frames);
        show(frameSheet);
        lensSheet = KVRdetailSelectGlassView::create();
        lensSheet->setSelectGlassDelegate(lenses);
        show(lensSheet);
    }
    // As the page sets a product up.
    void giveProduct(const std::string& colorId, const std::optional<std::string>& sizeId) {
        // The size goes in last because setting a colour may replace it: with "D" set first,
        // changing to colour 1 would turn it into C, that colour's last size.
        frameSheet->setColorArr(inventory());
        frameSheet->setDefaultColorId(colorId);
        frameSheet->setDefaultSizeId(sizeId);
    }
    std::shared_ptr<ui::CollectionViewCell> tile(int section, int item) {
        auto grid = frameSheet->mainCollectionView();
        // Asks the data source for the cell instead of looking it up on screen, so a tile that is
        // out of view can be checked too.
        return grid->dataSource()->cellForItem(*grid, ui::IndexPath::forItem(item, section));
    }

    std::shared_ptr<KVRdetailSelectFrameView> frameSheet;
    std::shared_ptr<KVRdetailSelectGlassView> lensSheet;
    std::shared_ptr<FrameRecorder> frames = std::make_shared<FrameRecorder>();
    std::shared_ptr<LensRecorder> lenses = std::make_shared<LensRecorder>();
};

TEST_F(ChoiceSheetTest, AColourChangeKeepsTheSizeWhenTheColourHasItElseTakesItsLastSize) {
    struct Case {
        const char* name;
        std::optional<std::string> sizeBefore;
        std::string newColour;
        std::optional<std::string> sizeAfter;
        std::size_t sizeCount;
    };
    // Each case starts in colour 1 with sizes A, B and C. Colour 2 offers B and D: B is kept,
    // while A or no size falls to D, although D is out of stock. Colour 3 empties the list without
    // touching the size, and the unknown 9 leaves the three sizes of colour 1 in place.
    const Case cases[] = {
        {"B exists in colour 2", "B", "2", "B", 2},
        {"A does not: the last size", "A", "2", "D", 2},
        {"no size never matches", std::nullopt, "2", "D", 2},
        {"empty size list keeps the size", "A", "3", "A", 0},
        {"unknown colour keeps list and size", "C", "9", "C", 3},
    };
    for (const auto& c : cases) {
        giveProduct("1", c.sizeBefore);
        frameSheet->setDefaultColorId(c.newColour);
        EXPECT_EQ(frameSheet->defaultColorId(), c.newColour) << c.name;
        EXPECT_EQ(frameSheet->defaultSizeId(), c.sizeAfter) << c.name;
        EXPECT_EQ(frameSheet->sizeArr().size(), c.sizeCount) << c.name;
    }

    // Two entries with the same id: the later one's sizes count.
    Json twice = inventory();
    // B is in the first entry for colour 2 but not in the second, which holds E alone, so ending
    // on E shows that the later entry was used.
    twice.push_back(colour("2", "红色", Json::array({size("E")})));
    frameSheet->setColorArr(twice);
    frameSheet->setDefaultSizeId("B");
    frameSheet->setDefaultColorId("2");
    EXPECT_EQ(frameSheet->defaultSizeId(), "E");
}

TEST_F(ChoiceSheetTest, TilesShowChoiceAndStockAndOutOfStockSizesCanStillBeReported) {
    giveProduct("2", "B");
    frameSheet->shown();
    auto grid = frameSheet->mainCollectionView();
    // Section 0 holds the colours and section 1 the chosen colour's sizes. Mind the order: tile()
    // takes the section first, IndexPath::forItem the item.
    EXPECT_EQ(grid->numberOfItems(0), 3);
    EXPECT_EQ(grid->numberOfItems(1), 2);

    auto chosenColour = std::dynamic_pointer_cast<detailSelectFrameColorCell>(tile(0, 1));
    EXPECT_EQ(chosenColour->tittleLable()->text(), "红色");
    EXPECT_EQ(chosenColour->tittleLable()->textColor(), ui::Color::fromRGB255(221, 39, 39));
    EXPECT_EQ(chosenColour->imageView()->borderWidth(), 1);
    auto otherColour = std::dynamic_pointer_cast<detailSelectFrameColorCell>(tile(0, 0));
    EXPECT_EQ(otherColour->imageView()->borderWidth(), 0);

    auto chosenSize = std::dynamic_pointer_cast<detailSelectFrameSizeCell>(tile(1, 0));
    EXPECT_EQ(chosenSize->sizeLable()->text(), "镜框总宽138mm");
    EXPECT_EQ(chosenSize->sizeLable()->backgroundColor(), ui::Color::fromRGB255(221, 39, 39));

    EXPECT_TRUE(driver.tapItem(grid, ui::IndexPath::forItem(1, 1))); // D, out of stock
    EXPECT_EQ(frameSheet->defaultSizeId(), "D");
    auto soldOut = std::dynamic_pointer_cast<detailSelectFrameSizeCell>(tile(1, 1));
    EXPECT_EQ(soldOut->sizeLable()->text(), "镜框总宽142mm");
    EXPECT_EQ(soldOut->sizeLable()->backgroundColor(), ui::Color::fromRGB255(209, 210, 211))
        << "the out-of-stock look wins over the chosen look";
    EXPECT_EQ(soldOut->sizeLable()->textColor(), ui::Color::fromRGB255(134, 135, 136));

    ASSERT_TRUE(driver.tap(frameSheet->doneBtn()));
    // Stock does not hold back the report: D with stock 0 comes through, and OK closes the sheet.
    EXPECT_EQ(frames->reports, (std::vector<Report>{{"D", "2"}}));
    EXPECT_TRUE(frameSheet->isHidden());
}

TEST_F(ChoiceSheetTest, EveryWayOfClosingTheFrameSheetWithoutOkDropsTheChoicesMadeInIt) {
    giveProduct("1", "A");
    // ASSERT_TRUE inside a lambda only leaves that lambda, so after a failed tap the loop goes on
    // to its own checks.
    const std::vector<std::pair<const char*, std::function<void()>>> closings = {
        {"cancel", [&] { ASSERT_TRUE(driver.tap(frameSheet->cancelBtn())); }},
        {"strip tap", [&] { ASSERT_TRUE(driver.tap(frameSheet->leftStrip())); }},
        {"strip swipe", [&] { ASSERT_TRUE(driver.swipe(frameSheet->leftStrip(), {80, 0})); }},
        {"page hides it", [&] { frameSheet->Hidden(); }},
    };
    for (const auto& [name, close] : closings) {
        // Each round opens on colour 1 and size A because the round before has to have put them
        // back; a close that kept its choice would also upset the next round.
        frameSheet->shown();
        EXPECT_TRUE(driver.tapItem(frameSheet->mainCollectionView(), ui::IndexPath::forItem(1, 0))); // colour 2: size D
        EXPECT_EQ(frameSheet->defaultSizeId(), "D") << name;
        close();
        EXPECT_TRUE(frameSheet->isHidden()) << name;
        EXPECT_TRUE(frames->reports.empty()) << name;
        EXPECT_EQ(frameSheet->defaultColorId(), "1") << name;
        EXPECT_EQ(frameSheet->defaultSizeId(), "A") << name;
        EXPECT_EQ(frameSheet->sizeArr().size(), 3u) << name;
    }
    frameSheet->shown();
    EXPECT_EQ(std::dynamic_pointer_cast<detailSelectFrameColorCell>(tile(0, 0))->imageView()->borderWidth(), 1)
        << "the opening choice is marked again";
    frameSheet->enSureBtnPress();
    EXPECT_EQ(frames->reports, (std::vector<Report>{{"A", "1"}}));

    // A confirmed choice is what the sheet returns to next time.
    frameSheet->shown();
    EXPECT_TRUE(driver.tapItem(frameSheet->mainCollectionView(), ui::IndexPath::forItem(1, 0)));
    frameSheet->enSureBtnPress();
    frameSheet->shown();
    // From colour 2 and size D, the tap on colour 1 moves the size to C; Hidden() must then undo
    // both, back to the pair confirmed last rather than the first one.
    EXPECT_TRUE(driver.tapItem(frameSheet->mainCollectionView(), ui::IndexPath::forItem(0, 0)));
    frameSheet->Hidden();
    EXPECT_EQ(frameSheet->defaultColorId(), "2");
    EXPECT_EQ(frameSheet->defaultSizeId(), "D");
}

Json lens(int id, const std::string& name, Json price) {
    return Json{{"glass_lens_id", id}, {"name", name}, {"glass_lens_image", "http://127.0.0.1:1/l.png"},
                {"price", std::move(price)}, {"degree_min", 0}, {"degree_max", 600}, {"cylinder_min", 0},
                {"cylinder_max", 200}};
}

Json lensList() { return Json::array({lens(11, "1.56 非球面", 99), lens(12, "1.60 超薄", 128.56), lens(13, "1.67", 0)}); }

TEST_F(ChoiceSheetTest, LensRowsShowPriceAndFitRange) {
    lensSheet->setGlassArr(lensList());
    auto table = lensSheet->mainTableView();
    EXPECT_EQ(table->separatorStyle(), ui::TableViewCellSeparatorStyle::None);
    auto row = [&](int index) {
        return std::dynamic_pointer_cast<glassLensCell>(table->dataSource()->cellForRow(*table, ui::IndexPath::forRow(index, 0)));
    };
    EXPECT_EQ(row(0)->nameLable()->text(), "1.56 非球面");
    EXPECT_EQ(row(0)->priceLable()->text(), "¥99.0");
    EXPECT_EQ(row(1)->priceLable()->text(), "¥128.56") << "single fen are shown, never rounded away";
    EXPECT_EQ(row(0)->decLable()->text(), "适合近视0～600度 散光0~200度");
    // Bounds may be text or numbers: "-100" is read as -100, 400.9 is cut to 400 rather than
    // rounded, and missing cylinder bounds count as 0.
    EXPECT_EQ(glassLensCell::fitRangeText(Json{{"degree_min", "-100"}, {"degree_max", 400.9}}),
              "适合近视-100～400度 散光0~0度");
    EXPECT_EQ(glassLensCell::fitRangeText(Json()), "适合近视0～0度 散光0~0度");

    lensSheet->setSortBtnStyle(true);
    EXPECT_EQ(lensSheet->sortBtn()->titleColor(), ui::Color::fromRGB255(221, 39, 39));
    lensSheet->setSortBtnStyle(false);
    EXPECT_EQ(lensSheet->sortBtn()->titleColor(), ui::Color::fromRGB255(56, 49, 49));
}

TEST_F(ChoiceSheetTest, OkReportsTheMarkedLensAndCancelReturnsToThePagesLens) {
    // The page's id is text while the list holds the number 11; the two must still match for OK to
    // find the lens.
    lensSheet->setDefaultLensId("11");
    lensSheet->setGlassArr(lensList());
    auto table = lensSheet->mainTableView();

    lensSheet->shown();
    lensSheet->enSureBtnPress();
    ASSERT_EQ(lenses->reports.size(), 1u) << "OK without a tap confirms the page's lens";
    EXPECT_EQ(lenses->reports[0]["name"], "1.56 非球面");

    lensSheet->shown();
    // The tap changes the sheet's id to 12 at once, before OK; cancel then has to restore the 11
    // held when the sheet was opened, without a report.
    EXPECT_TRUE(driver.tapRow(table, ui::IndexPath::forRow(1, 0)));
    EXPECT_EQ(lensSheet->defaultLensId(), "12");
    ASSERT_TRUE(driver.tap(lensSheet->cancelBtn()));
    EXPECT_EQ(lenses->reports.size(), 1u);
    EXPECT_EQ(lensSheet->defaultLensId(), "11") << "the cancelled lens is not kept";
    lensSheet->shown();
    lensSheet->enSureBtnPress();
    ASSERT_EQ(lenses->reports.size(), 2u);
    EXPECT_EQ(lenses->reports[1]["glass_lens_id"], 11);

    // A new order keeps the mark on the same id.
    lensSheet->shown();
    EXPECT_TRUE(driver.tapRow(table, ui::IndexPath::forRow(1, 0)));
    // Reversed, the list reads 13, 12, 11, so lens 12 is at row 1 again. The choice has to last
    // through a new list, even with the sheet open and nothing confirmed yet.
    Json reversed = Json::array({lensList()[2], lensList()[1], lensList()[0]});
    lensSheet->setGlassArr(reversed);
    auto marked = std::dynamic_pointer_cast<glassLensCell>(table->dataSource()->cellForRow(*table, ui::IndexPath::forRow(1, 0)));
    EXPECT_FALSE(marked->tagView()->isHidden());
    EXPECT_EQ(marked->nameLable()->textColor(), ui::Color::fromRGB255(221, 39, 39));
    lensSheet->enSureBtnPress();
    ASSERT_EQ(lenses->reports.size(), 3u);
    EXPECT_EQ(lenses->reports[2]["glass_lens_id"], 12);

    // No entry with the chosen id: nothing to report, the sheet just closes.
    lensSheet->setDefaultLensId("99");
    lensSheet->shown();
    lensSheet->enSureBtnPress();
    EXPECT_EQ(lenses->reports.size(), 3u);
    EXPECT_TRUE(lensSheet->isHidden());
    // With no id at all OK must likewise add nothing, so the count stays at 3.
    lensSheet->setDefaultLensId(std::nullopt);
    lensSheet->enSureBtnPress();
    EXPECT_EQ(lenses->reports.size(), 3u);
}

} // namespace
