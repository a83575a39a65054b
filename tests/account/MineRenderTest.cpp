// The user centre, the address book and editor, and the vouchers as the renderer draws them, signed in. With
// KELVORA_RENDER_OUT set, each picture is also written there as PNG, to look at.

#include <cstdlib>
#include <filesystem>

#include "MineTestApp.h"
#include "app/account/EditAddressViewController.h"
#include "app/account/ManageAddressViewController.h"
#include "app/account/MineViewController.h"
#include "app/account/MyPromotionCodeViewController.h"
#include "app/account/TTAdressTool.h"
#include "app/account/TTPromotionCodeTool.h"
#include "platform/base/Bitmap.h"
#include "platform/render/Renderer.h"

namespace {

// Draws the signed-in account screens one after another on a single navigation stack: the user
// centre, the address book, the editor with its region picker, and the voucher picker. The set-up
// prepares the server's replies before any screen opens, and the test waits for the loaded data
// before drawing a list. The pictures are not compared with stored ones: the test checks that the
// screens and rows are there and that the first picture has a width.
class MineRenderTest : public MineScreenTest {
protected:
    void SetUp() override {
        MineScreenTest::SetUp();
        // The tool is shared between tests, so a default address from an earlier one is cleared.
        TTAdressTool::sharedAdressTool().setDefaultAddress(nullptr);
        signIn(42, "林晓", "13812345678");
        server().replyFixture("address/list", "demo/address/list.json");
        server().replyJson("promotion_code/listPromotion_merchant",
                           base::Json::array({{{"promotion_code", "KV2027NEW"}, {"amount", "20"}, {"status", 0},
                                               {"promotion_name", "新人专享券"}, {"end_time", "2027-03-31"}},
                                              {{"promotion_code", "KVLENS50"}, {"amount", "50"}, {"status", 20},
                                               {"promotion_name", "镜片满减券"}, {"end_time", "2027-06-30"}}}));
        // These counts give the badges different shapes: 150 is drawn as "99+", and 0 hides its
        // badge.
        server().replyJson("order/order_count", {{"payment", 2}, {"receiving", 150}, {"comment", 0}, {"aftermarket", 1}});
    }

    // Draws the whole window, so pickers over the current screen are included. The picture is
    // returned whether or not it is also written out.
    base::Bitmap render(const std::string& name) {
        driver.runUntilIdle();
        auto bitmap = render::renderToBitmap(*app->window());
        if (const char* out = std::getenv("KELVORA_RENDER_OUT")) {
            std::filesystem::create_directories(out);
            render::writePng(bitmap, std::filesystem::path(out) / (name + ".png"));
        }
        return bitmap;
    }
};

TEST_F(MineRenderTest, SignedInScreensDraw) {
    auto mine = std::make_shared<MineViewController>();
    app->navigation->setViewControllers({mine}, false);
    // The counts are filled in when their reply arrives, so the picture is taken with the badges
    // in place.
    ASSERT_TRUE(until([&] { return mine->badgeDict != nullptr; }));
    EXPECT_GT(render("mine-signed-in").width(), 0);

    TTAdressTool::sharedAdressTool().goManageAddressActionViewController(mine);
    driver.runUntilIdle();
    auto list = std::dynamic_pointer_cast<ManageAddressViewController>(app->navigation->topViewController());
    ASSERT_TRUE(list);
    // The two rows alone are not enough: a progress view still on the screen would end up in the
    // picture.
    ASSERT_TRUE(until([&] { return list->addressArray.size() == 2 && driver.progressHuds().empty(); }));
    render("address-book");

    // Sends the first cell's edit command straight to the list screen instead of tapping the
    // button inside the cell.
    list->addressTableViewCell(*std::dynamic_pointer_cast<KVRAddressTableViewCell>(
                                   list->addressTableView->cellForRow(ui::IndexPath::forRow(0, 0))),
                               KVRAddressTableViewCell::kCommandEdit);
    driver.runUntilIdle();
    auto editor = std::dynamic_pointer_cast<EditAddressViewController>(app->navigation->topViewController());
    ASSERT_TRUE(editor);
    render("address-editor");
    driver.tap(editor->addressTextField);
    render("address-region-picker");

    app->navigation->popToRootViewController(false);
    driver.runUntilIdle();
    TTPromotionCodeTool::sharedtool().goSelectPromotionCodeActionWithViewController(mine, {"9"}, "199.00", {});
    driver.runUntilIdle();
    auto vouchers = std::dynamic_pointer_cast<MyPromotionCodeViewController>(app->navigation->topViewController());
    ASSERT_TRUE(vouchers);
    ASSERT_TRUE(until([&] { return vouchers->promotionCodes.size() == 2 && driver.progressHuds().empty(); }));
    // The second voucher is chosen first, so that the picture shows a selection.
    ASSERT_TRUE(driver.tapRow(vouchers->tableView, ui::IndexPath::forRow(1, 0)));
    render("voucher-picker");
}

} // namespace
