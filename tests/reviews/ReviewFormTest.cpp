#include "tests/reviews/ReviewTestSupport.h"

#include <atomic>
#include <set>

#include "app/kit/IWTextView.h"
#include "app/kit/JsonHelper.h"
#include "app/kit/LvInputView.h"
#include "app/reviews/KVRAddCommentImageCell.h"
#include "app/reviews/KVRAddCommentImageView.h"
#include "app/reviews/KVRCommentAddViewController.h"
#include "app/reviews/KVRInputPanel.h"
#include "app/reviews/KVRPhotoSlots.h"
#include "app/reviews/KVRUploadImageMaster.h"
#include "app/reviews/StartLevelView.h"
#include "platform/ui/CollectionView.h"
#include "platform/ui/CollectionViewCell.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/TextHud.h"

namespace {

using reviewtest::photo;
using reviewtest::ownFields;
using reviewtest::ReviewScreenTest;

const base::Json kItem = {{"order_no", "KV3"},
                          {"product_id", 1003},
                          {"order_item_id", "9003"},
                          {"product_name", "时尚猫眼板材镜架"},
                          {"products", base::Json::array({"http://127.0.0.1:1/a.png"})}};


class ReviewFormTest : public ReviewScreenTest {
protected:
    void SetUp() override {
        ReviewScreenTest::SetUp();
        // The n-th upload gets the address "https://cdn.example/<n>.jpeg"; the one numbered `failingUpload` fails.
        server().on("optometry/image/upload", [this](const testing::RecordedRequest&) {
            const int n = ++uploads;
            if (n == failingUpload) return testing::ShopServer::envelope(nullptr, 0, "");
            const std::string url = "https://cdn.example/" + std::to_string(n) + ".jpeg";
            return testing::ShopServer::envelope({{"url", url}, {"image_url", url}});
        });
        server().replyJson("comment/add", base::Json::object());
    }

    std::shared_ptr<KVRCommentAddViewController> openForm() {
        auto form = std::make_shared<KVRCommentAddViewController>();
        form->getCommentDict(kItem);
        push(form);
        EXPECT_TRUE(settled());
        return form;
    }
    void type(KVRCommentAddViewController& form, const std::string& text) {
        ASSERT_TRUE(driver.typeText(form.textView, text));
        form.view()->endEditing(true);
        driver.runUntilIdle();
    }

    std::atomic<int> uploads{0};
    std::atomic<int> failingUpload{0};
};

TEST_F(ReviewFormTest, ThreePhotosAreUploadedInOrderThenTheReviewCarriesTheirAddresses) {
    auto form = openForm();
    EXPECT_EQ(form->productname->text(), "时尚猫眼板材镜架");
    EXPECT_EQ(form->rateView->getStartLevelCount(), 5) << "the stars start full";
    type(*form, "戴着很舒服");
    form->rateView->startClick(*form->rateView->star(2));
    form->addCommentImageView->dataArr() = {photo(1), photo(2), photo(3)};

    ASSERT_TRUE(driver.tap(form->submitBtn));
    driver.runUntilIdle();
    std::vector<std::string> progress;
    for (int step = 0; step < 3; ++step) {
        ASSERT_TRUE(settled());
        for (const auto& text : toastTexts()) {
            if (text.starts_with("上传第") && (progress.empty() || progress.back() != text)) progress.push_back(text);
        }
        EXPECT_TRUE(server().requestsTo("comment/add").empty()) << "nothing is posted before the last photo";
        driver.advance(KVRUploadImageMaster::kPauseSeconds);
    }
    ASSERT_TRUE(settled());
    EXPECT_EQ(progress, (std::vector<std::string>{"上传第1张...", "上传第2张...", "上传第3张..."}));

    const auto parts = server().requestsTo("optometry/image/upload");
    ASSERT_EQ(parts.size(), 3u);
    for (std::size_t i = 0; i < parts.size(); ++i) {
        SCOPED_TRACE(i);
        ASSERT_EQ(parts[i].files.size(), 1u);
        EXPECT_EQ(parts[i].files[0].fieldName, "optometry_image");
        EXPECT_EQ(parts[i].files[0].fileName, "验光单.jpeg");
        EXPECT_EQ(parts[i].files[0].contentType, "image/jpeg");
        auto sent = ui::Image::fromData(parts[i].files[0].bytes);
        ASSERT_TRUE(sent) << "real JPEG bytes";
        // Each part holds its own photo: the shades differ in the red channel.
        EXPECT_NEAR(static_cast<double>(sent->bitmap().pixelAt(5, 5) >> 24), (i + 1) * 40.0, 6.0);
    }
    EXPECT_EQ(server().badSignatureCount(), 0u);

    const auto posts = server().requestsTo("comment/add");
    ASSERT_EQ(posts.size(), 1u);
    const auto& post = posts[0];
    EXPECT_EQ(ownFields(post),
              (std::set<std::string>{"product_id", "order_item_id", "comment_content", "comment_star", "image_urls"}));
    EXPECT_EQ(post.field("product_id"), "1003");
    EXPECT_EQ(post.field("order_item_id"), "9003");
    EXPECT_EQ(post.field("comment_content"), "戴着很舒服");
    EXPECT_EQ(post.field("comment_star"), "3");
    const base::Json urls = base::Json::array(
        {"https://cdn.example/1.jpeg", "https://cdn.example/2.jpeg", "https://cdn.example/3.jpeg"});
    EXPECT_EQ(post.field("image_urls"), JsonHelper::arrayToJson(urls));
    EXPECT_NE(post.field("image_urls")->find('\n'), std::string::npos) << "the indented form";
    EXPECT_EQ(base::Json::parse(*post.field("image_urls")), urls);

    EXPECT_NE(app->navigation->topViewController(), form) << "the form closes";
    // The success text is the form's own, shown on it as it goes (beside the spinner still fading out).
    std::vector<std::string> formTexts;
    for (const auto& hud : ui::TextHud::allHudsIn(form->view())) {
        if (!hud->text().empty()) formTexts.push_back(hud->text());
    }
    EXPECT_EQ(formTexts, std::vector<std::string>{"评论成功！"});
}

TEST_F(ReviewFormTest, AFailedPhotoPostsNothingAndKeepsTheForm) {
    failingUpload = 2;
    auto form = openForm();
    type(*form, "好");
    form->addCommentImageView->dataArr() = {photo(1), photo(2), photo(3)};
    std::optional<std::string> helperMessage;
    form->submit();
    ASSERT_TRUE(settled());
    driver.advance(KVRUploadImageMaster::kPauseSeconds);
    ASSERT_TRUE(settled());
    EXPECT_TRUE(toastShown("图片上传出错，请稍后重试！"));
    ASSERT_TRUE(uploadsSettled());
    EXPECT_EQ(server().requestsTo("optometry/image/upload").size(), 2u) << "the third photo is not sent";
    EXPECT_TRUE(server().requestsTo("comment/add").empty());
    EXPECT_EQ(app->navigation->topViewController(), form);
    EXPECT_EQ(form->addCommentImageView->getImageArr().size(), 3u);
    EXPECT_EQ(form->textView->text(), "好");
    EXPECT_FALSE(form->isSubmitting());

    // The helper itself reports its own text; a new tap uploads every photo again.
    KVRUploadImageMaster::uploadImages(KVRUploadImageMaster::Images{photo(4), photo(5)},
                                       [&helperMessage](auto urls, auto message) {
                                           EXPECT_FALSE(urls);
                                           helperMessage = message;
                                       });
    failingUpload = uploads + 1;
    ASSERT_TRUE(uploadsSettled());
    EXPECT_EQ(helperMessage, "网络请求失败，请稍后再试！");
    failingUpload = 0;
    const int before = uploads;
    form->submit();
    ASSERT_TRUE(uploadsSettled());
    EXPECT_EQ(uploads - before, 3);
    ASSERT_EQ(server().requestsTo("comment/add").size(), 1u);
}

TEST_F(ReviewFormTest, ChecksComeFirstAndADoubleTapPostsOnce) {
    auto form = openForm();
    ASSERT_TRUE(driver.tap(form->submitBtn));
    EXPECT_TRUE(toastShown("说说你和这件小礼物的故事吧"));
    driver.advance(2);
    form->rateView->setStartLevelCount(0);
    type(*form, " ");
    ASSERT_TRUE(driver.tap(form->submitBtn));
    EXPECT_TRUE(toastShown("好歹给评点分儿呗～ ^V^ ")) << "a text of blanks counts as text";
    EXPECT_TRUE(server().requestsTo("comment/add").empty());
    driver.advance(2);

    form->rateView->startClick(*form->rateView->star(4));
    form->submit();
    form->submit(); // a second tap before the answer
    ASSERT_TRUE(settled());
    const auto posts = server().requestsTo("comment/add");
    ASSERT_EQ(posts.size(), 1u);
    EXPECT_EQ(posts[0].field("image_urls"), "") << "a review without photos";
    EXPECT_EQ(posts[0].field("comment_content"), " ") << "the text exactly as typed";
}

TEST_F(ReviewFormTest, TextIsCutAtAHundredCharactersWithOneMessage) {
    auto form = openForm();
    ASSERT_TRUE(driver.typeText(form->textView, std::string(99, 'a')));
    ASSERT_TRUE(driver.typeIntoFocused("b"));
    EXPECT_FALSE(toastShown("评论字数不能超过100字")) << "the 100th character is fine";
    EXPECT_EQ(form->textView->text().size(), 100u);
    form->textView->setText("");
    std::string pasted;
    for (int i = 0; i < 150; ++i) pasted += "好";
    form->textView->insertText(pasted);
    EXPECT_EQ(base::utf16Length(form->textView->text()), 100u);
    EXPECT_TRUE(toastShown("评论字数不能超过100字"));
    // An emoji is never split.
    form->textView->setText(std::string(99, 'a'));
    form->textView->insertText("😀");
    EXPECT_EQ(form->textView->text(), std::string(99, 'a'));
}

TEST_F(ReviewFormTest, AFormLeftDuringItsUploadsPostsNothing) {
    auto form = openForm();
    type(*form, "好");
    form->addCommentImageView->dataArr() = {photo(1), photo(2)};
    form->submit();
    ASSERT_TRUE(settled());
    app->navigation->popViewController(false);
    form.reset();
    ASSERT_TRUE(uploadsSettled());
    EXPECT_TRUE(server().requestsTo("comment/add").empty());
}

// The slots of the photo grid, through the sheet, the multi-photo picker and the camera.
class PhotoSlotTest : public ReviewFormTest {
protected:
    // Taps slot `index` and chooses `button` on the sheet; the pickers answer as scripted.
    void chooseForSlot(KVRCommentAddViewController& form, int index, const std::string& button) {
        auto grid = form.addCommentImageView->orderImages;
        grid->userTapItem(ui::IndexPath::forItem(index, 0));
        driver.runUntilIdle();
        ASSERT_TRUE(presentedOf<ui::AlertController>());
        EXPECT_EQ(presentedOf<ui::AlertController>()->alertButtonTitles(),
                  (std::vector<std::string>{"相册", "拍照", "取消"}));
        ASSERT_TRUE(answerAlert(button));
        driver.advance(1);
        driver.runUntilIdle();
    }
};

TEST_F(PhotoSlotTest, TheAlbumFillsTheFreeSlotsAndReplacesATappedPhoto) {
    auto form = openForm();
    const auto& photos = form->addCommentImageView->getImageArr();
    auto one = photo(1), two = photo(2), three = photo(3), four = photo(4), five = photo(5), six = photo(6);

    media::MultiPhotoPicker::setNextPickImages({one, two, three, four, five});
    chooseForSlot(*form, 0, "相册");
    EXPECT_FALSE(presentedOf<media::MultiPhotoPicker>()) << "the picker closed";
    EXPECT_EQ(photos, (std::vector<std::shared_ptr<ui::Image>>{one, two, three, four, five}));

    // The add slot is slot 5 and allows one more photo; more are cut to the place left.
    media::MultiPhotoPicker::setNextPickImages({six, one});
    chooseForSlot(*form, 5, "相册");
    EXPECT_EQ(photos.size(), 6u);
    EXPECT_EQ(photos[5], six);

    // A photo slot takes one photo in its place.
    auto replacement = photo(7);
    media::MultiPhotoPicker::setNextPickImages({replacement});
    chooseForSlot(*form, 2, "相册");
    EXPECT_EQ(photos.size(), 6u);
    EXPECT_EQ(photos[2], replacement);
    EXPECT_EQ(form->addCommentImageView->slots()->albumAllowance(2), 1u);
}

TEST_F(PhotoSlotTest, TheAlbumOpensForTheFreeSlotsOnTheAddSlotAndForOneOnAPhotoSlot) {
    auto form = openForm();
    struct Case {
        int photos;
        int slot;
        std::size_t maximum;
    };
    // With n photos the add slot (slot n) allows 6 − n; a photo slot allows one.
    const Case cases[] = {{0, 0, 6}, {2, 2, 4}, {5, 5, 1}, {2, 0, 1}, {6, 3, 1}, {6, 5, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.photos) + " photos, slot " + std::to_string(c.slot));
        auto& photos = form->addCommentImageView->dataArr();
        photos.clear();
        for (int i = 0; i < c.photos; ++i) photos.push_back(photo(i + 1));
        form->addCommentImageView->orderImages->reloadData();
        chooseForSlot(*form, c.slot, "相册");
        auto picker = presentedOf<media::MultiPhotoPicker>();
        ASSERT_TRUE(picker);
        EXPECT_EQ(picker->maximumNumberOfSelection(), c.maximum);
        EXPECT_EQ(picker->filter(), media::PhotoPickerFilter::Pictures) << "no videos";
        ASSERT_TRUE(picker->cancel());
        driver.advance(1);
        EXPECT_FALSE(presentedOf<media::MultiPhotoPicker>());
        EXPECT_EQ(form->addCommentImageView->getImageArr().size(), static_cast<std::size_t>(c.photos));
    }
}

TEST_F(PhotoSlotTest, InactiveSlotsAndTheCamera) {
    auto form = openForm();
    const auto& photos = form->addCommentImageView->getImageArr();
    media::MultiPhotoPicker::setNextPickImages({photo(1), photo(2)});
    chooseForSlot(*form, 0, "相册");
    ASSERT_EQ(photos.size(), 2u);
    auto grid = form->addCommentImageView->orderImages;
    EXPECT_EQ(grid->numberOfItems(0), 6);

    // Slot 4 is inactive: the album opens nothing, a camera photo is dropped.
    chooseForSlot(*form, 4, "相册");
    EXPECT_FALSE(presentedOf<media::MultiPhotoPicker>());
    media::ImagePicker::setNextPick(photo(3));
    chooseForSlot(*form, 4, "拍照");
    EXPECT_EQ(photos.size(), 2u);
    chooseForSlot(*form, 3, "取消");
    EXPECT_EQ(photos.size(), 2u);

    // The camera appends on the add slot and replaces on a photo slot.
    auto taken = photo(4);
    media::ImagePicker::setNextPick(taken);
    chooseForSlot(*form, 2, "拍照");
    ASSERT_EQ(photos.size(), 3u);
    EXPECT_EQ(photos[2], taken);
    auto retaken = photo(5);
    media::ImagePicker::setNextPick(retaken);
    chooseForSlot(*form, 0, "拍照");
    EXPECT_EQ(photos[0], retaken);
    media::ImagePicker::setNextCancel();
    chooseForSlot(*form, 3, "拍照");
    EXPECT_EQ(photos.size(), 3u) << "a cancelled camera changes nothing";
}

// As a person does it, every step a touch: typing in the text box, the keyboard up and the form scrolled to the box,
// then + and 相册. The keyboard goes, the form stays where editing put it (only the keyboard bar's buttons bring it
// back), and the picker opens.
TEST_F(PhotoSlotTest, WithTheKeyboardUpTheAddSlotsAlbumOpensThePickerAndTheFormStaysAtTheTextBox) {
    auto form = openForm();
    ASSERT_TRUE(driver.tap(form->textView));
    ASSERT_TRUE(driver.typeIntoFocused("镜片清楚"));
    driver.runUntilIdle();
    ASSERT_TRUE(ui::Keyboard::shared().isVisible());
    ASSERT_EQ(form->bgView->contentOffset().y, form->textView->frame().y()) << "editing scrolls to the text box";
    ASSERT_FALSE(driver.isOnScreen(form->productname));

    ASSERT_TRUE(driver.tapItem(form->addCommentImageView->orderImages, ui::IndexPath::forItem(0, 0)));
    driver.runUntilIdle();
    ASSERT_TRUE(presentedOf<ui::AlertController>()) << "the sheet";
    EXPECT_FALSE(ui::Keyboard::shared().isVisible());
    const double editingOffset = form->textView->frame().y();
    EXPECT_EQ(form->bgView->contentOffset(), (ui::Point{0, editingOffset})) << "the form stays under the sheet";
    EXPECT_FALSE(driver.findById(KVRInputPanel::kIdentifier)) << "the keyboard's bar went with it";

    ASSERT_TRUE(answerAlert("相册"));
    driver.runUntilIdle();
    auto picker = presentedOf<media::MultiPhotoPicker>();
    ASSERT_TRUE(picker) << "the album opens";
    EXPECT_EQ(picker->maximumNumberOfSelection(), 6u);
    ASSERT_TRUE(picker->cancel());
    driver.advance(1);
    EXPECT_FALSE(presented());
    EXPECT_EQ(form->bgView->contentOffset(), (ui::Point{0, editingOffset}));
    EXPECT_FALSE(driver.isOnScreen(form->productname));
    EXPECT_EQ(form->textView->text(), "镜片清楚");

    // The keyboard bar's buttons are what bring the form back to its top.
    auto bar = std::dynamic_pointer_cast<LvInputView>(form->textView->inputAccessoryView());
    ASSERT_TRUE(bar);
    for (const auto& button : {bar->completeBtn.lock(), bar->cancelBtn.lock()}) {
        ASSERT_TRUE(button);
        SCOPED_TRACE(button->title().value_or(""));
        ASSERT_TRUE(driver.tap(form->textView));
        ASSERT_EQ(form->bgView->contentOffset().y, editingOffset);
        ASSERT_TRUE(driver.tap(button));
        driver.runUntilIdle();
        EXPECT_FALSE(ui::Keyboard::shared().isVisible());
        EXPECT_EQ(form->bgView->contentOffset(), (ui::Point{0, 0}));
        EXPECT_TRUE(driver.isOnScreen(form->productname));
        EXPECT_TRUE(driver.isOnScreen(form->rateView));
    }
    EXPECT_EQ(form->textView->text(), "镜片清楚") << "neither button touches the text";
}

// The same with clicks at points of the window, as a person makes them. While the text box edits, the keyboard and
// its bar cover the bottom of the window and take the clicks that land there; a click above them lands on what
// shows there now, the form having moved up: where the add slot was before the move is now the empty slot under it,
// whose sheet offers the album but opens none; the form stays where it is. The add slot where it shows opens the
// album, and the picked photo fills it.
TEST_F(PhotoSlotTest, WithTheKeyboardUpAClickLandsOnWhatShowsWhereItFalls) {
    auto form = openForm();
    auto grid = form->addCommentImageView->orderImages;
    auto slot = [&grid](int index) { return grid->cellForItem(ui::IndexPath::forItem(index, 0)); };
    const ui::Point addSlotBeforeEditing = driver.screenCentre(*slot(0));
    ASSERT_TRUE(driver.tap(form->textView));
    ASSERT_TRUE(driver.typeIntoFocused("abc"));
    const double editingOffset = form->bgView->contentOffset().y;
    ASSERT_EQ(editingOffset, form->textView->frame().y());

    // The keyboard's own area, under its bar: nothing beneath hears the click.
    auto panel = driver.findById(KVRInputPanel::kIdentifier);
    ASSERT_TRUE(panel);
    const ui::Rect keyboard = panel->convertRectTo(panel->bounds(), nullptr);
    ASSERT_TRUE(driver.tapAt({addSlotBeforeEditing.x, keyboard.maxY() - ui::Keyboard::kHeight / 2}));
    EXPECT_EQ(driver.lastTouchedView(), panel);
    EXPECT_FALSE(presented()) << "no sheet";
    EXPECT_TRUE(form->textView->isFirstResponder());
    EXPECT_EQ(form->bgView->contentOffset().y, editingOffset) << "the form stays where editing put it";

    // The add slot's place before the move lies above the keyboard, on the empty slot under the add slot.
    ASSERT_LT(addSlotBeforeEditing.y, keyboard.y());
    ASSERT_TRUE(driver.tapAt(addSlotBeforeEditing));
    ASSERT_TRUE(driver.lastTouchedView());
    EXPECT_TRUE(driver.lastTouchedView()->isDescendantOf(slot(3).get()));
    ASSERT_TRUE(presentedOf<ui::AlertController>()) << "any slot shows the sheet";
    EXPECT_FALSE(ui::Keyboard::shared().isVisible());
    EXPECT_EQ(form->bgView->contentOffset().y, editingOffset) << "the sheet leaves the form where it was";
    ASSERT_TRUE(answerAlert("相册"));
    EXPECT_FALSE(presented()) << "an empty slot after the add slot opens no album";

    // The add slot, where it shows now.
    auto picked = photo(1);
    media::MultiPhotoPicker::setNextPickImages({picked});
    ASSERT_TRUE(driver.tapAt(driver.screenCentre(*slot(0))));
    ASSERT_TRUE(answerAlert("相册"));
    driver.advance(1);
    EXPECT_FALSE(presented()) << "the picker answered and closed";
    ASSERT_EQ(form->addCommentImageView->getImageArr(), (std::vector<std::shared_ptr<ui::Image>>{picked}));
    auto filled = std::dynamic_pointer_cast<KVRAddCommentImageCell>(slot(0));
    ASSERT_TRUE(filled && filled->imageView);
    EXPECT_EQ(filled->imageView->image(), picked);
}

} // namespace
