/*
 * Renders screens to bitmaps and checks single pixels in them, along with the texts and views the
 * driver finds on screen. Both tests first give the loopback server its reply, then push the
 * screen, wait until the records are in, let the animations run out and take a picture. Positions
 * come from views in window points and are multiplied by the render scale to find a pixel. The
 * pictures are not compared with stored ones, so a change in looks outside the checked points and
 * texts passes.
 */
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "app/api/records/KVROptometry.h"
#include "app/product/AddOptometryListViewController.h"
#include "app/product/GlassSelectedViewController.h"
#include "app/product/OptometryCell.h"
#include "app/product/OptometryListViewController.h"
#include "platform/render/Renderer.h"
#include "platform/ui/CollectionReusableView.h"
#include "platform/ui/CollectionView.h"
#include "platform/ui/CollectionViewFlowLayout.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Screen.h"
#include "platform/ui/Storyboard.h"
#include "platform/ui/TableView.h"
#include "platform/ui/Window.h"
#include "tests/RowEdgePixels.h"
#include "tests/product/PrescriptionTestSupport.h"

namespace {

// The list, the editor and the chooser as the renderer draws them, checked on the picture and on what is on
// screen; with KELVORA_SCREENSHOT_DIR set the pictures are kept there.
class PrescriptionScreenshotTest : public PrescriptionScreenTest {
protected:
    // Two pixels to a point; a position in points has to be multiplied by this before it is used
    // on a bitmap.
    static constexpr double kScale = 2;

    // Runs pending work and lays the window out first, so that the bitmap shows the current state
    // and not one a step behind. Writing the file is a side effect: a picture that cannot be
    // encoded writes no file and fails no test, and the bitmap is returned either way.
    base::Bitmap shoot(const std::string& name) {
        driver.runUntilIdle();
        app->window()->layoutIfNeeded();
        render::Renderer renderer;
        auto bitmap = renderer.render(*app->window(), kScale);
        if (const char* folder = std::getenv("KELVORA_SCREENSHOT_DIR")) {
            std::filesystem::create_directories(folder);
            auto png = bitmap.encodePng();
            if (png) std::ofstream(std::filesystem::path(folder) / (name + ".png"), std::ios::binary) << *png;
        }
        return bitmap;
    }
    // A null target means window coordinates, the ones the bitmap uses once scaled.
    static ui::Rect inWindow(const ui::View& view) { return view.convertRectTo(view.bounds(), nullptr); }
};

TEST_F(PrescriptionScreenshotTest, ListCardsWithoutSeparatorsAndTheEditorWithItsWheelAndName) {
    server().replyJson("optometry/list_new",
                       base::Json::array({prescriptionEntry(301, "日常配镜", -2.25, 63),
                                          prescriptionEntry(302, "运动眼镜", -0.29, 62)}));
    auto list = std::dynamic_pointer_cast<OptometryListViewController>(
        ui::Storyboard::named(OptometryListViewController::kStoryboardName)
            ->instantiate(OptometryListViewController::kIdentifier));
    ASSERT_TRUE(list);
    app->navigation()->pushViewController(list, false);
    // Waits for the HUD to be gone as well as for both records, so that it cannot be in the
    // picture.
    ASSERT_TRUE(driver.runUntil([&] { return list->HUD() == nullptr && list->optometryList().size() == 2; }));
    driver.advance(2);
    const auto picture = shoot("prescription-list");
    // Cards and the gap between them, without a separator line; only the first (the new default) is marked.
    auto table = list->tableView();
    // Rows alternate between card and gap, so two records fill rows 0, 1 and 2: this loop covers
    // the first card and the gap, and the second card is fetched from row 2 below.
    for (int row = 0; row < 2; ++row) {
        auto cell = table->cellForRow(ui::IndexPath::forRow(row, 0));
        ASSERT_TRUE(cell);
        EXPECT_EQ(rowedge::pixelsLinedUnderRow(picture, kScale, inWindow(*cell)), 0) << "row " << row;
    }
    auto first = std::dynamic_pointer_cast<OptometryCell>(table->cellForRow(ui::IndexPath::forRow(0, 0)));
    auto second = std::dynamic_pointer_cast<OptometryCell>(table->cellForRow(ui::IndexPath::forRow(2, 0)));
    ASSERT_TRUE(first && second);
    EXPECT_TRUE(driver.isOnScreen(first->defaultLabel()));
    EXPECT_FALSE(driver.isOnScreen(second->defaultLabel()));
    for (const char* shown : {"验光单管理", "日常配镜", "-2.25", "(近视225度)", "63MM", "(近视29度)", "62MM"}) {
        EXPECT_TRUE(driver.isShowing(shown)) << shown;
    }

    // The editor of the first card: its values, the sphere wheel opened at the record's row, the name popup.
    list->openOptometryListViewController(list->optometryList()[0]);
    driver.advance(1);
    auto editor = std::dynamic_pointer_cast<AddOptometryListViewController>(app->navigation()->topViewController());
    ASSERT_TRUE(editor);
    shoot("prescription-editor");
    for (const char* shown : {"编辑验光单", "完成", "-2.25", "(近视225度)", "63MM"}) {
        EXPECT_TRUE(driver.isShowing(shown)) << shown;
    }
    // Tag 1 is the left sphere, the value that prescriptionEntry takes as its third argument.
    editor->showTableView(1);
    driver.advance(1);
    shoot("prescription-editor-wheel");
    EXPECT_TRUE(driver.isOnScreen(editor->contentTableView()));
    EXPECT_DOUBLE_EQ(editor->contentTableView()->frame().height(), 184);
    // The wheel goes down in steps of 0.25 from 0.00 in row 0, so −2.25 sits in row 2.25 / 0.25 =
    // 9. front() needs at least one visible row, hence the assertion before it.
    const auto rows = editor->categoryTableView()->indexPathsForVisibleRows();
    ASSERT_FALSE(rows.empty());
    EXPECT_EQ(rows.front().row, 9) << "-2.25 is row 9, scrolled to the top";
    EXPECT_TRUE(driver.isShowing("近视225度  -2.25"));
    // The name popup is up after these two calls in this order; the 0.3 seconds cover its pop-in.
    editor->clickSaveButton();
    editor->confirmAction();
    driver.advance(0.3);
    shoot("prescription-editor-name");
    EXPECT_TRUE(driver.isOnScreen(editor->nickTextField()));
    EXPECT_EQ(editor->nickTextField()->text(), "日常配镜") << "an edited record offers its own name";
    EXPECT_TRUE(driver.isShowing("取消"));
    EXPECT_TRUE(driver.isShowing("确定"));
}

TEST_F(PrescriptionScreenshotTest, ChooserFormLensHeaderAndTheSphereListAtZero) {
    server().replyJson("glass_lenses/list_new",
                       base::Json::array({{{"name", "1.56 标准"}, {"price", "0"}, {"degree_min", "0"}, {"degree_max", "400"},
                                           {"cylinder_min", "0"}, {"cylinder_max", "200"}},
                                          {{"name", "1.60 超薄"}, {"price", "199"}, {"degree_min", "0"}, {"degree_max", "800"},
                                           {"cylinder_min", "0"}, {"cylinder_max", "200"}}}));
    auto chooser = std::make_shared<GlassSelectedViewController>();
    chooser->productId = "1";
    app->navigation()->pushViewController(chooser, false);
    ASSERT_TRUE(driver.runUntil([&] { return chooser->glassArray().size() == 2; }));
    driver.advance(2);
    const auto picture = shoot("prescription-chooser-form");
    // Signed out and without prescriptions: the form, whose distance waits to be chosen, and the lens cards.
    EXPECT_FALSE(chooser->isCardMode());
    for (const char* shown : {"请选择", "保存验光单", "可选镜片", "如何选择镜片？", "1.56 标准", "1.60 超薄"}) {
        EXPECT_TRUE(driver.isShowing(shown)) << shown;
    }
    // The lens header's line: 1 point of #e9e9e9 at 49 points below the header's top.
    auto header = chooser->glassCollectionView()->supplementaryView(ui::CollectionViewFlowLayout::kSectionHeader,
                                                                     ui::IndexPath::forItem(0, 0));
    ASSERT_TRUE(header);
    const auto frame = inWindow(*header);
    // The line covers 49 to 50 points below the header's top, and 49.5 aims inside it: at scale 2
    // it fills pixel rows 98 and 99 counted from that top, and 49.5 × 2 = 99.
    const int y = static_cast<int>((frame.minY() + 49.5) * kScale);
    EXPECT_EQ(picture.pixelAt(static_cast<int>(frame.midX() * kScale), y), 0xE9E9E9FFu);

    chooser->showTableView(1);
    driver.advance(1);
    shoot("prescription-chooser-list");
    // The sphere list opens with its zero row in the middle.
    auto zero = chooser->categoryTableView()->cellForRow(ui::IndexPath::forRow(40, 0));
    ASSERT_TRUE(zero);
    EXPECT_TRUE(driver.isShowing("0.00 平光"));
    const auto list = inWindow(*chooser->categoryTableView());
    EXPECT_NEAR(inWindow(*zero).midY(), list.midY(), 22) << "within half a row of the middle";
}

} // namespace
