// The profile editor against the loopback shop: the rows drawn from the user the server describes on every
// appearance, the birthday picker, the avatar upload and its update, and the phone binding.

#include "tests/rewards/ProfileTestSupport.h"
#include "tests/api/HandledReplies.h"


#include "app/account/KVRBindingPhoneNumVController.h"
#include "app/account/KVRPhoneNumViewController.h"
#include "app/kit/TTSettingImageArrowItem.h"
#include "app/kit/TTSettingLabelArrowItem.h"
#include "app/kit/TTSettingLabelItem.h"
#include "app/rewards/EditNickNameViewController.h"
#include "app/rewards/TTImageArrowCell.h"
#include "app/rewards/UserInfoViewController.h"
#include "platform/base/Calendar.h"
#include "platform/base/DateFormatter.h"
#include "platform/media/ImagePicker.h"
#include "platform/ui/DatePicker.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TableViewCell.h"
#include "platform/ui/TextField.h"
#include "platform/ui/Toolbar.h"

namespace profiletest {
namespace {

class ProfileEditorTest : public ProfileScreenTest {
protected:
    void SetUp() override {
        ProfileScreenTest::SetUp();
        media::ImagePicker::resetForTesting();
    }
    void TearDown() override {
        media::ImagePicker::resetForTesting();
        ProfileScreenTest::TearDown();
    }

    // Opens the profile with "user/detail" answering `described` and waits for the rows.
    std::shared_ptr<UserInfoViewController> openProfile(const base::Json& described) {
        server().replyJson("user/detail", described);
        const auto before = requestsTo("user/detail");
        auto screen = pushScene<UserInfoViewController>(UserInfoViewController::kIdentifier);
        EXPECT_TRUE(until([&] { return requestsTo("user/detail") > before; }));
        EXPECT_TRUE(settled());
        return screen;
    }
    // The detail text of a label-arrow row.
    static std::string detailOf(const UserInfoViewController& screen, std::size_t section, std::size_t row) {
        auto item = std::dynamic_pointer_cast<TTSettingLabelArrowItem>(screen.dataList.at(section).items.at(row));
        return item && item->detailTitle ? *item->detailTitle : "<none>";
    }
    void tapRow(UserInfoViewController& screen, int section, int row) {
        auto cell = screen.tableView()->cellForRow(ui::IndexPath::forRow(row, section));
        ASSERT_TRUE(cell) << section << "," << row;
        ASSERT_TRUE(driver.tap(cell));
        driver.runUntilIdle();
    }
    // The avatar row's sheet, "相册" and the scripted photo, until the upload's answers are handled. Whatever the
    // previous pick left moving (the picker going away, the profile reloading) settles first.
    void pickAvatarFromLibrary(UserInfoViewController& screen, const std::shared_ptr<ui::Image>& photo) {
        driver.advance(1.0);
        ASSERT_TRUE(settled());
        const auto uploads = requestsTo("image/upload");
        media::ImagePicker::setNextPick(photo);
        tapRow(screen, 0, 0);
        ASSERT_TRUE(driver.tapAlertButton("相册"));
        // The sheet goes away before its button's action runs; then the picker comes up and answers at once.
        for (int step = 0; step < 10 && requestsTo("image/upload") == uploads; ++step) driver.advance(0.25);
        ASSERT_TRUE(until([&] { return requestsTo("image/upload") > uploads; }));
        ASSERT_TRUE(settled());
    }
    static double dayOf(int year, int month, int day) {
        return *base::Calendar::date({year, month, day, 12, 0, 0, 0, 5});
    }
};

TEST_F(ProfileEditorTest, RowsFollowTheUserTheServerDescribes) {
    signIn(7, "小林");
    base::Json described = userReply(7, "小林林");
    described["gender"] = 2;
    described["birthday"] = "19900307";
    auto screen = openProfile(described);
    ASSERT_TRUE(screen);

    // The reply's user is current, still signed in, and the user centre was told.
    EXPECT_EQ(currentUser()->nickName, "小林林");
    EXPECT_TRUE(currentUser()->isLogin);
    EXPECT_GE(mineReloads, 1);

    ASSERT_EQ(screen->dataList.size(), 2u);
    ASSERT_EQ(screen->dataList[0].items.size(), 5u);
    EXPECT_EQ(std::dynamic_pointer_cast<TTSettingLabelItem>(screen->dataList[0].items[1])->text(), "13812345678");
    EXPECT_EQ(detailOf(*screen, 0, 2), "小林林");
    EXPECT_EQ(detailOf(*screen, 0, 3), "女");
    EXPECT_EQ(detailOf(*screen, 0, 4), "1990年3月7日");
    EXPECT_EQ(detailOf(*screen, 1, 0), "已绑定");
    EXPECT_TRUE(driver.isShowing("1990年3月7日"));
    EXPECT_TRUE(std::dynamic_pointer_cast<TTImageArrowCell>(screen->tableView()->cellForRow(ui::IndexPath::forRow(0, 0))));
    EXPECT_DOUBLE_EQ(screen->tableView()->rectForRow(ui::IndexPath::forRow(0, 0)).height(), 75);
    EXPECT_DOUBLE_EQ(screen->tableView()->rectForRow(ui::IndexPath::forRow(1, 0)).height(), 45);
}

TEST_F(ProfileEditorTest, TextsOfUnsetAndUnreadableValuesAreEmpty) {
    EXPECT_EQ(UserInfoViewController::birthdayText("20001231"), "2000年12月31日");
    EXPECT_EQ(UserInfoViewController::birthdayText("19900307"), "1990年3月7日");
    for (const char* unreadable : {"", "1990", "19901340", "abcdefgh", "1990030712"}) {
        EXPECT_FALSE(UserInfoViewController::birthdayText(unreadable)) << unreadable;
    }

    signIn(7, "小林", std::nullopt);
    base::Json described = userReply(7, "小林", "");
    described["gender"] = 9;
    described["birthday"] = "1990";
    auto screen = openProfile(described);
    EXPECT_EQ(std::dynamic_pointer_cast<TTSettingLabelItem>(screen->dataList[0].items[1])->text(), "");
    EXPECT_EQ(detailOf(*screen, 0, 3), "") << "a code outside 0 to 3";
    EXPECT_EQ(detailOf(*screen, 0, 4), "");
    EXPECT_EQ(detailOf(*screen, 1, 0), "");

    // Without a number the phone row leads to the binding screen.
    tapRow(*screen, 1, 0);
    EXPECT_TRUE(std::dynamic_pointer_cast<KVRBindingPhoneNumVController>(driver.visibleViewController()));
}

TEST_F(ProfileEditorTest, ABoundNumberShowsMaskedAndEveryAppearanceReloadsTheUser) {
    signIn(7, "小林");
    auto screen = openProfile(userReply(7, "小林"));
    tapRow(*screen, 1, 0);
    auto bound = std::dynamic_pointer_cast<KVRPhoneNumViewController>(driver.visibleViewController());
    ASSERT_TRUE(bound);
    EXPECT_TRUE(driver.isShowing("138****5678"));
    // Back from the modal screen, the profile asks for the user again.
    bound->dismissViewController(false);
    ASSERT_TRUE(until([&] { return requestsTo("user/detail") == 2; }));
    ASSERT_TRUE(settled());

    // The nickname row opens its screen; back on the profile the user is asked for again.
    tapRow(*screen, 0, 2);
    auto nickName = std::dynamic_pointer_cast<EditNickNameViewController>(top());
    ASSERT_TRUE(nickName);
    server().replyJson("user/detail", userReply(7, "改过的"));
    app->navigation->popViewController(false);
    ASSERT_TRUE(until([&] { return requestsTo("user/detail") == 3; }));
    ASSERT_TRUE(settled());
    EXPECT_EQ(detailOf(*screen, 0, 2), "改过的");
}

TEST_F(ProfileEditorTest, AFailedReloadKeepsTheUserAndStillBuildsTheRows) {
    signIn(7, "小林");
    testing::ShopServer::Reply dropped;
    dropped.closeConnection = true;
    server().reply("user/detail", dropped);
    auto screen = pushScene<UserInfoViewController>(UserInfoViewController::kIdentifier);
    ASSERT_TRUE(until([&] { return requestsTo("user/detail") == 1; }));
    ASSERT_TRUE(settled());
    EXPECT_EQ(detailOf(*screen, 0, 2), "小林");
    EXPECT_TRUE(driver.isShowing(TTBaseTableViewController::kNetworkNotAvailableText));
    EXPECT_TRUE(driver.progressHuds().empty());

    // A refusal, and a success without a user object, change nothing either.
    for (const base::Json& reply : {base::Json{{"code", 1001}, {"message", "请先登录"}, {"data", nullptr}},
                                    base::Json{{"code", 1}, {"message", ""}, {"data", "not a user"}},
                                    base::Json{{"code", 1}, {"message", ""}}}) {
        server().replyEnvelope("user/detail", reply);
        screen->loadUser();
        ASSERT_TRUE(settled());
        EXPECT_EQ(currentUser()->nickName, "小林") << reply.dump();
        EXPECT_EQ(currentUser()->userID, 7);
        EXPECT_EQ(detailOf(*screen, 0, 2), "小林");
    }
}

TEST_F(ProfileEditorTest, TheBirthdayWheelFillsTheRowAndDoneSendsTheDay) {
    signIn(7, "小林");
    auto screen = openProfile(userReply(7, "小林"));
    tapRow(*screen, 0, 4);
    ASSERT_TRUE(screen->datePicker);
    ASSERT_TRUE(screen->textField && screen->textField->isFirstResponder());
    EXPECT_TRUE(driver.findById("birthdayPanel"));
    const double now = driver.clock().now();
    EXPECT_DOUBLE_EQ(screen->datePicker->date(), now) << "no birthday: the wheel starts today";
    EXPECT_EQ(screen->datePicker->maximumDate(), now);

    screen->datePicker->selectDateAsUser(dayOf(2000, 3, 7));
    EXPECT_EQ(detailOf(*screen, 0, 4), "2000年3月7日");
    // No day after today can be chosen.
    screen->datePicker->selectDateAsUser(now + 40 * 86400.0);
    EXPECT_EQ(detailOf(*screen, 0, 4), base::formatDate(now, "yyyy年M月d日"));

    screen->datePicker->selectDateAsUser(dayOf(2000, 3, 7));
    EXPECT_EQ(detailOf(*screen, 0, 4), "2000年3月7日");
    EXPECT_TRUE(driver.isShowing("2000年3月7日"));

    base::Json updated = userReply(7, "小林");
    updated["birthday"] = "20000307";
    server().replyJson("user/update", updated);
    const int reloadsBefore = mineReloads;
    ASSERT_TRUE(driver.tap("完成"));
    ASSERT_TRUE(until([&] { return requestsTo("user/update") == 1; }));
    ASSERT_TRUE(settled());
    const auto sent = server().lastRequest("user/update");
    EXPECT_EQ(sent->field("birthday"), "20000307");
    EXPECT_EQ(ownFields(*sent), std::set<std::string>{"birthday"});
    EXPECT_EQ(currentUser()->birthday, "20000307");
    EXPECT_TRUE(currentUser()->isLogin);
    EXPECT_TRUE(driver.isShowing("修改生日成功"));
    EXPECT_FALSE(driver.findById("birthdayPanel"));
    EXPECT_EQ(mineReloads, reloadsBefore) << "a birthday is not told to the user centre";
}

TEST_F(ProfileEditorTest, TheWheelOpensAtTheStoredBirthday) {
    signIn(7, "小林");
    struct Case {
        const char* stored;
        const char* row;
        int year, month, day;
    };
    // One-digit months and days as the row shows them, and two-digit ones.
    const Case cases[] = {{"19900307", "1990年3月7日", 1990, 3, 7},
                          {"20001201", "2000年12月1日", 2000, 12, 1},
                          {"19851123", "1985年11月23日", 1985, 11, 23}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        base::Json described = userReply(7, "小林");
        described["birthday"] = c.stored;
        auto screen = openProfile(described);
        ASSERT_EQ(detailOf(*screen, 0, 4), c.row);
        tapRow(*screen, 0, 4);
        ASSERT_TRUE(screen->datePicker);
        EXPECT_EQ(base::formatDate(screen->datePicker->date(), "yyyy-MM-dd"),
                  base::formatDate(dayOf(c.year, c.month, c.day), "yyyy-MM-dd"))
            << "the wheel starts at the stored day, not today";
        // "完成" without turning the wheel sends the stored day back.
        server().replyJson("user/update", described);
        const auto before = requestsTo("user/update");
        screen->doneClicked();
        ASSERT_TRUE(until([&] { return requestsTo("user/update") == before + 1; }));
        ASSERT_TRUE(settled());
        EXPECT_EQ(server().lastRequest("user/update")->field("birthday"), c.stored);
        app->navigation->popToRootViewController(false);
        driver.advance(2);
    }
}

TEST_F(ProfileEditorTest, ARefusedOrFailedAvatarUploadStoresNothing) {
    signIn(7, "小林");
    auto screen = openProfile(userReply(7, "小林"));
    struct Case {
        const char* label;
        testing::ShopServer::Reply reply;
        const char* toast;
    };
    const Case cases[] = {
        {"refused", testing::ShopServer::envelope(nullptr, 1007, "图片太大"), "图片太大"},
        {"no answer", testing::ShopServer::raw("", "text/plain", 503), "网络连接失败，请检查网络稍后重试"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        server().reply("image/upload", c.reply);
        pickAvatarFromLibrary(*screen, ui::Image::solid(ui::Color::white(), {20, 20}, 1.0));
        EXPECT_TRUE(driver.isShowing(c.toast));
        EXPECT_FALSE(driver.isShowing("上传成功"));
        EXPECT_EQ(requestsTo("user/update"), 0u) << "no avatar to store";
        EXPECT_FALSE(currentUser()->headImageUrl && !currentUser()->headImageUrl->empty());
        auto avatar = std::dynamic_pointer_cast<TTSettingImageArrowItem>(screen->dataList.at(0).items.at(0));
        ASSERT_TRUE(avatar);
        EXPECT_FALSE(avatar->detailImageURL && !avatar->detailImageURL->empty());
    }
}

TEST_F(ProfileEditorTest, ARefusedBirthdayKeepsTheUserAndDoneWithoutADateSendsNothing) {
    signIn(7, "小林");
    auto screen = openProfile(userReply(7, "小林"));
    // Done with an empty row: there is no date to send.
    tapRow(*screen, 0, 4);
    screen->doneClicked();
    driver.runUntilIdle();
    EXPECT_EQ(requestsTo("user/update"), 0u);

    tapRow(*screen, 0, 4);
    screen->datePicker->selectDateAsUser(dayOf(1999, 12, 1));
    server().replyJson("user/update", nullptr, 1004, "生日格式不正确");
    screen->doneClicked();
    ASSERT_TRUE(until([&] { return requestsTo("user/update") == 1; }));
    ASSERT_TRUE(settled());
    EXPECT_EQ(server().lastRequest("user/update")->field("birthday"), "19991201");
    EXPECT_TRUE(driver.isShowing("生日格式不正确"));
    EXPECT_FALSE(currentUser()->birthday && !currentUser()->birthday->empty());
}

TEST_F(ProfileEditorTest, APickedPhotoIsUploadedThenStoredOnTheUser) {
    signIn(7, "小林");
    auto screen = openProfile(userReply(7, "小林"));
    const std::string picture = server().rootUrl() + "/up/1.jpg";
    server().replyJson("image/upload", {{"url", picture}, {"thumb", picture + "?thumb"}});
    base::Json updated = userReply(7, "小林");
    updated["headimgurl"] = picture;
    server().replyJson("user/update", updated);

    pickAvatarFromLibrary(*screen, ui::Image::solid(ui::Color::fromRGB255(200, 40, 40), {64, 48}, 1.0));
    ASSERT_EQ(requestsTo("user/update"), 1u);

    const auto upload = server().lastRequest("image/upload");
    ASSERT_TRUE(upload);
    ASSERT_EQ(upload->files.size(), 1u);
    EXPECT_EQ(upload->files[0].fieldName, "image");
    EXPECT_EQ(upload->files[0].fileName, "");
    EXPECT_EQ(upload->files[0].contentType, "image/jpeg");
    EXPECT_TRUE(upload->files[0].bytes.starts_with("\xFF\xD8"));
    EXPECT_EQ(server().lastRequest("user/update")->field("avatar"), picture);
    EXPECT_EQ(currentUser()->headImageUrl, picture);
    EXPECT_EQ(screen->avatarItem->detailImageURL, picture + "?thumb");
    EXPECT_TRUE(driver.isShowing("上传成功"));
}

// Coming back from the sheet and from the picker reloads the profile. A reload answering after the upload but before
// the new address is stored is older than the new picture: it puts the old avatar back neither on the row nor on the
// user.
TEST_F(ProfileEditorTest, AProfileReloadAnsweringAfterTheUploadLeavesTheNewAvatar) {
    signIn(7, "小林");
    auto screen = openProfile(userReply(7, "小林"));
    ASSERT_TRUE(screen);
    driver.advance(1.0);
    ASSERT_TRUE(settled());
    const std::string picture = server().rootUrl() + "/up/2.jpg";
    server().replyJson("image/upload", {{"url", picture}, {"thumb", picture + "?thumb"}});
    base::Json updated = userReply(7, "小林");
    updated["headimgurl"] = picture;
    server().replyJson("user/update", updated);
    // The upload answers once both reloads are asked; they answer once the shop is asked to store the new avatar,
    // and that answer waits for the test.
    const auto upload = server().holdReplies("image/upload");
    const auto reloads = server().holdReplies("user/detail");
    const auto update = server().holdReplies("user/update");
    const apitest::HandledReplies reloadsHandled("user/detail");

    media::ImagePicker::setNextPick(ui::Image::solid(ui::Color::fromRGB255(20, 90, 200), {32, 32}, 1.0));
    tapRow(*screen, 0, 0);
    ASSERT_TRUE(driver.tapAlertButton("相册"));
    // The sheet goes away before its button's action runs; then the picker comes up, answers at once and goes.
    driver.advance(2.5);
    ASSERT_TRUE(until([&] { return upload->held() == 1 && reloads->held() == 2; }))
        << upload->held() << " uploads and " << reloads->held() << " reloads asked";
    upload->open();
    ASSERT_TRUE(until([&] { return update->held() == 1; }));
    EXPECT_EQ(screen->avatarItem->detailImageURL, picture + "?thumb");
    reloads->open();
    ASSERT_TRUE(until([&] { return reloadsHandled.count() == 2; })) << reloadsHandled.count() << " reloads answered";
    driver.runUntilIdle();
    EXPECT_EQ(requestsTo("user/update"), 1u);
    EXPECT_EQ(screen->avatarItem->detailImageURL, picture + "?thumb");

    update->open();
    ASSERT_TRUE(settled());
    EXPECT_EQ(currentUser()->headImageUrl, picture);
    EXPECT_EQ(screen->avatarItem->detailImageURL, picture + "?thumb");
}

TEST_F(ProfileEditorTest, ARefusedAvatarUpdateLeavesTheUserAndNoCameraSaysSo) {
    signIn(7, "小林");
    auto screen = openProfile(userReply(7, "小林"));
    server().replyJson("image/upload", {{"url", "http://img.example/2.jpg"}});
    server().replyJson("user/update", nullptr, 1005, "头像地址不正确");
    pickAvatarFromLibrary(*screen, ui::Image::solid(ui::Color::white(), {20, 20}, 1.0));
    ASSERT_EQ(requestsTo("user/update"), 1u);
    // The upload itself puts the new address on the user; the refused update leaves it so until the next reload
    // brings the server's back.
    EXPECT_EQ(currentUser()->headImageUrl, "http://img.example/2.jpg");
    EXPECT_EQ(screen->avatarItem->detailImageURL.value_or(""), "") << "no thumbnail came: the row shows its placeholder";

    // An upload reply without an address stores nothing and sends no update.
    server().replyJson("image/upload", {{"thumb", "http://img.example/3.jpg"}});
    pickAvatarFromLibrary(*screen, ui::Image::solid(ui::Color::white(), {20, 20}, 1.0));
    ASSERT_EQ(requestsTo("image/upload"), 2u);
    EXPECT_EQ(requestsTo("user/update"), 1u);
    EXPECT_TRUE(driver.isShowing("上传失败"));

    media::ImagePicker::setCameraAvailable(false);
    driver.advance(1.0);
    ASSERT_TRUE(settled());
    tapRow(*screen, 0, 0);
    ASSERT_TRUE(driver.tapAlertButton("拍照"));
    driver.advance(0.5);
    EXPECT_TRUE(driver.isShowing("相机不可用"));
    EXPECT_FALSE(std::dynamic_pointer_cast<media::ImagePicker>(app->navigation->presentedViewController()));
    EXPECT_EQ(requestsTo("image/upload"), 2u);
}

} // namespace
} // namespace profiletest
