/*
 * Drives the after-sales screens against a scripted shop server: the centre with its two lists,
 * the application form with its photos, the progress popup, the waybill sheet and the chat card.
 * The fixture scripts both list replies before a test opens the centre, so a test that needs other
 * data replaces a reply before the action that requests it. Tests act through taps or by calling a
 * screen's methods, wait until the work has settled, then compare views, toasts and recorded
 * requests. The waybill tests extend the same fixture with helpers for one sheet, which the centre
 * keeps and shows again for another application.
 */
#include "tests/reviews/ReviewTestSupport.h"

#include <atomic>
#include <map>
#include <set>

#include "app/kit/DateHelp.h"
#include "app/kit/IWTextView.h"
#include "app/kit/LvInputView.h"
#include "app/reviews/AfterMarketAllProductCell.h"
#include "app/reviews/AfterMarketAllProgressCell.h"
#include "app/reviews/KVRAfterMarketScrollView.h"
#include "app/reviews/KVRAfterMarketViewController.h"
#include "app/reviews/KVRAddCommentImageCell.h"
#include "app/reviews/KVRAfterMarketingSaleServiceAddImageView.h"
#include "app/reviews/KVRAfterSalesProcessCell.h"
#include "app/reviews/KVRAfterSalesProcessView.h"
#include "app/reviews/KVRAfterSalesUploadNoVIew.h"
#include "app/reviews/KVRApplyAfterSaleServiceViewController.h"
#include "app/reviews/KVRDTopView.h"
#include "app/reviews/KVRImageStripView.h"
#include "app/reviews/KVRNoneStyleView.h"
#include "app/reviews/KVRUploadImageMaster.h"
#include "app/reviews/KVRWaitCommentTopBar.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/PickerView.h"

namespace {

using reviewtest::photo;
using reviewtest::ownFields;
using reviewtest::ReviewScreenTest;

// Builds one order with three unequal items: a full one, one with just a name and flag, and one
// whose name is null. The argument applied lands on the first item alone and the second is fixed
// at 0, so an order built with applied = 1 shows that the first item decides whether its button is
// enabled.
base::Json paidOrder(const std::string& no, int status, int applied = 0) {
    return {{"order_no", no},
            {"create_time", "1765000000000"},
            {"total_count", "2"},
            {"status", status},
            {"items", base::Json::array({{{"product_name", "钛架"}, {"thumbnail", "http://127.0.0.1:1/t.png"},
                                          {"lens_thumb_url", "http://127.0.0.1:1/l.png"}, {"product_id", 1001},
                                          {"order_item_id", 7001}, {"is_applied_service", applied}},
                                         {{"product_name", "镜片"}, {"is_applied_service", 0}},
                                         {{"product_name", nullptr}}})}};
}

// Builds a complete application. Tests erase or overwrite single fields of the result to see how a
// row or the chat card copes with a missing, null or wrongly typed value.
base::Json application(const std::string& no, int state) {
    return {{"service_no", no},          {"product_name", "飞行员偏光太阳镜"}, {"status_desc", "审核通过"},
            {"request_time", "1765100000000"}, {"state", state},                 {"product_image", "http://127.0.0.1:1/p.png"},
            {"glass_lens_image", "http://127.0.0.1:1/g.png"}};
}


// Shared start for the tests: both lists are scripted, and the helpers open the centre and fetch
// rows from either page.
class AfterSalesTest : public ReviewScreenTest {
protected:
    void SetUp() override {
        ReviewScreenTest::SetUp();
        // The text entry is no order and must be dropped: four entries give the three rows the
        // tests count. The orders differ in status and in the applied flag, so that just KV2 meets
        // both conditions for an application.
        server().replyJson("order/paiedList", base::Json::array({paidOrder("KV1", 20), paidOrder("KV2", 30),
                                                                 paidOrder("KV3", 30, 1), "x"}));
        // The bare number is dropped in the same way, leaving two applications, of which the first
        // is in state 10.
        server().replyJson("afterSales/list", base::Json::array({application("SH1", 10), application("SH2", 20), 3}));
    }
    // Returns once the first load has settled, so callers can read the rows at once. The checks
    // are EXPECTs because a googletest ASSERT cannot be used in a function that returns a value; a
    // failure here is recorded and the test goes on.
    std::shared_ptr<KVRAfterMarketViewController> openCentre() {
        auto centre = instantiate<KVRAfterMarketViewController>("Mine", "KVRAfterMarketViewController");
        EXPECT_TRUE(centre);
        push(centre);
        EXPECT_TRUE(settled());
        return centre;
    }
    std::shared_ptr<AfterMarketAllProductCell> orderRow(KVRAfterMarketViewController& centre, int row) {
        return shownCell<AfterMarketAllProductCell>(*centre.scrollView->leftView, row);
    }
    // Has a side effect: the centre is left on its second page. A test that goes back to work on
    // the orders page has to press the left tab itself.
    std::shared_ptr<AfterMarketAllProgressCell> applicationRow(KVRAfterMarketViewController& centre, int row) {
        // The applications are on the second page.
        centre.rightTabPress();
        return shownCell<AfterMarketAllProgressCell>(*centre.scrollView->rightView, row);
    }
};

TEST_F(AfterSalesTest, BothListsWithTheirCountsAndButtons) {
    auto centre = openCentre();
    EXPECT_EQ(centre->topView->tittleLable->text(), "售后服务中心");
    EXPECT_EQ(centre->commentBar->leftBtn->title().value_or(""), "所有商品(3)");
    EXPECT_EQ(centre->commentBar->rightBtn->title().value_or(""), "进度查询(2)");
    // Fatal on a mismatch, since the loop below reads rows 0 to 2.
    ASSERT_EQ(centre->scrollView->leftView->numberOfRows(0), 3);
    EXPECT_DOUBLE_EQ(centre->scrollView->leftView->rectForRow({0, 0}).height(), 229);
    EXPECT_DOUBLE_EQ(centre->scrollView->rightView->rectForRow({0, 0}).height(), 278);
    // Only completed orders whose first item has no application yet can be applied for.
    const bool enabled[] = {false, true, false};
    // KV1 fails on its status, 20; KV2 has status 30 and no application, so its button is enabled;
    // KV3 has status 30 but its first item is already applied for.
    for (int row = 0; row < 3; ++row) {
        SCOPED_TRACE(row);
        auto cell = orderRow(*centre, row);
        ASSERT_TRUE(cell);
        EXPECT_EQ(cell->serviceBtn->isEnabled(), enabled[row]);
        // 钛架 and 镜片 are joined without a separator, and the null name of the third item adds
        // nothing.
        EXPECT_EQ(cell->productname->text(), "钛架镜片") << "the names run together";
        EXPECT_EQ(cell->orderImages->urls(),
                  (std::vector<std::string>{"http://127.0.0.1:1/t.png", "http://127.0.0.1:1/l.png"}));
        EXPECT_EQ(cell->orderCount->text(), "数量：2");
    }
    EXPECT_EQ(orderRow(*centre, 1)->orderNo->text(), "订单号：KV2");
    EXPECT_EQ(orderRow(*centre, 1)->orderCreatTime->text(), DateHelp::getFormateDateToSecond(base::Json("1765000000000")));
    auto waiting = applicationRow(*centre, 0);
    EXPECT_EQ(waiting->orderNo->text(), "服务单号:SH1");
    EXPECT_EQ(waiting->orderState->text(), "审核通过");
    EXPECT_FALSE(waiting->uploadTrackingNoBtn->isHidden()) << "state 10 asks for the waybill";
    EXPECT_TRUE(applicationRow(*centre, 1)->uploadTrackingNoBtn->isHidden());

    // A tap on a grey button does nothing.
    orderRow(*centre, 0)->serviceBtn->sendActionsForControlEvents(ui::ControlEvent::TouchUpInside);
    // The event was sent straight to KV1's button, as the centre is showing its second page by
    // now. If the button acted, the application form would be on top instead of the centre.
    driver.runUntilIdle();
    EXPECT_EQ(top<KVRAfterMarketViewController>(), centre);
}

// Separates three kinds of list reply. Null or a wrong kind is a failure and keeps what is shown,
// an empty array is a real answer that clears the list, and an array holding an incomplete entry
// still gives a row.
TEST_F(AfterSalesTest, NullOrMalformedListsKeepThePagesAndSaySo) {
    auto centre = openCentre();
    // A success that carries no list (null or another kind) is no answer.
    server().replyJson("order/paiedList", nullptr);
    // The array sits inside an object here, and that is not accepted either: the reply data itself
    // has to be the array.
    server().replyJson("afterSales/list", {{"list", base::Json::array()}});
    centre->dataRefresh();
    ASSERT_TRUE(settled());
    EXPECT_EQ(centre->commentBar->leftBtn->title().value_or(""), "所有商品(3)");
    EXPECT_EQ(centre->commentBar->rightBtn->title().value_or(""), "进度查询(2)");
    EXPECT_EQ(centre->scrollView->leftView->dataArr.size(), 3u);
    EXPECT_EQ(centre->scrollView->rightView->dataArr.size(), 2u);
    const auto texts = toastTexts();
    // The two requests fail independently, so the same text is expected twice, once for the orders
    // and once for the applications.
    EXPECT_EQ(std::count(texts.begin(), texts.end(), "加载失败，请稍后重试"), 2) << "each list says so";
    // Time passes before the popup is tried, because the same failure text is expected from it and
    // a toast left over from the lists would satisfy that check.
    driver.advance(3);
    server().replyJson("afterSales/after_sales_detail", base::Json::array({{{"time", 1}, {"desc", "已提交"}}}));
    centre->toProcess(application("SH1", 10));
    ASSERT_TRUE(settled());
    ASSERT_EQ(centre->processView->tableView->numberOfRows(0), 1);
    // The popup already holds one step. The failed reload must neither empty it nor drop its data,
    // hence the check for a present array of size 1 below.
    server().replyJson("afterSales/after_sales_detail", nullptr);
    centre->toProcess(application("SH1", 10));
    ASSERT_TRUE(settled());
    EXPECT_TRUE(toastShown("加载失败，请稍后重试"));
    ASSERT_TRUE(centre->processView->dataArr);
    EXPECT_EQ(centre->processView->dataArr->size(), 1u) << "the popup keeps its steps";
    centre->processView->setHidden(true);
    driver.advance(3);

    // An application without a state text shows none; one without a time shows none either.
    auto odd = application("SH9", 10);
    // A number in place of the state text counts as no text, so the row must show an empty label
    // and not "30".
    odd["status_desc"] = 30;
    odd.erase("request_time");
    server().replyJson("order/paiedList", base::Json::array());
    server().replyJson("afterSales/list", base::Json::array({odd}));
    centre->dataRefresh();
    ASSERT_TRUE(settled());
    EXPECT_EQ(centre->commentBar->leftBtn->title().value_or(""), "所有商品(0)");
    // An empty list still has a row 0, which carries the empty face; the count in the tab title
    // stays 0 all the same.
    EXPECT_FALSE(orderRow(*centre, 0)->noneStyleView->isHidden());
    // The empty face is screen width by screen height less 64, whatever the row's height, with "暂无数据" at its
    // middle.
    const ui::Size screen = ui::Screen::main().size();
    // Fetching the second face switches the centre to the applications page. That list has one
    // filled row, so its face is measured for size and position without any claim that it is
    // showing.
    for (const std::shared_ptr<KVRNoneStyleView>& face :
         {orderRow(*centre, 0)->noneStyleView, applicationRow(*centre, 0)->noneStyleView}) {
        ASSERT_TRUE(face);
        // The parent is laid out first because it gives the face its frame; the face then places
        // its label within that frame. Reading the frames before both passes could give stale
        // values.
        face->superview()->layoutIfNeeded();
        face->layoutIfNeeded();
        EXPECT_DOUBLE_EQ(face->frame().width(), screen.width);
        EXPECT_DOUBLE_EQ(face->frame().height(), screen.height - 64);
        EXPECT_DOUBLE_EQ(face->textLabel->frame().midY(), (screen.height - 64) / 2);
        EXPECT_EQ(face->textLabel->text(), "暂无数据");
    }
    centre->leftTabPress();
    EXPECT_EQ(applicationRow(*centre, 0)->orderState->text(), "");
    EXPECT_EQ(applicationRow(*centre, 0)->orderCreatTime->text(), "");
}

// Follows a whole application: the photos are uploaded first, their addresses go into the
// application as fields, and the alert that follows closes the form and reloads the centre.
TEST_F(AfterSalesTest, AnApplicationCarriesItsFieldsAfterThePhotos) {
    // The handler keeps its own reference to the counter, so the counter lives as long as the
    // handler does. Being atomic, it can be raised on one thread and read on another.
    auto uploads = std::make_shared<std::atomic<int>>(0);
    server().on("optometry/image/upload", [uploads](const testing::RecordedRequest&) {
        const std::string url = "https://cdn.example/s" + std::to_string(++*uploads) + ".jpeg";
        return testing::ShopServer::envelope({{"image_url", url}});
    });
    server().replyJson("afterSales/allpy", {{"service_no", "SH3"}});
    auto centre = openCentre();
    ASSERT_TRUE(driver.tap(orderRow(*centre, 1)->serviceBtn));
    driver.runUntilIdle();
    auto apply = top<KVRApplyAfterSaleServiceViewController>();
    ASSERT_TRUE(apply);
    EXPECT_EQ(apply->dataDict, paidOrder("KV2", 30));
    // Submitting with an empty description is refused with a toast, and the form stays open for
    // the text typed next.
    apply->commentBtn->sendActionsForControlEvents(ui::ControlEvent::TouchUpInside);
    EXPECT_TRUE(toastShown("请详细的描述您的问题！"));
    driver.advance(2);
    ASSERT_TRUE(driver.typeText(apply->reachData, "  镜腿松了  "));
    // dataArr() gives access to the form's own array, so the photos are put in place without going
    // through the picker.
    apply->addImageView->dataArr() = {photo(1), photo(2)};
    // The second call comes while the first is still under way and must be ignored. Otherwise
    // there would be more than two uploads or a second application.
    apply->submit();
    apply->submit();
    ASSERT_TRUE(uploadsSettled());
    EXPECT_EQ(uploads->load(), 2);
    const auto posts = server().requestsTo("afterSales/allpy");
    ASSERT_EQ(posts.size(), 1u) << "one application per tap";
    // The sets must be equal, so an extra field fails as well as a missing one. Photo fields are
    // numbered from 0, one for each uploaded photo.
    EXPECT_EQ(ownFields(posts[0]), (std::set<std::string>{"order_no", "product_id", "order_item_id", "type", "desc",
                                                          "img0", "img1"}));
    EXPECT_EQ(posts[0].field("order_no"), "KV2");
    // Both ids come from the order's first item, the numbers 1001 and 7001, and arrive as text in
    // the form fields.
    EXPECT_EQ(posts[0].field("product_id"), "1001");
    EXPECT_EQ(posts[0].field("order_item_id"), "7001");
    EXPECT_EQ(posts[0].field("type"), "1");
    EXPECT_EQ(posts[0].field("desc"), "  镜腿松了  ") << "sent as typed";
    // The stub numbers its addresses in order of arrival, so s1 in img0 and s2 in img1 show that
    // the photos kept their order from the form to the application.
    EXPECT_EQ(posts[0].field("img0"), "https://cdn.example/s1.jpeg");
    EXPECT_EQ(posts[0].field("img1"), "https://cdn.example/s2.jpeg");

    // Drops the requests made when the centre first loaded, so that the counts below cover just
    // the reload that follows the alert.
    server().clearRequests();
    ASSERT_TRUE(answerAlert("确定"));
    ASSERT_TRUE(settled());
    EXPECT_EQ(top<KVRAfterMarketViewController>(), centre) << "the application closes on the alert";
    EXPECT_EQ(server().requestsTo("order/paiedList").size(), 1u) << "the centre loads again";
    EXPECT_EQ(server().requestsTo("afterSales/list").size(), 1u);
}

TEST_F(AfterSalesTest, AFailedPhotoSendsNoApplication) {
    // The reply brings null where an image address is expected. That has to count as a failed
    // photo and stop the application before it is sent.
    server().replyJson("optometry/image/upload", nullptr, 0, "");
    auto centre = openCentre();
    centre->leftToService(paidOrder("KV2", 30));
    driver.runUntilIdle();
    auto apply = top<KVRApplyAfterSaleServiceViewController>();
    ASSERT_TRUE(apply);
    apply->reachData->setText("坏了");
    apply->addImageView->dataArr() = {photo(1)};
    apply->submit();
    ASSERT_TRUE(settled());
    EXPECT_TRUE(toastShown("图片上传出错，请稍后重试！"));
    EXPECT_TRUE(server().requestsTo("afterSales/allpy").empty());
    // The busy state must end after a failure, or the next submit() in this test would be ignored
    // like a double tap.
    EXPECT_FALSE(apply->isSubmitting());

    // Without photos there are no photo fields; a refusal keeps the form.
    apply->addImageView->dataArr().clear();
    // The refusal carries a message of its own, yet the toast expected below is the general one,
    // and the form stays on top so that its entries are kept.
    server().replyJson("afterSales/allpy", nullptr, 1001, "重复申请");
    apply->submit();
    ASSERT_TRUE(settled());
    ASSERT_EQ(server().requestsTo("afterSales/allpy").size(), 1u);
    EXPECT_FALSE(server().lastRequest("afterSales/allpy")->field("img0"));
    EXPECT_TRUE(toastShown("加载失败，请稍后重试"));
    EXPECT_EQ(top<KVRApplyAfterSaleServiceViewController>(), apply);

    // The description stops at 300 characters, which it says.
    driver.advance(3);
    apply->reachData->setText("");
    ASSERT_TRUE(driver.typeText(apply->reachData, std::string(298, 'a')));
    EXPECT_FALSE(toastShown("最多输入300个字符！"));
    // The text goes in as one insertion on top of 298 characters. Two of the ten still fit under
    // the limit of 300, so the text ends in "bb" and the other eight are dropped; the insertion is
    // cut, not refused as a whole.
    apply->reachData->insertText(std::string(10, 'b'));
    EXPECT_EQ(apply->reachData->text(), std::string(298, 'a') + "bb");
    EXPECT_TRUE(toastShown("最多输入300个字符！"));
}

TEST_F(AfterSalesTest, TheThreePhotoTilesAddReplaceAndStayInactiveAfterTheAddTile) {
    auto centre = openCentre();
    centre->leftToService(paidOrder("KV2", 30));
    driver.runUntilIdle();
    auto apply = top<KVRApplyAfterSaleServiceViewController>();
    ASSERT_TRUE(apply);
    auto& area = *apply->addImageView;
    // A reference, not a copy: the checks after each step read the form's current photos through
    // it.
    const auto& photos = area.getImageArr();
    // The sheet must appear for any tile, inactive ones included; what differs is what its buttons
    // then do. An ASSERT in here leaves just the lambda, and the calling test runs on after
    // recording the failure.
    const auto tapTile = [&](int tile, const std::string& button) {
        area.orderImages->userTapItem(ui::IndexPath::forItem(tile, 0));
        driver.runUntilIdle();
        ASSERT_TRUE(presentedOf<ui::AlertController>());
        EXPECT_EQ(presentedOf<ui::AlertController>()->alertButtonTitles(),
                  (std::vector<std::string>{"相册", "拍照", "取消"}));
        ASSERT_TRUE(answerAlert(button));
        driver.runUntilIdle();
    };
    // The faces of the three tiles: photos first, then the add face, then inactive blanks.
    const auto faces = [&] {
        // Gives one character per tile: P for the very photo expected at that place, + for an
        // image after the photos, - for no image, ? for a wrong photo. Two photos followed by the
        // add tile read "PP+". A missing cell makes the whole answer "?".
        std::string shown;
        for (int tile = 0; tile < 3; ++tile) {
            auto cell = std::dynamic_pointer_cast<KVRAddCommentImageCell>(
                area.orderImages->cellForItem(ui::IndexPath::forItem(tile, 0)));
            if (!cell || !cell->imageView) return std::string("?");
            const auto image = cell->imageView->image();
            if (tile < static_cast<int>(photos.size())) {
                shown += image == photos[static_cast<std::size_t>(tile)] ? "P" : "?";
            } else {
                shown += image ? "+" : "-";
            }
        }
        return shown;
    };
    EXPECT_EQ(area.orderImages->numberOfItems(0), 3);
    EXPECT_EQ(faces(), "+--");

    // Photos by number; the album is offered more than it may take, so what it keeps shows its maximum.
    std::map<int, std::shared_ptr<ui::Image>> shots;
    // The same image objects are offered and later expected. Shared pointers compare by identity,
    // so an equal picture in another object would not match.
    for (int n = 1; n <= 9; ++n) shots[n] = photo(n);
    // The cases run in order on one form, each starting from the photos the one before it left.
    // For example, {1, 2, 3} becomes {6, 2, 3} through the album on tile 0, and then {6, 8, 3}
    // through the camera on tile 1. Reordering them changes the results.
    struct Case {
        int tile;
        const char* button;
        std::vector<int> offered; // the album's photos, or the camera's one
        std::size_t maximum;      // what the album allows; 0: it does not open
        std::vector<int> after;   // the photos afterwards
        const char* facesAfter;
    };
    const Case cases[] = {
        {2, "相册", {1}, 0, {}, "+--"},                // an inactive tile opens nothing
        {2, "拍照", {1}, 0, {}, "+--"},                // and drops a camera photo
        {0, "相册", {1, 2}, 3, {1, 2}, "PP+"},         // the add tile allows three less the photos
        {2, "相册", {3, 4, 5}, 1, {1, 2, 3}, "PPP"},
        {0, "相册", {6, 7}, 1, {6, 2, 3}, "PPP"},      // a photo tile takes one in its place
        {1, "拍照", {8}, 0, {6, 8, 3}, "PPP"},         // the camera replaces it too
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.tile) + " " + c.button);
        std::vector<std::shared_ptr<ui::Image>> offered;
        for (const int n : c.offered) offered.push_back(shots[n]);
        // An album case taps the tile twice: once to read the picker's limit and cancel, then
        // again with the photos prepared in advance. The camera path taps once and takes the first
        // offered photo, so a camera case must list at least one.
        if (std::string(c.button) == "相册") {
            // First the picker as the shopper sees it, to read what it allows.
            tapTile(c.tile, c.button);
            auto picker = presentedOf<media::MultiPhotoPicker>();
            EXPECT_EQ(picker != nullptr, c.maximum > 0);
            if (picker) {
                EXPECT_EQ(picker->maximumNumberOfSelection(), c.maximum);
                ASSERT_TRUE(picker->cancel());
                driver.advance(1);
            }
            media::MultiPhotoPicker::setNextPickImages(offered);
        } else {
            media::ImagePicker::setNextPick(offered.front());
        }
        tapTile(c.tile, c.button);
        driver.advance(1);
        driver.runUntilIdle();
        // A prepared pick can remain unused, as in the first case, where the album does not open.
        // Without the reset it would be handed to a later case.
        media::MultiPhotoPicker::resetForTesting();
        media::ImagePicker::resetForTesting();
        std::vector<std::shared_ptr<ui::Image>> expected;
        for (const int n : c.after) expected.push_back(shots[n]);
        // Compares order as well as content, which is how a replaced photo is shown to stay in its
        // place. In the fourth case three photos are offered but one place is free, so just photo
        // 3 is added.
        EXPECT_EQ(photos, expected);
        EXPECT_EQ(faces(), c.facesAfter);
    }
}

// The photo tiles share the review form's way to the album: with the keyboard up over the description, the add
// tile's 相册 opens the picker and the form stays at the description; the keyboard bar's buttons bring it back.
TEST_F(AfterSalesTest, WithTheKeyboardUpTheAddTilesAlbumOpensThePickerAndOnlyTheKeyboardBarBringsTheFormBack) {
    auto centre = openCentre();
    centre->leftToService(paidOrder("KV2", 30));
    driver.runUntilIdle();
    auto apply = top<KVRApplyAfterSaleServiceViewController>();
    ASSERT_TRUE(apply);
    ASSERT_TRUE(driver.tap(apply->reachData));
    ASSERT_TRUE(driver.typeIntoFocused("镜腿松了"));
    driver.runUntilIdle();
    ASSERT_TRUE(ui::Keyboard::shared().isVisible());
    // Taken from the running form rather than written as a number, so the later checks ask for the
    // same position whatever the layout. It must be above 0, or staying and returning to the top
    // would look alike.
    const double editingOffset = apply->bgView->contentOffset().y;
    ASSERT_GT(editingOffset, 0) << "editing scrolls to the description";

    // Goes through a real tap on the tile, so that the tap meets the form while the keyboard is
    // up. The sheet has to put the keyboard away without the form scrolling back.
    ASSERT_TRUE(driver.tapItem(apply->addImageView->orderImages, ui::IndexPath::forItem(0, 0)));
    driver.runUntilIdle();
    ASSERT_TRUE(presentedOf<ui::AlertController>()) << "the sheet";
    EXPECT_FALSE(ui::Keyboard::shared().isVisible());
    EXPECT_EQ(apply->bgView->contentOffset(), (ui::Point{0, editingOffset})) << "the form stays under the sheet";

    ASSERT_TRUE(answerAlert("相册"));
    driver.runUntilIdle();
    auto picker = presentedOf<media::MultiPhotoPicker>();
    ASSERT_TRUE(picker) << "the album opens";
    EXPECT_EQ(picker->maximumNumberOfSelection(), 3u);
    ASSERT_TRUE(picker->cancel());
    driver.advance(1);
    EXPECT_FALSE(presented());
    EXPECT_EQ(apply->bgView->contentOffset(), (ui::Point{0, editingOffset}));
    EXPECT_EQ(apply->reachData->text(), "镜腿松了");

    auto bar = std::dynamic_pointer_cast<LvInputView>(apply->reachData->inputAccessoryView());
    ASSERT_TRUE(bar);
    // Each round focuses the description again, since the button before it closed the keyboard and
    // scrolled the form to the top. The offset is checked again before the tap, so that the return
    // to 0 is caused by the button under test.
    for (const auto& button : {bar->completeBtn.lock(), bar->cancelBtn.lock()}) {
        ASSERT_TRUE(button);
        SCOPED_TRACE(button->title().value_or(""));
        ASSERT_TRUE(driver.tap(apply->reachData));
        ASSERT_EQ(apply->bgView->contentOffset().y, editingOffset);
        ASSERT_TRUE(driver.tap(button));
        driver.runUntilIdle();
        EXPECT_FALSE(ui::Keyboard::shared().isVisible());
        EXPECT_EQ(apply->bgView->contentOffset(), (ui::Point{0, 0}));
    }
}

TEST_F(AfterSalesTest, TheProgressPopupListsTheStepsInTheServersOrder) {
    auto centre = openCentre();
    // The text entry is skipped, so four entries give three rows, and the step without a time
    // becomes row 2. The second step is 300 characters long to force a row taller than the first.
    server().replyJson("afterSales/after_sales_detail",
                       base::Json::array({{{"time", "1765100000000"}, {"desc", "已提交"}}, "x",
                                          {{"time", "1765200000000"}, {"desc", std::string(300, 'w')}},
                                          {{"desc", "已受理"}}}));
    ASSERT_TRUE(driver.tap(applicationRow(*centre, 1)->progressBtn));
    // Checked before waiting for the reply; after it, the check could not tell whether the popup
    // had opened at once.
    EXPECT_FALSE(centre->processView->isHidden()) << "the popup shows before the reply";
    ASSERT_TRUE(settled());
    EXPECT_EQ(server().lastRequest("afterSales/after_sales_detail")->field("service_no"), "SH2");
    auto& table = *centre->processView->tableView;
    ASSERT_EQ(table.numberOfRows(0), 3);
    auto first = std::dynamic_pointer_cast<KVRAfterSalesProcessCell>(table.cellForRow({0, 0}));
    ASSERT_TRUE(first);
    EXPECT_EQ(first->titleLable->text(), DateHelp::getFormateDateToSecond(base::Json("1765100000000")) + ":已提交");
    // A step without its time shows no date of 1970.
    table.scrollToRow({0, 2}, ui::TableViewScrollPosition::None, false);
    // Read after scrolling, because the long step above can push this row out of view, where a
    // table may have no cell for it.
    auto untimed = std::dynamic_pointer_cast<KVRAfterSalesProcessCell>(table.cellForRow({0, 2}));
    ASSERT_TRUE(untimed);
    EXPECT_EQ(untimed->titleLable->text(), ":已受理");
    EXPECT_GT(table.rectForRow({0, 1}).height(), table.rectForRow({0, 0}).height()) << "a long step wraps";

    // Taps beside the card do nothing; above it they close the popup.
    ASSERT_TRUE(driver.tapAt({10, ui::Screen::main().size().height / 2}));
    EXPECT_FALSE(centre->processView->isHidden());
    // The first tap was at mid-height near the left edge, beside the card. This one is centred but
    // 30 from the top, above the card, and that closes the popup.
    ASSERT_TRUE(driver.tapAt({ui::Screen::main().size().width / 2, 30}));
    EXPECT_TRUE(centre->processView->isHidden());

    // Another application shows the old steps until its own arrive.
    server().replyJson("afterSales/after_sales_detail", base::Json::array());
    centre->toProcess(application("SH1", 10));
    // Read before the reply has been waited for: the popup is the same object for both
    // applications and still holds the three steps of SH2.
    EXPECT_EQ(table.numberOfRows(0), 3);
    ASSERT_TRUE(settled());
    EXPECT_EQ(table.numberOfRows(0), 1) << "an empty list has its one row";
}

// Adds the steps of filling in a waybill. The helpers work on the centre's own sheet, so entries
// made in one call are still there in the next.
class WaybillTest : public AfterSalesTest {
protected:
    std::shared_ptr<KVRAfterSalesUploadNoVIew> openSheet(KVRAfterMarketViewController& centre, int row = 0) {
        auto button = applicationRow(centre, row)->uploadTrackingNoBtn;
        EXPECT_TRUE(driver.tap(button));
        driver.runUntilIdle();
        EXPECT_FALSE(centre.uploadNoView->isHidden());
        return centre.uploadNoView;
    }
    // A negative row leaves the picker untouched, so closing it takes its first carrier. The
    // argument 0 of completeBtnClick ends the choice of carrier and 1, in typeNumber, ends the
    // entry of the number. A failed ASSERT leaves just the helper, not the calling test.
    void chooseCarrier(KVRAfterSalesUploadNoVIew& sheet, int row) {
        ASSERT_TRUE(driver.tap(sheet.trackingName));
        driver.runUntilIdle();
        if (row >= 0) sheet.pickerView->selectRowAsUser(row, 0);
        sheet.completeBtnClick(0);
        driver.runUntilIdle();
    }
    // Clears the field, then types through the driver so that the limit on typed text takes
    // effect.
    void typeNumber(KVRAfterSalesUploadNoVIew& sheet, const std::string& number) {
        sheet.trackingNo->setText("");
        ASSERT_TRUE(driver.typeText(sheet.trackingNo, number));
        sheet.completeBtnClick(1);
        driver.runUntilIdle();
    }
};

TEST_F(WaybillTest, TheNumberNeedsFiveCharactersAndGoesAsTyped) {
    auto centre = openCentre();
    auto sheet = openSheet(*centre);
    // Both entries are still empty, and the toast names the carrier: it is checked before the
    // number.
    ASSERT_TRUE(driver.tap(sheet->sureBtn));
    EXPECT_TRUE(toastShown("请选择快递公司！"));
    driver.advance(2);

    // Opening the picker and closing it at once chooses its first carrier.
    chooseCarrier(*sheet, -1);
    EXPECT_EQ(sheet->trackingName->text(), "申通");
    struct Case {
        const char* typed;
        const char* refusal;
    };
    // Four characters or fewer, counted as characters, not bytes.
    for (const Case& c : {Case{"", "物流单号输入格式不正确！"}, Case{"1234", "物流单号输入格式不正确！"},
                          Case{"    ", "物流单号输入格式不正确！"}, Case{"圆通单号", "物流单号输入格式不正确！"}}) {
        SCOPED_TRACE(c.typed);
        typeNumber(*sheet, c.typed);
        ASSERT_TRUE(driver.tap(sheet->sureBtn));
        EXPECT_TRUE(toastShown(c.refusal));
        driver.advance(2);
    }
    EXPECT_TRUE(server().requestsTo("afterSales/addLogistics_no").empty());

    // Typing a 21st character cuts the number back to 20 and says so.
    typeNumber(*sheet, std::string(21, '7'));
    EXPECT_EQ(sheet->trackingNo->text(), std::string(20, '7'));
    EXPECT_TRUE(toastShown("物流单号格式不正确！"));
    driver.advance(2);

    // Rows count from 0, so row 3 is the fourth carrier. The shopper sees 汇通, while the request
    // carries the code huitongkuaidi.
    chooseCarrier(*sheet, 3);
    EXPECT_EQ(sheet->trackingName->text(), "汇通");
    // Fourteen characters with a leading space, within the range of 5 to 20. The space must reach
    // the server, so the number is not trimmed on the way.
    sheet->trackingNo->setText(" YT-8854127733");
    server().replyJson("afterSales/addLogistics_no", base::Json::object());
    ASSERT_TRUE(driver.tap(sheet->sureBtn));
    ASSERT_TRUE(settled());
    const auto posts = server().requestsTo("afterSales/addLogistics_no");
    ASSERT_EQ(posts.size(), 1u);
    EXPECT_EQ(ownFields(posts[0]), (std::set<std::string>{"logistics_no", "logistics_com", "service_no"}));
    EXPECT_EQ(posts[0].field("logistics_no"), " YT-8854127733") << "as typed";
    EXPECT_EQ(posts[0].field("logistics_com"), "huitongkuaidi");
    EXPECT_EQ(posts[0].field("service_no"), "SH1");

    server().clearRequests();
    ASSERT_EQ(driver.alerts().size(), 1u);
    EXPECT_EQ(driver.alerts()[0]->alertMessage(), "售后服务申请成功！");
    ASSERT_TRUE(answerAlert("确定"));
    ASSERT_TRUE(settled());
    EXPECT_TRUE(sheet->isHidden());
    // At least one load is asked for, not exactly one, so the check holds even if the centre
    // reloads more than once.
    EXPECT_GE(server().requestsTo("order/paiedList").size(), 1u) << "both lists load again";
    EXPECT_GE(server().requestsTo("afterSales/list").size(), 1u);
}

TEST_F(WaybillTest, AFailedUploadKeepsTheSheetAndItsEntriesServeTheNextApplication) {
    // Replaces the fixture's list before the centre opens. Both applications are in state 10, so
    // both rows offer the waybill button and the sheet can be opened for one after the other.
    server().replyJson("afterSales/list", base::Json::array({application("SH1", 10), application("SH7", 10)}));
    auto centre = openCentre();
    auto sheet = openSheet(*centre, 0);
    chooseCarrier(*sheet, 1);
    typeNumber(*sheet, "ABC12345");
    // An HTTP error with an empty body is reported as a network problem, whereas the refusal
    // further down, an answer with a code of its own, gets the general failure text.
    server().reply("afterSales/addLogistics_no", testing::ShopServer::raw("", "text/plain", 502));
    sheet->uploadTrackingNo();
    sheet->uploadTrackingNo(); // a second tap before the answer
    ASSERT_TRUE(settled());
    EXPECT_EQ(server().requestsTo("afterSales/addLogistics_no").size(), 1u) << "one upload per tap";
    EXPECT_TRUE(toastShown("网络异常，请检查网络后重试"));
    EXPECT_FALSE(sheet->isHidden());
    // The upload must be marked as finished after a failure, or the next uploadTrackingNo() would
    // be ignored like the second call above.
    EXPECT_FALSE(sheet->isUploading());
    driver.advance(3);

    ASSERT_TRUE(driver.tap(sheet->cancelBtn));
    EXPECT_TRUE(sheet->isHidden());
    sheet = openSheet(*centre, 1);
    EXPECT_EQ(sheet->trackingName->text(), "圆通") << "the entries stay for the next application";
    server().replyJson("afterSales/addLogistics_no", nullptr, 1001, "单号已存在");
    sheet->uploadTrackingNo();
    ASSERT_TRUE(settled());
    // The service number follows the row the sheet was opened from, while the carrier and the
    // number are still those entered for SH1.
    EXPECT_EQ(server().lastRequest("afterSales/addLogistics_no")->field("service_no"), "SH7");
    EXPECT_EQ(server().lastRequest("afterSales/addLogistics_no")->field("logistics_com"), "yuantong");
    EXPECT_TRUE(toastShown("加载失败，请稍后重试"));
    driver.advance(3);
    // A tap above the card closes the sheet.
    ASSERT_TRUE(driver.tapAt({ui::Screen::main().size().width / 2, 20}));
    EXPECT_TRUE(sheet->isHidden());
}

TEST_F(AfterSalesTest, TheServiceChatStartsWithTheApplicationsCard) {
    signInChat();
    auto centre = openCentre();
    ASSERT_TRUE(driver.tap(applicationRow(*centre, 0)->serviceBtn));
    driver.runUntilIdle();
    const auto cards = sentChatCards();
    ASSERT_EQ(cards.size(), 1u);
    EXPECT_EQ(cards[0].chatter, "9");
    const auto& card = cards[0].card;
    // The card uses other keys than the application: service_no arrives as order_title,
    // product_name as desc, status_desc as status and product_image as img_url. The time is
    // already formatted as text.
    EXPECT_EQ(card.value("order_title", ""), "SH1");
    EXPECT_EQ(card.value("desc", ""), "飞行员偏光太阳镜");
    EXPECT_EQ(card.value("status", ""), "审核通过");
    EXPECT_EQ(card.value("img_url", ""), "http://127.0.0.1:1/p.png");
    EXPECT_EQ(card.value("time", ""), DateHelp::getFormateDateToSecond(base::Json("1765100000000")));
    // The name is stored under the same id, "9", that the card was sent to.
    EXPECT_EQ(TTInstantMessage::sharedInstantMessage().nickNameDictionary()["9"], "Kelvora");

    // Only missing values (absent or null) leave their keys out; an empty text goes as "".
    auto bare = application("SH5", 20);
    bare.erase("product_image");
    bare.erase("request_time");
    bare["status_desc"] = nullptr;
    bare["product_name"] = "";
    const auto dict = KVRAfterMarketViewController::afterSalesChatDict(bare);
    // The missing image and the null state leave no key. create_time is present even without a
    // request time, formatted from 0, whereas a row in the list shows an empty text in that case.
    EXPECT_EQ(dict, (base::Json{{"order_no", "SH5"},
                                {"create_time", DateHelp::getFormateDateToSecond(base::Json(0))},
                                {"product_name", ""}}));
    auto blank = application("", 20);
    blank["product_image"] = "";
    blank["status_desc"] = "";
    // With empty texts in place of missing values all five keys remain, which is the counterpart
    // of the three keys above.
    EXPECT_EQ(KVRAfterMarketViewController::afterSalesChatDict(blank),
              (base::Json{{"order_no", ""},
                          {"create_time", DateHelp::getFormateDateToSecond(base::Json("1765100000000"))},
                          {"order_state", ""},
                          {"imageUrl", ""},
                          {"product_name", "飞行员偏光太阳镜"}}));
}

} // namespace
