// The nickname and gender screens: the nickname's format check and typing limit, and the one-field updates whose
// reply's user becomes current (and only then).

#include "tests/rewards/ProfileTestSupport.h"

#include "app/rewards/EditGenderViewController.h"
#include "app/rewards/EditNickNameViewController.h"
#include "app/rewards/KVRGenderTableViewCell.h"
#include "platform/base/Utf16Text.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/PresentedAlert.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TextField.h"

namespace profiletest {
namespace {

// The tests open a screen for a signed-in user, type or tap as a member would, and compare what
// reached "user/update" with what the app then holds as the current user. The nickname tests share
// `field`, which openNickName fills and retype writes to, so the screen has to be opened before
// anything is typed. Checks made on the device must leave the request count alone. Once the server
// is asked, its answer decides whether the user changes, which toast shows and whether the screen
// closes.
class NicknameGenderTest : public ProfileScreenTest {
protected:
    // Leaves `field` null and fails the test when the scene is not of the expected class, since
    // there is then no field to type into.
    std::shared_ptr<EditNickNameViewController> openNickName() {
        auto screen = pushScene<EditNickNameViewController>(EditNickNameViewController::kIdentifier);
        field = screen ? screen->nickNameTextField.lock() : nullptr;
        EXPECT_TRUE(field);
        return screen;
    }
    void retype(const std::string& text) {
        field->setText("");
        // Typing an empty text may report false; that is accepted, because clearing the field has
        // already done the work.
        ASSERT_TRUE(driver.typeText(field, text) || text.empty());
    }
    // Null when the row has no cell at the moment or its cell is of another class, so callers
    // check it before use.
    std::shared_ptr<KVRGenderTableViewCell> genderCell(EditGenderViewController& screen, int row) {
        return std::dynamic_pointer_cast<KVRGenderTableViewCell>(
            screen.tableView.lock()->cellForRow(ui::IndexPath::forRow(row, 0)));
    }

    // Holds the text field strongly, while the screen hands it out as a weak pointer.
    std::shared_ptr<ui::TextField> field;
};

TEST_F(NicknameGenderTest, TheFormatTakesFourOrMoreLettersDigitsIdeographsUnderscoresAndHyphens) {
    // The refused texts fail for different reasons: "abc" is too short, "a b c d" is long enough
    // but has spaces inside, the full-width letters are not plain ones, and the emoji is no
    // ideograph. The accepted 龥 is U+9FA5, so a range ending just below it would fail here.
    const std::pair<const char*, bool> cases[] = {
        {"abcd", true},      {"小明同学", true}, {"user_01-x", true}, {"abc", false},  {"a b c d", false},
        {"", false},         {"abcd!", false},   {"ＡＢＣＤ", false}, {"abc😀", false}, {"龥龥龥龥", true},
    };
    for (const auto& [text, valid] : cases) EXPECT_EQ(EditNickNameViewController::isValid(text), valid) << text;
    EXPECT_EQ(EditNickNameViewController::nickNameToSend("  abcd \n"), "abcd");
    // Only typing stops at twenty units: a longer nickname already held is sent whole.
    const std::string longer = std::string(19, 'a') + "😀b";
    // 19 + 2 + 1 = 22 UTF-16 units, as the emoji takes two. A cut at twenty would fall in the
    // middle of the emoji.
    EXPECT_EQ(EditNickNameViewController::nickNameToSend(" " + longer), longer);
}

TEST_F(NicknameGenderTest, TypingStopsAtTwentyUnitsAndTheReturnKeyInsertsNothing) {
    signIn(7, "小林");
    auto screen = openNickName();
    EXPECT_EQ(field->text(), "小林") << "the field starts with the user's nickname";
    field->setText("");
    ASSERT_TRUE(field->becomeFirstResponder());
    // A paste of 25 characters leaves the first 20.
    EXPECT_FALSE(field->insertText("abcdefghijklmnopqrstuvwxy"));
    // insertText answers false although twenty characters went in, so the text has to be read to
    // see what happened.
    EXPECT_EQ(field->text(), "abcdefghijklmnopqrst");
    // Typing at the end of a full field changes nothing; inside, the character goes in and the last one drops.
    EXPECT_FALSE(field->insertText("z"));
    EXPECT_EQ(field->text(), "abcdefghijklmnopqrst");
    // The cursor stands after the "a" with nothing selected. The "Z" makes 21 units and the
    // closing "t" drops off.
    field->setSelectedRange({1, 0});
    EXPECT_FALSE(field->insertText("Z"));
    EXPECT_EQ(field->text(), "aZbcdefghijklmnopqrs");
    // The return key never inserts a line break, nor saves.
    EXPECT_FALSE(field->insertText("\n"));
    EXPECT_EQ(field->text(), "aZbcdefghijklmnopqrs");
    // An emoji that would end past the limit is left out whole.
    field->setText(std::string(19, 'a'));
    // 19 units are held and the emoji needs two, which makes 21. Taking half of its surrogate pair
    // would leave text that is not valid UTF-8.
    field->setSelectedRange({19, 0});
    EXPECT_FALSE(field->insertText("😀"));
    EXPECT_EQ(field->text(), std::string(19, 'a'));
    EXPECT_TRUE(base::isValidUtf8(field->text()));
    EXPECT_EQ(requestsTo("user/update"), 0u);
}

TEST_F(NicknameGenderTest, AValidNicknameIsSentTrimmedAndTheReplysUserBecomesCurrent) {
    signIn(7, "小林");
    auto screen = openNickName();
    retype("  abcd  ");
    server().replyJson("user/update", userReply(7, "abcd"));
    ASSERT_TRUE(driver.tap("确定"));
    ASSERT_TRUE(until([&] { return requestsTo("user/update") == 1; }));
    ASSERT_TRUE(settled());
    const auto sent = server().lastRequest("user/update");
    EXPECT_EQ(sent->field("nick_name"), "abcd");
    EXPECT_EQ(sent->field("access_token"), "token-7");
    // The token checked above is not in this set, so ownFields leaves it out; the nickname is the
    // one profile field sent.
    EXPECT_EQ(ownFields(*sent), std::set<std::string>{"nick_name"});
    EXPECT_EQ(currentUser()->nickName, "abcd");
    EXPECT_TRUE(currentUser()->isLogin) << "the signed-in flag of the user it replaced";
    EXPECT_EQ(mineReloads, 1);
    EXPECT_TRUE(driver.isShowing("修改昵称成功"));
    EXPECT_EQ(top(), app->root) << "back to the screen before";
}

TEST_F(NicknameGenderTest, InvalidOrEmptyNicknamesAreRefusedHereAndRefusalsKeepTheUser) {
    signIn(7, "小林");
    auto screen = openNickName();
    // Too short, spaces inside, and nothing left once trimmed.
    for (const char* text : {"abc", "a b c d", "   "}) {
        retype(text);
        screen->editNickName();
        driver.runUntilIdle();
        ASSERT_FALSE(driver.alerts().empty()) << text;
        EXPECT_EQ(driver.alerts().back()->alertTitle(), "提示");
        EXPECT_EQ(driver.alerts().back()->alertMessage(), "昵称格式不匹配");
        // The screen's own button has the same title, so the alert's is tapped by a call of its
        // own. The alert has to go before the next text is tried.
        ASSERT_TRUE(driver.tapAlertButton("确定"));
        EXPECT_EQ(field->text(), text) << "the field keeps the text for correcting";
    }
    EXPECT_EQ(requestsTo("user/update"), 0u);

    // The server's refusals: the held user stays, the screen too, and each says why.
    struct Refusal {
        base::Json reply;
        const char* toast;
    };
    // The second refusal has an empty message, so the general failure text stands in for it.
    const Refusal refusals[] = {
        {base::Json{{"code", 1002}, {"message", "昵称已被占用"}, {"data", nullptr}}, "昵称已被占用"},
        {base::Json{{"code", 0}, {"message", ""}, {"data", base::Json::object()}}, "加载失败，请稍后重试"},
    };
    // Four ideographs are just enough for the format check, so the request goes out. Typing once
    // serves both rounds, because a refusal leaves the screen open.
    retype("新昵称呀");
    for (const auto& refusal : refusals) {
        SCOPED_TRACE(refusal.reply.dump());
        server().replyEnvelope("user/update", refusal.reply);
        const auto before = requestsTo("user/update");
        ASSERT_TRUE(driver.tap("确定"));
        ASSERT_TRUE(until([&] { return requestsTo("user/update") > before; }));
        ASSERT_TRUE(settled());
        EXPECT_EQ(currentUser()->nickName, "小林");
        EXPECT_EQ(currentUser()->userID, 7);
        EXPECT_EQ(top(), screen);
        EXPECT_TRUE(driver.isShowing(refusal.toast));
        EXPECT_FALSE(driver.isShowing("修改昵称成功"));
        // Without this wait, a toast left from the first round could still be showing during the
        // second.
        driver.advance(3); // the toast goes before the next refusal
        EXPECT_FALSE(driver.isShowing(refusal.toast));
    }
    EXPECT_EQ(mineReloads, 0);
}

// The server did the change but sent no user object back: a success, and the held user is kept rather than replaced
// by an empty one.
TEST_F(NicknameGenderTest, ASuccessWithoutAUserObjectSucceedsAndKeepsTheSignedInUser) {
    // Null data, a list where the user should be, and no data at all. The second also sends its
    // code as the text "1", which must count as success too.
    const base::Json replies[] = {base::Json{{"code", 1}, {"message", ""}, {"data", nullptr}},
                                  base::Json{{"code", "1"}, {"message", ""}, {"data", base::Json::array()}},
                                  base::Json{{"code", 1}, {"message", ""}}};
    for (const auto& reply : replies) {
        SCOPED_TRACE(reply.dump());
        signIn(7, "小林");
        // The counter belongs to the fixture and would otherwise carry over from the round before.
        mineReloads = 0;
        openNickName();
        retype("新昵称呀");
        server().replyEnvelope("user/update", reply);
        const auto before = requestsTo("user/update");
        ASSERT_TRUE(driver.tap("确定"));
        ASSERT_TRUE(until([&] { return requestsTo("user/update") > before; }));
        ASSERT_TRUE(settled());
        EXPECT_TRUE(driver.isShowing("修改昵称成功"));
        EXPECT_EQ(top(), app->root) << "back to the screen before";
        EXPECT_EQ(mineReloads, 1);
        ASSERT_TRUE(currentUser());
        EXPECT_EQ(currentUser()->userID, 7);
        EXPECT_EQ(currentUser()->access_token, "token-7");
        EXPECT_TRUE(currentUser()->isLogin);
        driver.advance(3);

        auto gender = pushScene<EditGenderViewController>(EditGenderViewController::kIdentifier);
        ASSERT_TRUE(gender);
        ASSERT_TRUE(driver.tap("女"));
        // The nickname's update already took the count to before + 1, so the gender's is the one
        // after it. The reply set for the nickname answers this request as well.
        ASSERT_TRUE(until([&] { return requestsTo("user/update") > before + 1; }));
        ASSERT_TRUE(settled());
        EXPECT_TRUE(driver.isShowing("修改成功"));
        EXPECT_EQ(currentUser()->userID, 7);
        EXPECT_TRUE(currentUser()->isLogin);
        EXPECT_EQ(top(), gender) << "the gender screen stays";
        EXPECT_EQ(mineReloads, 1) << "a gender is not told to the user centre";
        // The gender screen does not close itself after a success, so it is popped here to start
        // the next round from the root.
        app->navigation->popToRootViewController(false);
        driver.advance(3);
    }
}

TEST_F(NicknameGenderTest, TheGenderRowMarksTheUsersCodeAndATapSendsAnother) {
    signIn(7, "小林");
    auto screen = pushScene<EditGenderViewController>(EditGenderViewController::kIdentifier);
    ASSERT_TRUE(screen);
    EXPECT_EQ(screen->title(), "修改性别");
    for (int row = 0; row < 3; ++row) {
        auto cell = genderCell(*screen, row);
        ASSERT_TRUE(cell);
        EXPECT_FALSE(cell->genderSelected()) << "gender 0 marks no row";
        // The image view is the row's accessory even while unmarked, so its presence says nothing
        // about the choice.
        EXPECT_EQ(cell->accessoryView(), std::static_pointer_cast<ui::View>(cell->cellImageView()));
    }
    EXPECT_EQ(genderCell(*screen, 2)->textLabel()->text(), "保密");

    base::Json secret = userReply(7, "小林");
    // The mark follows the user in the reply, so the reply has to carry the new code. Row 2 sends
    // 3, one more than its index.
    secret["gender"] = 3;
    server().replyJson("user/update", secret);
    ASSERT_TRUE(driver.tap("保密"));
    ASSERT_TRUE(until([&] { return requestsTo("user/update") == 1; }));
    ASSERT_TRUE(settled());
    EXPECT_EQ(server().lastRequest("user/update")->field("gender"), "3");
    EXPECT_EQ(currentUser()->gender, 3);
    EXPECT_TRUE(currentUser()->isLogin);
    EXPECT_TRUE(genderCell(*screen, 2)->genderSelected());
    EXPECT_TRUE(driver.isShowing("修改成功"));
    EXPECT_EQ(top(), screen) << "the gender screen stays";
    EXPECT_EQ(mineReloads, 0) << "the user centre reloads when it shows again";

    // The marked row sends nothing; a refusal keeps the user and the mark.
    ASSERT_TRUE(driver.tap("保密"));
    // Lets pending work finish first, so a request sent by mistake would be in the count.
    driver.runUntilIdle();
    EXPECT_EQ(requestsTo("user/update"), 1u);
    server().replyJson("user/update", nullptr, 1003, "性别不正确");
    ASSERT_TRUE(driver.tap("男"));
    ASSERT_TRUE(until([&] { return requestsTo("user/update") == 2; }));
    ASSERT_TRUE(settled());
    EXPECT_EQ(server().lastRequest("user/update")->field("gender"), "1");
    // The request carried 1, yet the user keeps 3: the new code is not taken over before the
    // server accepts it.
    EXPECT_EQ(currentUser()->gender, 3);
    EXPECT_TRUE(driver.isShowing("性别不正确"));
}

} // namespace
} // namespace profiletest
