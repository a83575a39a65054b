// Every posting screen of the rewards takes its success path for a code-1 reply, whatever its data holds: null, or
// no data at all.

#include "tests/rewards/RewardsTestApp.h"

#include <functional>

#include "app/rewards/KVREnterInvitationCodeViewController.h"
#include "app/rewards/KVRExchangeSuccessViewController.h"
#include "app/rewards/KVRExtractFlowViewController.h"
#include "app/rewards/KVRMineFlowViewController.h"
#include "app/rewards/KVRTrafficDetailTableViewCell.h"
#include "app/rewards/KVRVerifyCodeMaskView.h"
#include "platform/base/NotificationCenter.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/TextField.h"

namespace rewardstest {
namespace {

// Signs a member in and gives the screens the answers they load before they post: the invitation's
// flow, the operators with their amounts, and a wallet with a balance of 120 and one task. These
// stay the same throughout; the test replaces only the reply to the post itself.
class DoneRewardsTest : public RewardsScreenTest {
protected:
    void SetUp() override {
        RewardsScreenTest::SetUp();
        signIn();
        // This 30 is what the exchange success screen later shows as "30M".
        server().replyJson("version_three/invitation_code_flow", {{"flow", 30}});
        server().replyJson("version_three/phone_operator",
                           {{"phone_operator_type", 1}, {"china_mobile", {10, 30, 70}}, {"china_unicom", {20}},
                            {"china_telecom", {5}}});
        // The wallet's single task, so it is the one found at traffics.at(0) below.
        const base::Json moments = {{"id", 16}, {"type", 6}, {"is_click", 1},
                                    {"share_url", "https://www.kelvora.example/invite"}};
        server().replyJson("version_three/my_wallet",
                           {{"flow", 120}, {"today_flow", 5}, {"flow_function", base::Json::array({moments})}});
    }
};

TEST_F(DoneRewardsTest, ACodeOneReplyIsASuccessWhateverItsData) {
    // Counts refresh notifications from any sender over the whole test. It is never set back, so
    // the extraction step compares it with a value taken just before its post.
    int refreshes = 0;
    auto observation = base::NotificationCenter::defaultCenter().addObserver(
        KVRMineFlowViewController::kFlowRefreshNotification, nullptr, [&](const base::Notification&) { ++refreshes; });
    struct Screen {
        const char* path;
        // Drives the screen to its post; true when it took its success path.
        std::function<bool()> post;
    };
    // Each entry pairs a path with the steps that lead a newly opened screen to one post there.
    // The lambdas settle after each step that may send a request, because the next step works on
    // what the reply brought. They return a bool instead of asserting, so a failure is reported
    // under the path and reply named by SCOPED_TRACE.
    const std::vector<Screen> screens = {
        {"flow/extract",
         [&] {
             // The steps build on each other: the type is chosen once the first confirmation has
             // settled, the code is typed after the change is confirmed, and sureButtonClicked()
             // comes last.
             auto extraction = open<KVRExtractFlowViewController>(KVRExtractFlowViewController::kIdentifier);
             extraction->confirmClick();
             settled();
             extraction->typeChangeAction(*extraction->buttons[0]);
             extraction->confirmChangeClick();
             settled();
             extraction->maskView->verifyCodeTextField->setText("1234");
             // Taken right before the post: exactly one more refresh must follow, neither none nor
             // two.
             const int before = refreshes;
             extraction->sureButtonClicked();
             settled();
             // The popup closes on a timer, so the clock is moved half a second past it before
             // isOpen() is read.
             driver.advance(KVRVerifyCodeMaskView::kCloseSeconds + 0.5);
             // The wallet is told, the popup closes, the balance the reply did not bring shows empty.
             return refreshes == before + 1 && toastShows(KVRExtractFlowViewController::kExtractedText) &&
                    !extraction->maskView->isOpen() && extraction->flowCountLabel->text().empty();
         }},
        {"flow/invitation_code/input/get",
         [&] {
             auto entry = open<KVREnterInvitationCodeViewController>(KVREnterInvitationCodeViewController::kIdentifier);
             entry->invitationCodeTextField->setText("FRIEND1");
             entry->immediatelyChangeBtnClick();
             settled();
             entry->maskView->verifyCodeTextField->setText("8642");
             entry->sureButtonClicked();
             settled();
             auto success = std::dynamic_pointer_cast<KVRExchangeSuccessViewController>(top());
             // The code and the share address would come with the post's data and must be empty
             // here. The amount still reads "30M", because it comes from the earlier
             // invitation_code_flow reply.
             return success && success->mineInviteCodeLabel->text().empty() && !success->shareUrl &&
                    success->flowCountLabel->text() == "30M" && !entry->maskView->isOpen();
         }},
        {"version_three/check",
         [&] {
             auto wallet = open<KVRMineFlowViewController>(KVRMineFlowViewController::kIdentifier);
             wallet->signInClick();
             settled();
             // The signed-in look, its picture and the toast must not depend on data. The balance
             // label is emptied, as the reply brought no new figure.
             return wallet->checkLabel->text() == KVRMineFlowViewController::kSignedInText &&
                    !wallet->checkButton->isUserInteractionEnabled() && wallet->imageViews[1]->image() &&
                    toastShows("签到成功") && wallet->myFlowLabel->text().empty();
         }},
        {"version_three/flow_function",
         [&] {
             auto wallet = open<KVRMineFlowViewController>(KVRMineFlowViewController::kIdentifier);
             // Makes sure a balance was showing first; without it, the empty label at the end
             // could just mean that the wallet never loaded.
             EXPECT_EQ(wallet->myFlowLabel->text(), "120M");
             // The moments task shares at once and asks for its reward.
             wallet->productCell(*KVRTrafficDetailTableViewCell::create("task"), wallet->traffics.at(0));
             settled();
             return wallet->myFlowLabel->text().empty();
         }},
    };
    // The two shapes differ for code that reads JSON: in one the key is there and holds null, in
    // the other there is no key. With four screens this makes eight runs.
    const std::pair<const char*, base::Json> replies[] = {
        {"null data", {{"code", 1}, {"message", ""}, {"data", nullptr}}},
        {"no data", {{"code", 1}, {"message", ""}}},
    };
    for (const auto& screen : screens) {
        for (const auto& [label, reply] : replies) {
            SCOPED_TRACE(std::string(screen.path) + ", " + label);
            // Clears the record before each run, so the count of exactly one post below cannot
            // include the run before.
            server().clearRequests();
            server().replyEnvelope(screen.path, reply);
            EXPECT_TRUE(screen.post());
            EXPECT_EQ(requestsTo(screen.path), 1u);
            EXPECT_FALSE(toastShows("加载失败，请稍后重试"));
            // Leaves the pushed screens and lets three seconds pass, so the next run opens its
            // screen from the root with this run's requests finished. If they do not finish, the
            // ASSERT ends the test rather than let them mix into the next run.
            app->navigation->popToRootViewController(false);
            driver.advance(3);
            ASSERT_TRUE(settled());
        }
    }
}

} // namespace
} // namespace rewardstest
