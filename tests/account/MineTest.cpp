/*
 * Checks the user centre: its header and order counters, the rows of its grid, the order buttons,
 * the message button, and that closed screens are destroyed. Most of it turns on two states,
 * whether a user is signed in and whether the order counts have arrived in badgeDict. The counts
 * are requested when the screen appears and again on the KVRMineLoadViewInfo notice, so a test
 * prepares the reply first, shows the screen and then waits. Rows and buttons either open a screen
 * or put up the login screen first, which the tests read from the navigation stack and
 * presentedLogin().
 */
#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "MineTestApp.h"
#include "app/account/EditAddressViewController.h"
#include "app/account/ManageAddressViewController.h"
#include "app/account/MineCollectionViewCell.h"
#include "app/account/MineHeaderReusableView.h"
#include "app/account/MineViewController.h"
#include "app/account/MyPromotionCodeViewController.h"
#include "app/account/TTAdressTool.h"
#include "app/account/TTPromotionCodeTool.h"
#include "app/api/ApiLog.h"
#include "app/kit/TTSettingItem.h"
#include "app/kit/KVRMessageButton.h"
#include "platform/base/NotificationCenter.h"
#include "platform/ui/CollectionView.h"
#include "platform/ui/CollectionViewFlowLayout.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/Label.h"
#include "platform/ui/Storyboard.h"

namespace {

// Adds to the shared fixture a user centre at the root of the stack and a clean message button.
class MineTest : public MineScreenTest {
protected:
    void SetUp() override {
        MineScreenTest::SetUp();
        KVRMessageButton::setUnreadSource({});
    }
    // The message button's hooks are static and can hold lambdas that refer to a test's local
    // variables, so they are emptied here for the next test.
    void TearDown() override {
        KVRMessageButton::setUnreadSource({});
        KVRMessageButton::setMessageCentreOpener({});
        MineScreenTest::TearDown();
    }

    // Makes the user centre the only screen on the stack, so a stack size of 1 later means that
    // nothing was opened. The counts may still be on their way when this returns.
    std::shared_ptr<MineViewController> showMine() {
        auto mine = std::make_shared<MineViewController>();
        app->navigation->setViewControllers({mine}, false);
        driver.runUntilIdle();
        return mine;
    }
    // Looks the header up in the collection view at each call, and gives null if there is none or
    // it has another type. Tests call it again after a reload instead of keeping an old view.
    std::shared_ptr<MineHeaderReusableView> header(MineViewController& mine) {
        return std::dynamic_pointer_cast<MineHeaderReusableView>(mine.collectionView->supplementaryView(
            ui::CollectionViewFlowLayout::kSectionHeader, ui::IndexPath::forItem(0, 0)));
    }
    void answerCounts(const base::Json& data) { server().replyJson("order/order_count", data); }
};

TEST_F(MineTest, SignedOutHeaderShowsTheSignInPromptAndNoCounters) {
    // The counts are not all zero, so a hidden payment label cannot be explained by an empty
    // counter.
    answerCounts({{"payment", 3}, {"receiving", 1}, {"comment", 0}, {"aftermarket", 0}});
    auto mine = showMine();
    ASSERT_TRUE(until([&] { return requestsTo("order/order_count") >= 1; }));
    driver.runUntilIdle();
    auto top = header(*mine);
    ASSERT_TRUE(top);
    EXPECT_EQ(top->userNameLabel->text(), "登录");
    EXPECT_FALSE(top->hintLabel->isHidden());
    EXPECT_FALSE(top->userMaskButton->isHidden());
    // Counters of nobody are never shown.
    EXPECT_TRUE(top->payNumberLabel->isHidden());
    // The offset is measured from the centre of a screen 375 wide. Adding the centre, 187.5,
    // leaves half the avatar plus 20, which puts the avatar's left edge 20 from the screen's edge.
    EXPECT_DOUBLE_EQ(top->userHeaderCenterXConstraint, MineHeaderReusableView::kAvatarSize / 2 - 375.0 / 2 + 20);
}

TEST_F(MineTest, CountersFollowTheTableAndLeaveWithTheUser) {
    signIn(7, "", "13812345678");
    // Covers the steps of the counter: 150 becomes "99+", 99 is still written out, 1 is shown, and
    // 0 hides the label.
    answerCounts({{"payment", 150}, {"receiving", 1}, {"comment", 0}, {"aftermarket", 99}});
    auto mine = showMine();
    ASSERT_TRUE(until([&] { return mine->badgeDict != nullptr; }));
    driver.runUntilIdle();
    auto top = header(*mine);
    ASSERT_TRUE(top);
    // No nickname: the mobile number is the name.
    EXPECT_EQ(top->userNameLabel->text(), "13812345678");
    EXPECT_TRUE(top->hintLabel->isHidden());
    // Signed in, the avatar sits in the centre; the offset applies to the signed-out header.
    EXPECT_DOUBLE_EQ(top->userHeaderCenterXConstraint, 0);
    EXPECT_EQ(top->payNumberLabel->text(), "99+");
    EXPECT_FALSE(top->payNumberLabel->isHidden());
    EXPECT_EQ(top->receivingNumberLabel->text(), "1");
    EXPECT_FALSE(top->receivingNumberLabel->isHidden());
    EXPECT_TRUE(top->commentNumberLabel->isHidden());
    EXPECT_EQ(top->repairNumberLabel->text(), "99");

    // Signed out elsewhere: the next appearance shows the prompt and no counters, whatever the server says.
    signOut();
    // Pushing another screen and popping it makes the user centre appear again, which is what
    // triggers the new request.
    auto other = std::make_shared<TTBaseViewController>();
    app->navigation->pushViewController(other, false);
    driver.runUntilIdle();
    app->navigation->popViewController(false);
    // The server still answers with 150 payments, so the hidden label below is due to the missing
    // user and not to the reply.
    ASSERT_TRUE(until([&] { return requestsTo("order/order_count") >= 2; }));
    driver.runUntilIdle();
    top = header(*mine);
    EXPECT_EQ(top->userNameLabel->text(), "登录");
    EXPECT_TRUE(top->payNumberLabel->isHidden());
    // The old counts are dropped as well, so they cannot come back with a later redraw.
    EXPECT_EQ(mine->badgeDict, nullptr);
}

TEST_F(MineTest, TheReloadNoticeShowsASignOutAtOnce) {
    signIn(7, "小林", "13812345678");
    answerCounts({{"payment", 4}});
    auto mine = showMine();
    ASSERT_TRUE(until([&] { return mine->badgeDict != nullptr; }));
    driver.runUntilIdle();
    EXPECT_FALSE(header(*mine)->payNumberLabel->isHidden());
    signOut();
    // The notice reaches the screen while it stays visible, without the new appearance that the
    // previous test needs.
    base::NotificationCenter::defaultCenter().post("KVRMineLoadViewInfo");
    driver.runUntilIdle();
    EXPECT_EQ(header(*mine)->userNameLabel->text(), "登录");
    EXPECT_TRUE(header(*mine)->payNumberLabel->isHidden());
}

TEST_F(MineTest, CountsAreAskedOnAppearanceAndOnTheReloadNotice) {
    // An empty object is a valid answer without counters; this test looks at the number of
    // requests.
    answerCounts(base::Json::object());
    auto mine = showMine();
    ASSERT_TRUE(until([&] { return requestsTo("order/order_count") == 1; }));
    base::NotificationCenter::defaultCenter().post("KVRMineLoadViewInfo");
    ASSERT_TRUE(until([&] { return requestsTo("order/order_count") == 2; }));
}

TEST_F(MineTest, GridHasSpacersAndRowsAndTheHeaderHeightOfTheScreenWidth) {
    answerCounts(base::Json::object());
    auto mine = showMine();
    ASSERT_EQ(mine->dataList.size(), 3u);
    // Item 0 of each section is a spacer, so the five items here are four rows, and the sections
    // below have two rows and one.
    EXPECT_EQ(mine->collectionView->numberOfItems(0), 5);
    EXPECT_EQ(mine->collectionView->numberOfItems(1), 3);
    EXPECT_EQ(mine->collectionView->numberOfItems(2), 2);
    auto size = mine->referenceSizeForHeader(*mine->collectionView, 0);
    ASSERT_TRUE(size);
    EXPECT_DOUBLE_EQ(size->height, 281.03125);
    // The header belongs to section 0 alone; the other sections give it no height.
    EXPECT_DOUBLE_EQ(mine->referenceSizeForHeader(*mine->collectionView, 1)->height, 0);
    // Item 4 is the last row of its section and has no line beneath it, while item 1, the first
    // row, has one.
    auto last = std::dynamic_pointer_cast<MineCollectionViewCell>(
        mine->collectionView->cellForItem(ui::IndexPath::forItem(4, 0)));
    ASSERT_TRUE(last);
    EXPECT_EQ(last->titleLabel->text(), "我的流量");
    EXPECT_TRUE(last->lineView->isHidden());
    auto first = std::dynamic_pointer_cast<MineCollectionViewCell>(
        mine->collectionView->cellForItem(ui::IndexPath::forItem(1, 0)));
    ASSERT_TRUE(first);
    EXPECT_FALSE(first->lineView->isHidden());
    // The spacer does nothing.
    EXPECT_TRUE(driver.tapItem(mine->collectionView, ui::IndexPath::forItem(0, 0)));
    driver.runUntilIdle();
    EXPECT_EQ(driver.navigationStack().size(), 1u);
}

// Every row of the grid: what it opens, and whether it asks for sign-in first. Signed out, a gated row puts up the
// login screen and opens nothing when that is cancelled; the others open at once. Signed in, every row opens.
TEST_F(MineTest, RowsOpenTheirScreensAndOnlyTheGatedOnesAskForSignInFirst) {
    answerCounts(base::Json::object());
    server().replyJson("address/list", base::Json::array());
    // Stand-ins for the scenes of other subsystems, titled with the scene they stand for.
    const std::pair<const char*, const char*> scenes[] = {{"MineSub", "KVRShareGetGiftViewController"},
                                                          {"MineSub", "KVREnterInvitationCodeViewController"},
                                                          {"MineSub", "KVRMineFlowViewController"},
                                                          {"OptometryList", "OptometryListViewController"}};
    for (const auto& [storyboard, identifier] : scenes) {
        // The capture copies the name explicitly because C++17 does not let a lambda capture a
        // structured binding directly.
        ui::Storyboard::registerFactory(storyboard, identifier, [identifier = identifier] {
            auto scene = std::make_shared<TTBaseViewController>();
            scene->setTitle(std::string(identifier));
            return std::static_pointer_cast<ui::ViewController>(scene);
        });
    }
    std::vector<std::tuple<std::string, std::string, std::shared_ptr<ui::ViewController>>> chats;
    MineViewController::setFeedbackChatOpener(
        [&](const std::string& chatter, const std::string& title, const std::shared_ptr<ui::ViewController>& from) {
            chats.emplace_back(chatter, title, from);
        });
    auto mine = showMine();
    const auto top = [&] { return app->navigation->topViewController(); };
    // Returns a check that looks at the top screen when it is called, after the tap. The name is
    // captured by value because the parameter is gone by then.
    const auto titled = [&](const char* scene) { return [&, scene] { return top()->title() == scene; }; };
    // One row of the grid: its place with the spacer counted, its title, whether it asks for
    // sign-in, and a check that the right screen is on top.
    struct Row {
        int section, item;
        const char* title;
        bool gated;
        std::function<bool()> opened;
    };
    const std::vector<Row> rows = {
        {0, 1, "代金券", false, [&] { return !!std::dynamic_pointer_cast<MyPromotionCodeViewController>(top()); }},
        {0, 2, "分享得好礼", false, titled("KVRShareGetGiftViewController")},
        {0, 3, "输入邀请码", false, titled("KVREnterInvitationCodeViewController")},
        {0, 4, "我的流量", true, titled("KVRMineFlowViewController")},
        {1, 1, "验光单管理", true, titled("OptometryListViewController")},
        {1, 2, "地址管理", true, [&] { return !!std::dynamic_pointer_cast<ManageAddressViewController>(top()); }},
    };
    // The signed-out pass has to come first, since the user installed for the second pass stays.
    for (bool signedIn : {false, true}) {
        if (signedIn) signIn(7, "小林", "13812345678");
        for (const auto& row : rows) {
            SCOPED_TRACE(std::string(row.title) + (signedIn ? ", signed in" : ", signed out"));
            // The data holds no spacers, so the index is one less than the item: item 2 of section
            // 1 is items[1].
            const auto& items = mine->dataList[static_cast<std::size_t>(row.section)].items;
            ASSERT_EQ(items[static_cast<std::size_t>(row.item - 1)]->title(), row.title);
            // The screen reloads as it shows; a person clicks on the settled list.
            ASSERT_TRUE(driver.runUntilRepliesHandled());
            ASSERT_TRUE(driver.tapItem(mine->collectionView, ui::IndexPath::forItem(row.item, row.section)));
            driver.runUntilIdle();
            if (row.gated && !signedIn) {
                auto login = presentedLogin();
                ASSERT_TRUE(login);
                // Stands for cancelling: the first call reports "no" to the waiting gate, and the
                // screen is then dismissed separately.
                login->LoginMannger(false);
                login->dismissViewController(false);
                driver.runUntilIdle();
                EXPECT_EQ(driver.navigationStack().size(), 1u) << "nothing opens when sign-in is cancelled";
                continue;
            }
            EXPECT_FALSE(presentedLogin());
            // The user centre and the one screen the row opened.
            ASSERT_EQ(driver.navigationStack().size(), 2u);
            EXPECT_TRUE(row.opened()) << top()->typeName() << " " << top()->title();
            EXPECT_TRUE(top()->hidesBottomBarWhenPushed());
            // The next row is tapped on the user centre, so the opened screen has to leave first.
            app->navigation->popToRootViewController(false);
            driver.runUntilIdle();
        }
        // The feedback row opens the chat with the service account, never through the gate.
        chats.clear();
        ASSERT_TRUE(driver.runUntilRepliesHandled());
        // This row is tested apart from the table because it calls the chat opener and puts no
        // screen on the stack.
        ASSERT_TRUE(driver.tapItem(mine->collectionView, ui::IndexPath::forItem(1, 2)));
        driver.runUntilIdle();
        EXPECT_FALSE(presentedLogin());
        ASSERT_EQ(chats.size(), 1u);
        EXPECT_EQ(std::get<0>(chats[0]), "kvrpm");
        EXPECT_EQ(std::get<1>(chats[0]), "吐槽");
        EXPECT_EQ(std::get<2>(chats[0]), mine);
    }
    // The opener refers to the local list of chats, so it is removed before that list goes away.
    MineViewController::setFeedbackChatOpener({});
}

TEST_F(MineTest, OrderButtonsAskForSignInFirst) {
    answerCounts(base::Json::object());
    auto mine = showMine();
    // The handlers are called through member pointers, so the four buttons share the same steps
    // without being found on the screen.
    for (auto action : {&MineViewController::pendingPayment, &MineViewController::pendingReceivingButtonClicked,
                        &MineViewController::pendingCommentButtonClicked,
                        &MineViewController::pendingRepairButtonClicked}) {
        ((*mine).*action)();
        driver.runUntilIdle();
        auto login = presentedLogin();
        ASSERT_TRUE(login);
        // Answers "no" as a cancelled sign-in would, so the button's own action must not go on.
        login->LoginMannger(false);
        login->dismissViewController(false);
        driver.runUntilIdle();
        EXPECT_EQ(driver.navigationStack().size(), 1u);
    }
    // Signed in, the same button opens its screen at once (a stand-in for the order subsystem's list).
    ui::Storyboard::registerFactory("Cart3.0", "PendingPaymentListViewController",
                                    [] { return std::make_shared<TTBaseViewController>(); });
    // The user centre was shown signed out and is not rebuilt, so the button has to look at the
    // user when it is pressed.
    signIn(7, "小林", "13812345678");
    mine->pendingPayment();
    driver.runUntilIdle();
    EXPECT_FALSE(presentedLogin());
    EXPECT_EQ(driver.navigationStack().size(), 2u);
}

TEST_F(MineTest, AScreenNobodyRegisteredIsLoggedWithItsNameAndPushesNothing) {
    answerCounts(base::Json::object());
    auto mine = showMine();
    // With a signed-in user the gate lets the press through, leaving the unregistered scene as the
    // only reason nothing opens.
    signIn(7, "小林", "13812345678");
    std::vector<std::string> lines;
    ApiLog::setSink([&lines](const std::string& line) { lines.push_back(line); });
    // The order subsystem's lists are not registered in this app.
    mine->pendingReceivingButtonClicked();
    driver.runUntilIdle();
    // The sink refers to the local vector and is removed before the lines are searched.
    ApiLog::setSink(nullptr);
    EXPECT_FALSE(presentedLogin());
    EXPECT_EQ(driver.navigationStack().size(), 1u) << "nothing is pushed";
    // Other lines may be logged in the same period, so one line with the storyboard and scene name
    // is enough.
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const std::string& line) {
        return line.find("Cart3.0/KVRWaitReceivingViewController") != std::string::npos;
    }));
}

TEST_F(MineTest, MessageDotBlinksInWhenUnreadAndHidesAtOnceWhenRead) {
    bool unread = true;
    // The source reads the local variable each time it is asked, so changing the variable and
    // posting the notice again is all a new state takes.
    KVRMessageButton::setUnreadSource([&] { return unread; });
    auto button = KVRMessageButton::create();
    ASSERT_TRUE(button->hotView());
    EXPECT_DOUBLE_EQ(button->hotView()->alpha(), 0); // hidden until the first notification
    base::NotificationCenter::defaultCenter().post(KVRMessageButton::kMessageStateNotification);
    // The dot fades in by animation, so the clock is moved on in steps until it is fully visible.
    driver.advance(1.0);
    driver.advance(1.0);
    driver.advance(1.0);
    EXPECT_DOUBLE_EQ(button->hotView()->alpha(), 1);
    unread = false;
    base::NotificationCenter::defaultCenter().post(KVRMessageButton::kMessageStateNotification);
    // Checked before the clock moves: hiding uses no animation.
    EXPECT_DOUBLE_EQ(button->hotView()->alpha(), 0);
    // Five more seconds show that nothing left of the blinking brings the dot back.
    driver.advance(5.0);
    EXPECT_DOUBLE_EQ(button->hotView()->alpha(), 0);
}

TEST_F(MineTest, BaseScreensPutUpTheMessageButtonThatOpensTheMessageCentre) {
    std::shared_ptr<ui::ViewController> openedFrom;
    KVRMessageButton::setMessageCentreOpener(
        [&](const std::shared_ptr<ui::ViewController>& from) { openedFrom = from; });
    auto button = app->root->setRightMessageButton();
    ASSERT_TRUE(button);
    EXPECT_EQ(button->frame().size.width, 44);
    driver.runUntilIdle();
    ASSERT_TRUE(driver.tap(button));
    // The opener receives the screen that carries the button, not the button itself.
    EXPECT_EQ(openedFrom, app->root);
    KVRMessageButton::setMessageCentreOpener({});
}

TEST_F(MineTest, AvatarLoadsFromItsAddressOverThePlaceholder) {
    // Forty by forty pixels at scale 1, written as a PNG that does not match the placeholder's
    // size.
    const auto png = ui::Image::solid(ui::Color::fromRGB255(10, 120, 200), {40, 40}, 1.0)->pngData();
    ASSERT_TRUE(png);
    // The picture is served by the test's own server under a path outside the shop's interface.
    server().onExternal("/pictures/avatar.png",
                        [&](const testing::RecordedRequest&) { return testing::ShopServer::raw(*png, "image/png"); });
    // The user is put together by hand because the picture's address depends on the running
    // server.
    auto user = std::make_shared<KVRUser>();
    user->userID = 9;
    user->isLogin = true;
    user->nickName = "小林";
    user->headImageUrl = server().rootUrl() + "/pictures/avatar.png";
    app->setUser(user);
    answerCounts(base::Json::object());
    auto mine = showMine();
    auto top = header(*mine);
    ASSERT_TRUE(top);
    // The wait looks at the size, since the placeholder could already be an image. The downloaded
    // 40 pixels at scale 2 measure 20.
    ASSERT_TRUE(until([&] {
        auto image = top->userHeaderButton->image();
        return image && image->size().width == 20; // 40 pixels at scale 2
    }));
    EXPECT_EQ(top->userNameLabel->text(), "小林");
}

TEST_F(MineTest, ClosedScreensAreDestroyed) {
    signIn(7, "小林", "13812345678");
    answerCounts(base::Json::object());
    server().replyJson("address/list", base::Json::array());
    server().replyJson("promotion_code/listPromotion", base::Json::array());
    // Weak pointers watch the screens without keeping them alive.
    std::weak_ptr<ui::ViewController> mine, list, editor, vouchers;
    {
        // The strong references to the user centre and the editor end with this block, before the
        // checks.
        auto screen = showMine();
        mine = screen;
        driver.runUntilIdle();
        TTAdressTool::sharedAdressTool().goManageAddressActionViewController(screen);
        driver.runUntilIdle();
        list = app->navigation->topViewController();
        auto edit = std::make_shared<EditAddressViewController>();
        app->navigation->pushViewController(edit, false);
        driver.runUntilIdle();
        // Opening the region picker first includes it and its connections to the editor in what
        // must be released.
        edit->beginRegionEditing();
        editor = edit;
        // This removes the editor and the address list beneath it together; the user centre leaves
        // later, when the stack is replaced.
        app->navigation->popToRootViewController(false);
        TTPromotionCodeTool::sharedtool().goMyPromotionCodeActionViewController(screen);
        driver.runUntilIdle();
        vouchers = app->navigation->topViewController();
        ASSERT_TRUE(settled());
        app->navigation->setViewControllers({app->root}, false);
    }
    ASSERT_TRUE(settled());
    // Gives timers and animations that might still hold a screen time to finish.
    driver.advance(5);
    EXPECT_TRUE(mine.expired());
    EXPECT_TRUE(list.expired());
    EXPECT_TRUE(editor.expired());
    EXPECT_TRUE(vouchers.expired());
}

TEST_F(MineTest, CounterRepliesOfTheWrongKindChangeNothing) {
    signIn(7, "小林", "13812345678");
    // A good reply comes first, so there are counts that the bad ones could damage.
    answerCounts({{"payment", 2}});
    auto mine = showMine();
    ASSERT_TRUE(until([&] { return mine->badgeDict != nullptr; }));
    // An array, a text and null: valid JSON in a successful reply, but not the object the counters
    // are read from.
    for (const auto& data : {base::Json::array({1}), base::Json("x"), base::Json(nullptr)}) {
        answerCounts(data);
        // The number is taken before the reload, so the wait below is for this round's request and
        // not an earlier one.
        const auto asked = requestsTo("order/order_count");
        mine->loadViewInfo();
        ASSERT_TRUE(until([&] { return requestsTo("order/order_count") > asked; }));
        // The request count rises when the server receives the request; this waits until the
        // screen has handled the answer too.
        ASSERT_TRUE(settled());
        ASSERT_TRUE(mine->badgeDict);
        EXPECT_TRUE(mine->badgeDict->is_object());
    }
    EXPECT_EQ(header(*mine)->userNameLabel->text(), "小林");
}

} // namespace
