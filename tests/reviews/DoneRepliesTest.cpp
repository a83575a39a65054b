// Every posting screen of the reviews and after-sales takes its success path for a code-1 reply, whatever its data
// holds: null, or no data at all.

#include "tests/reviews/ReviewTestSupport.h"

#include <algorithm>
#include <functional>

#include "app/api/records/KVROrder.h"
#include "app/kit/IWTextView.h"
#include "app/reviews/AfterMarketAllProgressCell.h"
#include "app/reviews/KVRAddCommentController.h"
#include "app/reviews/KVRAfterMarketScrollView.h"
#include "app/reviews/KVRAfterMarketViewController.h"
#include "app/reviews/KVRAfterSalesUploadNoVIew.h"
#include "app/reviews/KVRApplyAfterSaleServiceViewController.h"
#include "app/reviews/KVRCommentAddViewController.h"
#include "app/reviews/KVRWaitCommentViewController.h"
#include "app/reviews/StartLevelView.h"
#include "app/reviews/addCommentDelegate.h"
#include "platform/ui/PickerView.h"
#include "platform/ui/TextHud.h"

namespace {

using reviewtest::ReviewScreenTest;

// One item for three uses: the review list serves it, the review form opens with it and the share
// is reported for it.
const base::Json kPostedItem = {{"order_no", "KV3"},
                          {"product_id", 1003},
                          {"order_item_id", 9003},
                          {"product_name", "镜架"},
                          {"products", base::Json::array()}};

// Keeps one entry for each call, so comparing the whole list checks both the product id and that
// the delegate was told exactly once.
class RecordingReviewDelegate : public addCommentDelegate {
public:
    void addCommentFinishedWithProId(const std::string& productId) override { productIds.push_back(productId); }
    std::vector<std::string> productIds;
};

class DoneRepliesTest : public ReviewScreenTest {
protected:
    // Sets the lists that the screens load when they open. The base fixture goes first, as the
    // server belongs to it. The one application in "afterSales/list" is what the waybill case
    // picks as its first row.
    void SetUp() override {
        ReviewScreenTest::SetUp();
        server().replyJson("order/uncommented_list", {{"order_item_list", base::Json::array({kPostedItem})}});
        server().replyJson("order/paiedList", base::Json::array());
        server().replyJson("afterSales/list",
                           base::Json::array({{{"service_no", "SH1"}, {"product_name", "镜架"}, {"state", 10}}}));
    }
    // Either of the two failure messages counts: one is for a reply the app cannot use, the other
    // for one it cannot read.
    bool failureShown() { return toastShown("加载失败，请稍后重试") || toastShown("网络异常，请检查网络后重试"); }
    // The application and the waybill screens both announce success with this same text, so one
    // helper serves both.
    bool successAlertShown() {
        for (const auto& alert : driver.alerts()) {
            if (alert->alertMessage() == "售后服务申请成功！") return true;
        }
        return false;
    }
};

// Runs five screens against two replies, ten runs in all. Each screen must take a reply with code
// 1 as success without looking for anything in its data.
TEST_F(DoneRepliesTest, ACodeOneReplyIsASuccessWhateverItsData) {
    struct Screen {
        const char* path;
        // Drives the screen to its post and back; true when it took its success path.
        std::function<bool()> post;
    };
    // Each entry builds its own screen from scratch, because a successful post closes or changes
    // the screen and the second reply needs a fresh one.
    const std::vector<Screen> screens = {
        {"comment/add",
         [&] {
             auto form = std::make_shared<KVRCommentAddViewController>();
             form->getCommentDict(kPostedItem);
             push(form);
             EXPECT_TRUE(settled());
             // Text is all the test enters; it taps no star and adds no photo before submitting.
             form->textView->setText("好");
             form->submit();
             EXPECT_TRUE(settled());
             // The form closes with its message, shown on itself, so a second tap cannot post the review again.
             const auto huds = ui::TextHud::allHudsIn(form->view());
             // The message is searched for on the form's own view, which the local pointer keeps
             // alive after the form has left the navigation.
             const bool posted = std::any_of(huds.begin(), huds.end(),
                                             [](const auto& hud) { return hud->text() == "评论成功！"; });
             return app->navigation->topViewController() != form && posted;
         }},
        {"comment/comment_add",
         [&] {
             // A new delegate for each run, so its list starts empty and a call from the run
             // before cannot count.
             auto delegate = std::make_shared<RecordingReviewDelegate>();
             auto quick = std::make_shared<KVRAddCommentController>();
             quick->setOrder(KVROrder::orderWithDict(
                 {{"order_no", "KV5"}, {"status", 30},
                  {"items", base::Json::array({{{"product_id", 1024}, {"order_item_id", 5511}}})}}));
             quick->setDelegate(delegate);
             push(quick);
             EXPECT_TRUE(settled());
             quick->textView->setText("很好");
             // The star is tapped through the rating view, as the member would do, before the
             // review is sent.
             quick->rateView->startClick(*quick->rateView->star(2));
             quick->donePress();
             EXPECT_TRUE(settled());
             return app->navigation->topViewController() != quick &&
                    delegate->productIds == std::vector<std::string>{"1024"};
         }},
        {"afterSales/allpy",
         [&] {
             auto apply = std::make_shared<KVRApplyAfterSaleServiceViewController>();
             apply->setDataDict({{"order_no", "KV2"}, {"items", base::Json::array({{{"product_id", 1}}})}});
             push(apply);
             EXPECT_TRUE(settled());
             apply->reachData->setText("镜腿松了");
             apply->submit();
             EXPECT_TRUE(settled());
             // The alert is looked for first and answered after; the screen is expected to be gone
             // only once "确定" has been chosen.
             const bool alerted = successAlertShown();
             if (alerted) answerAlert("确定");
             return alerted && app->navigation->topViewController() != apply;
         }},
        {"afterSales/addLogistics_no",
         [&] {
             auto centre = instantiate<KVRAfterMarketViewController>("Mine", "KVRAfterMarketViewController");
             push(centre);
             EXPECT_TRUE(settled());
             // Opens the sheet for the application served in SetUp, taken from the list the centre
             // has loaded. Without the settling above, that list could still be empty.
             centre->toUploadTrackingNo(centre->scrollView->rightView->dataArr[0]);
             auto sheet = centre->uploadNoView;
             sheet->trackingNo->setText("YT8854127733");
             sheet->completeBtnClick(0); // the first carrier
             // The centre has already asked for "afterSales/list" on opening. Clearing here means
             // the one request counted at the end is the reload after the post, and the post
             // itself still comes later and is counted by the loop.
             server().clearRequests();
             sheet->uploadTrackingNo();
             EXPECT_TRUE(settled());
             const bool alerted = successAlertShown();
             if (alerted) answerAlert("确定");
             // The answer to the alert may start the reload, so the requests are counted only
             // after things have settled again.
             EXPECT_TRUE(settled());
             return alerted && sheet->isHidden() && server().requestsTo("afterSales/list").size() == 1;
         }},
        {"order/share_success",
         [&] {
             auto centre = instantiate<KVRWaitCommentViewController>("Mine", "KVRWaitCommentViewController");
             push(centre);
             EXPECT_TRUE(settled());
             centre->leftToShare(kPostedItem);
             // Stands in for WeChat's answer, so no real share is needed. This success shows no
             // message, so the case checks the single report and the absence of a failure message.
             centre->shareResult(true);
             EXPECT_TRUE(settled());
             return server().requestsTo("order/share_success").size() == 1 && !failureShown();
         }},
    };
    // The key present with null and the key missing altogether are two different inputs to the
    // code that reads the reply, so both are tried.
    const std::pair<const char*, base::Json> replies[] = {
        {"null data", {{"code", 1}, {"message", ""}, {"data", nullptr}}},
        {"no data", {{"code", 1}, {"message", ""}}},
    };
    for (const auto& screen : screens) {
        for (const auto& [label, reply] : replies) {
            SCOPED_TRACE(std::string(screen.path) + ", " + label);
            server().clearRequests();
            // Set before the screen is driven and only for the path it posts to; the lists keep
            // their replies from SetUp.
            server().replyEnvelope(screen.path, reply);
            EXPECT_TRUE(screen.post());
            // Exactly one post: none would mean the screen never sent it, two that it sent it
            // again after the reply.
            ASSERT_EQ(server().requestsTo(screen.path).size(), 1u);
            EXPECT_FALSE(failureShown());
            // Goes back to the root and moves the clock on, so that no screen or message of this
            // run is still up when the next one looks for its own.
            app->navigation->popToRootViewController(false);
            driver.advance(3);
            ASSERT_TRUE(settled());
        }
    }
}

} // namespace
