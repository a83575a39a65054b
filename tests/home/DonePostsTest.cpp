// Every posting screen of the home subsystem takes its success path for a code-1 reply, whatever its data holds:
// null, or no data at all.

#include "tests/home/PromotionTestApp.h"

#include <functional>

#include "app/account/KVRShareMaster.h"
#include "app/home/KVRCouponListViewController.h"
#include "app/home/ThemeDetailHeaderView.h"
#include "app/home/ThemeDetailHorizontalCell.h"
#include "app/home/ThemeDetailViewController.h"
#include "platform/ui/Button.h"
#include "platform/ui/CollectionView.h"
#include "platform/ui/CollectionViewFlowLayout.h"
#include "platform/ui/Storyboard.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TableViewCell.h"
#include "platform/ui/TextHud.h"

namespace {

// SetUp gives both screens the content they need to open, and the test then replaces only the
// reply to the post under check. Each entry in its table opens its own screen through open(),
// drives it to the post and reports whether the success path was taken, while the loop around it
// checks the request count and cleans up.
class DonePostsTest : public PromotionScreenTest {
protected:
    void SetUp() override {
        PromotionScreenTest::SetUp();
        // One coupon and one product are enough: the posts below use row 0 and item 0.
        replyData("version_three/coupon/list",
                  base::Json::array({{{"coupon_id", 71}, {"title", "满199减20"}, {"price", 12}, {"desc", "全场通用"}}}));
        replyData("version_three/theme_products",
                  {{"share_url", "https://m.kelvora.example/share/theme?p="},
                   {"theme_products", base::Json::array({{{"product_id", 5001}, {"product_tittle", "镜框"}}})}});
    }
    // Works for any storyboard screen; the cast gives null when the identifier belongs to another
    // class.
    template <class Screen>
    std::shared_ptr<Screen> open(const char* storyboard, const char* identifier) {
        auto screen = std::dynamic_pointer_cast<Screen>(ui::Storyboard::named(storyboard)->instantiate(identifier));
        EXPECT_TRUE(screen);
        push(screen);
        EXPECT_TRUE(settled());
        driver.settle();
        driver.advance(1.5); // the loading texts go
        return screen;
    }
};

TEST_F(DonePostsTest, ACodeOneReplyIsASuccessWhateverItsData) {
    struct Screen {
        const char* path;
        // Drives the screen to its post; true when it took its success path.
        std::function<bool()> post;
    };
    // Each function returns its verdict instead of asserting it, so the loop can report it under
    // the trace of screen and reply.
    const std::vector<Screen> screens = {
        {"version_three/coupon/receive",
         [&] {
             auto centre = open<KVRCouponListViewController>("Home_Dec", "KVRCouponListViewController");
             auto& table = *centre->couponTableView();
             EXPECT_TRUE(driver.tap(table.cellForRow(ui::IndexPath::forRow(0, 0))));
             EXPECT_TRUE(settled());
             driver.settle();
             // Read before time moves on, because the success text goes during the wait below.
             const bool taken = centre->isTaken(centre->dataArr()[0]) && driver.showsTransientText("领取成功！");
             // A taken coupon sends no second take.
             driver.advance(2);
             // Whether this tap sent anything shows in the loop's check for exactly one request.
             EXPECT_TRUE(driver.tap(table.cellForRow(ui::IndexPath::forRow(0, 0))));
             EXPECT_TRUE(settled());
             return taken;
         }},
        {"share/theme/create",
         [&] {
             auto detail = open<ThemeDetailViewController>("Theme", "ThemeDetailViewController");
             // The cell and its header are asked of their data sources directly, so neither
             // depends on what is scrolled into view.
             auto page = std::dynamic_pointer_cast<ThemeDetailHorizontalCell>(
                 detail->cellForItem(*detail->horizontalCollectionView(), ui::IndexPath::forItem(0, 0)));
             EXPECT_TRUE(page);
             // EXPECT does not stop the function, so this return keeps a null page from being
             // used.
             if (!page) return false;
             auto header = std::dynamic_pointer_cast<ThemeDetailHeaderView>(page->viewForSupplementaryElement(
                 *page->collectionView(), ui::CollectionViewFlowLayout::kSectionHeader, ui::IndexPath::forItem(0, 0)));
             EXPECT_TRUE(header);
             if (!header) return false;
             header->shareButton()->sendActionsForControlEvents(ui::ControlEvent::TouchUpInside);
             EXPECT_TRUE(settled());
             driver.settle();
             // Success needs the success text, no failure text and a share master on the screen.
             return driver.showsTransientText("创建主题分享成功")
                    && !driver.showsTransientText("创建主题分享失败") && detail->shareMaster();
         }},
    };
    // The whole envelope is spelled out because the second reply must lack the "data" key
    // altogether, which is not the same as null.
    const std::pair<const char*, base::Json> replies[] = {
        {"null data", {{"code", 1}, {"message", ""}, {"data", nullptr}}},
        {"no data", {{"code", 1}, {"message", ""}}},
    };
    for (const auto& screen : screens) {
        for (const auto& [label, reply] : replies) {
            SCOPED_TRACE(std::string(screen.path) + ", " + label);
            // Each run starts from no recorded requests, so the count below can be exactly one.
            server().clearRequests();
            server().replyEnvelope(screen.path, reply);
            EXPECT_TRUE(screen.post());
            EXPECT_EQ(requestsTo(screen.path), 1u);
            EXPECT_FALSE(driver.showsTransientText("加载失败，请稍后重试"));
            app->navigation->popToRootViewController(false);
            // Lets the last run's texts go; otherwise its success text could pass for the next
            // run's.
            driver.advance(3);
            ASSERT_TRUE(settled());
        }
    }
}

} // namespace
