// Screens that show nothing but one shopper's records close when another shopper is held (another member, a sign-out,
// a restore that ends as a guest), wherever they are: pushed in a tab's stack or presented in a stack of their own.
// The same member refreshed (a profile edit, a restore) closes nothing.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "app/account/EditAddressViewController.h"
#include "app/account/ManageAddressViewController.h"
#include "app/account/MyPromotionCodeViewController.h"
#include "app/api/APIClient.h"
#include "app/api/records/KVRUser.h"
#include "app/cart/Cart3PayViewController.h"
#include "app/cart/ExpressListViewController.h"
#include "app/cart/KVRWaitReceivingViewController.h"
#include "app/cart/MyOrderController.h"
#include "app/cart/OrderDetailForPayViewController.h"
#include "app/cart/PendingPaymentListViewController.h"
#include "app/chat/MessageCenterViewController.h"
#include "app/product/AddOptometryListViewController.h"
#include "app/product/GlassSelectedViewController.h"
#include "app/product/GlassUploadViewController.h"
#include "app/product/OptometryListViewController.h"
#include "app/reviews/KVRAddCommentController.h"
#include "app/reviews/KVRAfterMarketViewController.h"
#include "app/reviews/KVRApplyAfterSaleServiceViewController.h"
#include "app/reviews/KVRCommentAddViewController.h"
#include "app/reviews/KVRWaitCommentViewController.h"
#include "app/rewards/EditGenderViewController.h"
#include "app/rewards/EditNickNameViewController.h"
#include "app/rewards/KVRExtractFlowViewController.h"
#include "app/rewards/KVRFlowDetailViewController.h"
#include "app/rewards/KVRMineFlowViewController.h"
#include "app/rewards/KVRShareGetGiftViewController.h"
#include "app/rewards/MySharedViewController.h"
#include "app/rewards/UserInfoViewController.h"
#include "platform/base/UserDefaults.h"
#include "platform/testing/ShopServer.h"
#include "platform/testing/UiDriver.h"
#include "platform/ui/NavigationController.h"
#include "tests/launch/TabTestApp.h"

namespace {

// Holds a factory, not a screen: the table is built before any app is launched, and each test
// needs a fresh instance per round.
struct RecordsScreen {
    const char* name;
    std::function<std::shared_ptr<ui::ViewController>()> make;
};

// Turns a screen type into a table row. The type must be default-constructible, so the screens are
// made without an order, address or other record handed to them.
template <class Screen>
RecordsScreen recordsScreen(const char* name) {
    return {name, [] { return std::make_shared<Screen>(); }};
}

// Both tests walk this table, so one added row covers a new screen pushed in a tab as well as
// presented on its own.
const RecordsScreen kRecordsScreens[] = {
    recordsScreen<OptometryListViewController>("prescription list"),
    recordsScreen<AddOptometryListViewController>("prescription editor"),
    recordsScreen<GlassSelectedViewController>("lens and prescription chooser"),
    recordsScreen<GlassUploadViewController>("prescription photo"),
    recordsScreen<ManageAddressViewController>("address book"),
    recordsScreen<EditAddressViewController>("address editor"),
    recordsScreen<MyPromotionCodeViewController>("vouchers"),
    recordsScreen<MyOrderController>("order list"),
    recordsScreen<PendingPaymentListViewController>("orders waiting for payment"),
    recordsScreen<KVRWaitReceivingViewController>("orders waiting for receipt"),
    recordsScreen<OrderDetailForPayViewController>("order detail"),
    recordsScreen<ExpressListViewController>("parcel tracking"),
    recordsScreen<Cart3PayViewController>("pay screen"),
    recordsScreen<KVRWaitCommentViewController>("review centre"),
    recordsScreen<KVRAddCommentController>("quick review"),
    recordsScreen<KVRCommentAddViewController>("review form"),
    recordsScreen<KVRAfterMarketViewController>("after-sales centre"),
    recordsScreen<KVRApplyAfterSaleServiceViewController>("after-sales application"),
    recordsScreen<KVRMineFlowViewController>("traffic wallet"),
    recordsScreen<KVRFlowDetailViewController>("traffic history"),
    recordsScreen<KVRExtractFlowViewController>("traffic extraction"),
    recordsScreen<KVRShareGetGiftViewController>("share-for-gift page"),
    recordsScreen<MySharedViewController>("my shares"),
    recordsScreen<UserInfoViewController>("profile"),
    recordsScreen<EditNickNameViewController>("nickname"),
    recordsScreen<EditGenderViewController>("gender"),
    recordsScreen<MessageCenterViewController>("message centre"),
};

// Member order matters: resources takes its folder from driver.home(), so driver must be declared
// before it. Members are built before SetUp runs, so the resource folder is in place by the time
// the app launches.
class UserRecordsScreenTest : public ::testing::Test {
protected:
    void SetUp() override {
        APIClient::resetForTesting();
        ASSERT_TRUE(driver.server());
        // Server settings and the first-launch value are put in place before launch, since the app
        // may read them as soon as it starts.
        driver.server()->setVerifySignatures(false);
        base::UserDefaults::standard().setString("1", KVRTabBarController::kFirstLaunchKey);
        driver.launch([this] { return app; });
        driver.advance(5); // the advertisement counts down and leaves
        // Member 7 is the shopper from whom the later changes are measured; the first round of
        // each test starts from this one.
        member(7, "小林");
    }
    void TearDown() override {
        driver.server()->stop();
        APIClient::resetForTesting();
    }

    // Builds a new object on each call, even for the same id. Calling it again with 7 is thus a
    // refresh of the same shopper, and screens must not take a different pointer or nickname for a
    // different person.
    std::shared_ptr<KVRUser> member(std::int64_t id, const std::string& name) {
        auto user = std::make_shared<KVRUser>();
        user->userID = id;
        user->isLogin = true;
        user->nickName = name;
        app->setUser(user);
        return user;
    }
    // Gives the stack of the second tab. It is null if that tab holds something other than a
    // navigation controller, and at() throws if there is no such tab.
    std::shared_ptr<ui::NavigationController> mallStack() const {
        return std::dynamic_pointer_cast<ui::NavigationController>(app->tabs->viewControllers().at(1));
    }
    // A screen over the page it was opened from, as a shopper leaves it when going to another tab.
    std::shared_ptr<ui::ViewController> pushOverAPage(const RecordsScreen& screen) {
        // Returned to the caller so that it can check by identity that closing stops at exactly
        // this page.
        auto page = std::make_shared<ui::ViewController>();
        auto shown = screen.make();
        shown->setHidesBottomBarWhenPushed(true);
        mallStack()->pushViewController(page, false);
        mallStack()->pushViewController(shown, false);
        // Covers the records screen, so it has to close while it is not on top. With the tab's
        // root, the page and the screen itself, this makes the stack 4 deep.
        mallStack()->pushViewController(std::make_shared<ui::ViewController>(), false);
        driver.runUntilIdle();
        return page;
    }

    // The shop server is an option of the driver's constructor, so the options are filled in by a
    // lambda called on the spot.
    testing::UiDriver driver{[] {
        testing::UiDriver::Options options;
        options.startShopServer = true;
        return options;
    }()};
    TabTestResources resources{driver.home().path() / "resources"};
    std::shared_ptr<TabTestApp> app = std::make_shared<TabTestApp>();
};

// Traces one stack per screen: 4 controllers after the pushes, still 4 after member 7 is stored
// again under a new nickname, then down to the page once a guest is held. The refresh comes first
// because the sign-out removes the screen it needs.
TEST_F(UserRecordsScreenTest, EachCloseInItsStackForAnotherShopperOnly) {
    for (const auto& screen : kRecordsScreens) {
        SCOPED_TRACE(screen.name);
        app->tabs->setSelectedIndex(1);
        auto page = pushOverAPage(screen);
        ASSERT_EQ(mallStack()->viewControllers().size(), 4u);

        auto refreshed = member(7, "小林同学");
        driver.runUntilIdle();
        EXPECT_EQ(mallStack()->viewControllers().size(), 4u) << "the same member, refreshed";

        // The guest keeps id 7 and differs from the member in not having isLogin set. Comparing
        // ids alone would take this for a refresh and leave the records open.
        auto guest = std::make_shared<KVRUser>();
        guest->userID = 7;
        app->setUser(guest);
        driver.runUntilIdle();
        // The page is on top, so the records screen went together with the plain controller above
        // it, and nothing below it was popped.
        EXPECT_EQ(mallStack()->topViewController(), page) << "signed out: back to the page it was opened from";

        // Restores the starting point for the next row: member 7 held again, and the stack back to
        // its root so that three pushes make 4 once more.
        member(7, "小林");
        mallStack()->popToRootViewController(false);
        driver.runUntilIdle();
    }
}

TEST_F(UserRecordsScreenTest, EachPresentedInAStackOfItsOwnGoesAway) {
    // Counted up before use, so the rounds hold members 101, 102 and so on. With a fixed id, the
    // second round would merely refresh the same member and its screen would rightly stay.
    std::int64_t another = 100;
    for (const auto& screen : kRecordsScreens) {
        SCOPED_TRACE(screen.name);
        // Here the records screen is the root of its stack, so there is no page to pop back to and
        // the whole presentation has to be dismissed.
        auto stack = ui::NavigationController::create(screen.make());
        // Fatal, because a presentation that was refused would leave nothing on screen and the
        // check below would pass without testing anything.
        ASSERT_TRUE(app->tabs->presentViewController(stack, false));
        driver.runUntilIdle();
        member(++another, "王磊");
        // Gives the dismissal time to finish before the tabs are asked what they still present.
        driver.advance(1);
        EXPECT_FALSE(app->tabs->presentedViewController()) << "another member";
        // Reached when the check above has failed: clearing the leftover stack keeps one faulty
        // screen from making the next round's presentation fail too.
        if (app->tabs->presentedViewController()) app->tabs->dismissViewController(false);
        driver.advance(1);
    }
}

} // namespace
