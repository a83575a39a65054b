#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "app/api/records/KVROptometry.h"
#include "app/product/AddOptometryListViewController.h"
#include "app/product/GlassSelectedViewController.h"
#include "app/product/OptometryListViewController.h"
#include "platform/render/Renderer.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Storyboard.h"
#include "platform/ui/Window.h"
#include "tests/product/PrescriptionTestSupport.h"

namespace {

// The list and the editor as a shopper sees them, drawn by the renderer; with KELVORA_SCREENSHOT_DIR set the
// pictures are kept there.
class PrescriptionScreenshotTest : public PrescriptionScreenTest {
protected:
    void shoot(const std::string& name) {
        driver.runUntilIdle();
        app->window()->layoutIfNeeded();
        render::Renderer renderer;
        auto bitmap = renderer.render(*app->window(), 2);
        EXPECT_EQ(bitmap.width(), 750);
        auto png = bitmap.encodePng();
        ASSERT_TRUE(png);
        if (const char* folder = std::getenv("KELVORA_SCREENSHOT_DIR")) {
            std::filesystem::create_directories(folder);
            std::ofstream(std::filesystem::path(folder) / (name + ".png"), std::ios::binary) << *png;
        }
    }
};

TEST_F(PrescriptionScreenshotTest, ListAndEditorDraw) {
    server().replyJson("optometry/list_new",
                       base::Json::array({prescriptionEntry(301, "日常配镜", -2.25, 63),
                                          prescriptionEntry(302, "运动眼镜", -0.29, 62)}));
    auto list = std::dynamic_pointer_cast<OptometryListViewController>(
        ui::Storyboard::named(OptometryListViewController::kStoryboardName)
            ->instantiate(OptometryListViewController::kIdentifier));
    ASSERT_TRUE(list);
    app->navigation()->pushViewController(list, false);
    ASSERT_TRUE(driver.runUntil([&] { return list->HUD() == nullptr && list->optometryList().size() == 2; }));
    driver.advance(2);
    shoot("prescription-list");

    list->openOptometryListViewController(list->optometryList()[0]);
    driver.advance(1);
    auto editor = std::dynamic_pointer_cast<AddOptometryListViewController>(app->navigation()->topViewController());
    ASSERT_TRUE(editor);
    shoot("prescription-editor");
    editor->showTableView(1);
    shoot("prescription-editor-wheel");
    editor->clickSaveButton();
    editor->confirmAction();
    driver.advance(0.3);
    shoot("prescription-editor-name");
}

TEST_F(PrescriptionScreenshotTest, ChooserDraws) {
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
    shoot("prescription-chooser-form");
    chooser->showTableView(1);
    driver.advance(1);
    shoot("prescription-chooser-list");
}

} // namespace
