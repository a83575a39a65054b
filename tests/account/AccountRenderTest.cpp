// The login, binding and bound-phone screens and the share sheet as the renderer draws them: a few pixels prove
// each screen's coloured controls reach the screen. With KELVORA_RENDER_OUT set the pictures are also written
// there as PNG files.

#include "tests/account/AccountTestApp.h"

#include <cstdlib>
#include <filesystem>
#include <functional>

#include "app/account/KVRBindingPhoneNumVController.h"
#include "app/account/KVRLoginViewController.h"
#include "app/account/KVRPhoneNumViewController.h"
#include "app/rewards/KVRGetFlowView.h"
#include "app/account/KVRShareMaster.h"
#include "app/account/ShareView.h"
#include "platform/base/Bitmap.h"
#include "platform/render/Renderer.h"
#include "platform/ui/Button.h"
#include "platform/ui/Screen.h"

namespace accounttest {
namespace {

struct RenderPixel {
    int r, g, b;
    bool near(const RenderPixel& o, int tolerance = 16) const {
        return std::abs(r - o.r) <= tolerance && std::abs(g - o.g) <= tolerance && std::abs(b - o.b) <= tolerance;
    }
};

class AccountRenderTest : public AccountScreenTest {
protected:
    base::Bitmap render(const std::string& name) {
        driver->advance(1);
        auto bitmap = render::renderToBitmap(*app->window());
        if (const char* out = std::getenv("KELVORA_RENDER_OUT")) {
            std::filesystem::create_directories(out);
            render::writePng(bitmap, std::filesystem::path(out) / (name + ".png"));
        }
        return bitmap;
    }
    // The share of pixels in a rectangle (points, window coordinates) near `colour`.
    static double shareNear(const base::Bitmap& bitmap, const ui::Rect& rect, const RenderPixel& colour) {
        const double scale = ui::Screen::main().scale();
        int found = 0;
        int all = 0;
        for (int y = static_cast<int>(rect.minY() * scale); y < static_cast<int>(rect.maxY() * scale); ++y) {
            for (int x = static_cast<int>(rect.minX() * scale); x < static_cast<int>(rect.maxX() * scale); ++x) {
                if (x < 0 || y < 0 || x >= bitmap.width() || y >= bitmap.height()) continue;
                const std::uint32_t packed = bitmap.pixelAt(x, y);
                ++all;
                if (colour.near({static_cast<int>(packed >> 24 & 0xff), static_cast<int>(packed >> 16 & 0xff),
                                 static_cast<int>(packed >> 8 & 0xff)}))
                    ++found;
            }
        }
        return all == 0 ? 0 : static_cast<double>(found) / all;
    }
    static ui::Rect inWindow(const std::shared_ptr<ui::View>& view) {
        return view->convertRectTo(view->bounds(), nullptr);
    }
};

TEST_F(AccountRenderTest, LoginScreenDrawsItsRedLogInButtonAndTheWeChatBar) {
    app->setUser<KVRUser>(nullptr);
    KVRLoginMaster::executionWithCurrentVC(root, {});
    driver->settle();
    auto login = std::dynamic_pointer_cast<KVRLoginViewController>(driver->visibleViewController());
    ASSERT_TRUE(login);
    type(login->userName(), "13800138000");
    auto bitmap = render("login");
    EXPECT_GT(shareNear(bitmap, inWindow(login->endBtn()), {221, 39, 39}), 0.5);
    EXPECT_GT(shareNear(bitmap, inWindow(login->weChatBar()), {255, 255, 255}), 0.5);
    EXPECT_TRUE(driver->isShowing("微信登录"));
}

TEST_F(AccountRenderTest, BindingScreenDrawsItsGreyPageAndCountdown) {
    app->setUser(makeUser(3, true, std::nullopt, "union-3"));
    KVRLoginMaster::bingdingPhoneNumWithCurrentVC(root, {});
    driver->settle();
    auto binding = std::dynamic_pointer_cast<KVRBindingPhoneNumVController>(driver->visibleViewController());
    ASSERT_TRUE(binding);
    server->replyJson("user/send_code", 1);
    type(binding->userName(), "13800138000");
    ASSERT_TRUE(driver->tapById("securityBtn"));
    waitForAnswer("user/send_code");
    closeAlerts();
    driver->advance(11);
    auto bitmap = render("binding"); // one second more: 12 ticks
    EXPECT_GT(shareNear(bitmap, {0, 300, 375, 100}, {237, 237, 237}), 0.5);
    EXPECT_TRUE(driver->isShowing("48"));
}

TEST_F(AccountRenderTest, ShareSheetDrawsItsWhitePanelOverTheDarkCover) {
    auto master = KVRShareMaster::shareDetialWithCurrentVC(root);
    driver->settle();
    auto bitmap = render("share-sheet");
    EXPECT_GT(shareNear(bitmap, inWindow(master->shareView()->bottomBtn()), {255, 255, 255}), 0.5);
    EXPECT_LT(shareNear(bitmap, {0, 100, 375, 100}, {255, 255, 255}), 0.1);
}

TEST_F(AccountRenderTest, RewardPopupAndBoundPhoneScreen) {
    app->setUser(makeUser(3, true, "13800138000"));
    root->presentViewController(std::make_shared<KVRPhoneNumViewController>(), false);
    driver->settle();
    auto phone = render("bound-phone");
    EXPECT_GT(shareNear(phone, {0, 64, 375, 49}, {255, 255, 255}), 0.5);

    auto popup = KVRGetFlowView::initWithFlow(200);
    popup->show();
    driver->settle();
    auto bitmap = render("reward-popup");
    EXPECT_GT(shareNear(bitmap, inWindow(popup->contentView()), {255, 255, 255}), 0.4);
    EXPECT_LT(shareNear(bitmap, {0, 0, 375, 100}, {255, 255, 255}), 0.1);
}

} // namespace
} // namespace accounttest
