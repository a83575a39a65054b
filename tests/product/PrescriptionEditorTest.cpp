#include <random>

#include "app/api/records/KVROptometry.h"
#include "app/product/AddOptometryListViewController.h"
#include "app/product/KVRAddAlertView.h"
#include "app/product/KVROptometryAlertView.h"
#include "app/product/OptometryPhotoEncoder.h"
#include "platform/base/Bitmap.h"
#include "platform/media/ImagePicker.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/Image.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TextHud.h"
#include "tests/product/PrescriptionTestSupport.h"

namespace {

// A picture of noise: JPEG cannot make it small, so large sizes stay large at high qualities.
std::shared_ptr<ui::Image> noisePicture(int width, int height) {
    std::mt19937 random(7);
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(width) * height * 4);
    for (std::size_t i = 0; i < pixels.size(); ++i) pixels[i] = (i % 4 == 3) ? 255 : static_cast<std::uint8_t>(random());
    auto bitmap = base::Bitmap::fromRgba(width, height, std::move(pixels));
    return bitmap ? ui::Image::fromBitmap(std::make_shared<const base::Bitmap>(std::move(*bitmap))) : nullptr;
}

class PrescriptionEditorTest : public PrescriptionScreenTest {
protected:
    void SetUp() override {
        PrescriptionScreenTest::SetUp();
        media::ImagePicker::resetForTesting();
    }
    std::shared_ptr<AddOptometryListViewController> openEditor(std::shared_ptr<KVROptometry> record = nullptr) {
        auto editor = std::make_shared<AddOptometryListViewController>();
        if (record) {
            editor->isEditState = true;
            editor->optometry = std::make_shared<KVROptometry>(*record); // the list hands a copy
            editor->imageUrl = record->optometryImage.value_or("");
        }
        editor->savedBlock = [this](const KVROptometry& saved) { savedRecords.push_back(saved); };
        app->navigation()->pushViewController(editor, false);
        driver.runUntilIdle();
        return editor;
    }
    // Confirm, type the name into the popup's field and press "确定".
    void saveWithName(const std::shared_ptr<AddOptometryListViewController>& editor, const std::string& name) {
        editor->confirmAction();
        driver.runUntilIdle();
        auto popup = driver.findFirstOfType<KVROptometryAlertView>();
        ASSERT_TRUE(popup);
        if (!name.empty()) {
            ASSERT_TRUE(driver.typeText(editor->nickTextField(), name));
        }
        ASSERT_TRUE(driver.tap(popup->rightButton()));
        driver.runUntilIdle();
        driver.advance(0.3); // the popup leaves the window
    }
    // Until the save's answer has been handled (a message of the photo upload may still be showing meanwhile).
    bool waitForSave(std::size_t count) {
        return driver.runUntil([&] { return server().requestsTo("optometry/add_new").size() >= count; }) &&
               driver.runUntilRepliesHandled();
    }
    bool hudShown(const std::string& text) { return driver.showsTransientText(text); }
    // Picks `picture` from the library through the photo sheet and waits for the upload's answer.
    void uploadPicture(const std::shared_ptr<AddOptometryListViewController>& editor,
                       const std::shared_ptr<ui::Image>& picture) {
        // Counted before the pick: the upload may reach the server while the clock moves on.
        const auto before = server().requestsTo("image/upload").size();
        media::ImagePicker::setNextPick(picture);
        editor->inputPhotoMethod();
        driver.runUntilIdle();
        ASSERT_TRUE(driver.tapAlertButton("到相册"));
        driver.advance(1);
        ASSERT_TRUE(driver.runUntil([&] { return server().requestsTo("image/upload").size() > before; }));
        ASSERT_TRUE(driver.runUntilRepliesHandled());
        ASSERT_TRUE(driver.runUntil([&] { return editor->HUD() == nullptr; }));
    }

    std::vector<KVROptometry> savedRecords;
};

TEST_F(PrescriptionEditorTest, NewRecordWithoutPhotoOrDistanceIsRefused) {
    server().replyJson("optometry/add_new", nullptr);
    auto editor = openEditor();
    EXPECT_EQ(editor->title(), "添加验光单");
    EXPECT_EQ(editor->valueLabel("pdLabel")->text(), "请选择");
    EXPECT_EQ(editor->confirmButton()->title(), "添加");
    saveWithName(editor, "Alice");
    EXPECT_TRUE(hudShown("请选择瞳距"));
    EXPECT_TRUE(server().requestsTo("optometry/add_new").empty());

    // Confirming another value's wheel refreshes the form but leaves the distance unpicked: still "请选择", still
    // refused. (The notice takes every touch until it goes.)
    driver.advance(3);
    editor->showTableView(1);
    EXPECT_TRUE(driver.tapRow(editor->categoryTableView(), {0, 4}));
    editor->clickSaveButton();
    EXPECT_EQ(editor->valueLabel("leftDegreeLabel")->text(), "-1.00");
    EXPECT_EQ(editor->valueLabel("pdLabel")->text(), "请选择");
    driver.advance(3);
    saveWithName(editor, "Alice");
    EXPECT_TRUE(hudShown("请选择瞳距"));
    EXPECT_TRUE(server().requestsTo("optometry/add_new").empty());

    // Empty name: its own notice, nothing sent.
    editor->nickTextField()->setText("");
    saveWithName(editor, "");
    EXPECT_TRUE(hudShown("请输入验光单昵称"));
    EXPECT_TRUE(server().requestsTo("optometry/add_new").empty());

    // A distance picked on the wheel lets it go.
    driver.advance(3);
    editor->showTableView(7);
    EXPECT_TRUE(driver.tapRow(editor->categoryTableView(), {0, 12}));
    editor->clickSaveButton();
    EXPECT_EQ(editor->valueLabel("pdLabel")->text(), "62MM");
    saveWithName(editor, "Alice");
    ASSERT_TRUE(waitForSave(1));
    auto sent = server().lastRequest("optometry/add_new");
    ASSERT_TRUE(sent);
    EXPECT_EQ(sent->signature, testing::SignatureVerdict::Valid);
    EXPECT_EQ(sent->field("pupil_distance"), "62");
    EXPECT_EQ(sent->field("optometry_id"), "0");
    EXPECT_EQ(sent->field("image_has"), "0");
    EXPECT_FALSE(sent->field("optometry_image"));
    EXPECT_EQ(sent->field("name"), "Alice");
}

TEST_F(PrescriptionEditorTest, PhotoIsUploadedAsOneJpegPartThenSavedWithTheRecord) {
    server().replyJson("image/upload", {{"url", "http://img/rx.jpg"}});
    server().replyJson("optometry/add_new", nullptr);
    auto editor = openEditor();
    EXPECT_TRUE(editor->optometryView()->isHidden());
    auto picture = noisePicture(900, 900);
    ASSERT_TRUE(picture);
    uploadPicture(editor, picture);
    auto upload = server().lastRequest("image/upload");
    ASSERT_TRUE(upload);
    EXPECT_TRUE(upload->isMultipart());
    EXPECT_EQ(upload->signature, testing::SignatureVerdict::Valid);
    ASSERT_EQ(upload->files.size(), 1u);
    EXPECT_EQ(upload->files[0].fieldName, "image");
    EXPECT_EQ(upload->files[0].fileName, "");
    EXPECT_EQ(upload->files[0].contentType, "image/jpeg");
    EXPECT_LT(upload->files[0].bytes.size(), OptometryPhotoEncoder::kLimitBytes);
    EXPECT_TRUE(ui::Image::fromData(upload->files[0].bytes)) << "real JPEG bytes";
    EXPECT_FALSE(editor->optometryView()->isHidden());
    EXPECT_EQ(editor->optometry->optometryImage, "http://img/rx.jpg");
    EXPECT_TRUE(toastShown("上传成功"));

    // With a photo and no distance picked the record goes with 50.
    saveWithName(editor, "照片");
    ASSERT_TRUE(waitForSave(1));
    auto sent = server().lastRequest("optometry/add_new");
    ASSERT_TRUE(sent);
    EXPECT_EQ(sent->field("image_has"), "1");
    EXPECT_EQ(sent->field("optometry_image"), "http://img/rx.jpg");
    EXPECT_EQ(sent->field("pupil_distance"), "50");
    EXPECT_TRUE(hudShown("保存成功"));
    ASSERT_EQ(savedRecords.size(), 1u);
    driver.advance(1.1);
    EXPECT_NE(app->navigation()->topViewController(), editor) << "popped a second after saving";
}

TEST_F(PrescriptionEditorTest, UploadWithoutAUsableAddressIsAFailure) {
    auto record = KVROptometry::optometryWithDictionary(prescriptionEntry(5, "A", -1.0, 62, "http://img/old.jpg"));
    auto editor = openEditor(record);
    struct Case {
        const char* label;
        base::Json whole;
    };
    const Case cases[] = {
        {"code 1 without data", {{"code", 1}}},
        {"code 1, data without url", {{"code", 1}, {"data", {{"thumb", "x"}}}}},
        {"code 1, url not a text", {{"code", 1}, {"data", {{"url", 5}}}}},
        {"code 1, empty url", {{"code", 1}, {"data", {{"url", ""}}}}},
        {"code 1, data a list", {{"code", 1}, {"data", base::Json::array({1})}}},
        {"refused without a message", {{"code", 1004}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        server().replyEnvelope("image/upload", c.whole);
        uploadPicture(editor, ui::Image::solid(ui::Color::white(), {40, 40}));
        EXPECT_EQ(editor->optometry->optometryImage, "http://img/old.jpg");
        EXPECT_TRUE(toastShown("上传失败"));
    }
    server().reply("image/upload", testing::ShopServer::raw("<html>", "text/html", 502));
    uploadPicture(editor, ui::Image::solid(ui::Color::white(), {40, 40}));
    EXPECT_TRUE(toastShown("网络连接失败，请检查网络稍后重试"));
    EXPECT_EQ(editor->optometry->optometryImage, "http://img/old.jpg");
    server().replyEnvelope("image/upload", {{"code", 1004}, {"message", "图片太大"}});
    uploadPicture(editor, ui::Image::solid(ui::Color::white(), {40, 40}));
    EXPECT_TRUE(toastShown("图片太大"));
    EXPECT_EQ(editor->optometry->optometryImage, "http://img/old.jpg");
}

TEST_F(PrescriptionEditorTest, PhotoQualitySteppedDownUntilUnderOneMebibyte) {
    auto small = OptometryPhotoEncoder::jpegForUpload(*ui::Image::solid(ui::Color::white(), {100, 100}));
    ASSERT_TRUE(small);
    EXPECT_EQ(small->encodings, 1);
    EXPECT_FLOAT_EQ(small->quality, 1.0f);
    auto large = OptometryPhotoEncoder::jpegForUpload(*noisePicture(900, 900));
    ASSERT_TRUE(large);
    EXPECT_GT(large->encodings, 1);
    EXPECT_LT(large->data.size(), OptometryPhotoEncoder::kLimitBytes);
    auto huge = OptometryPhotoEncoder::jpegForUpload(*noisePicture(2400, 2400));
    ASSERT_TRUE(huge);
    EXPECT_EQ(huge->encodings, 9) << "1.0 down to 0.2, never 0.1";
    EXPECT_NEAR(huge->quality, 0.2f, 1e-5);
}

// A wheel shows one row as picked: the row it opens at, then the topmost row it is moved to. Confirming applies
// that row. An edited record's wheels open at its values; a new record's at their first rows.
TEST_F(PrescriptionEditorTest, AWheelAppliesTheRowItShowsAsPicked) {
    const double row = AddOptometryListViewController::kWheelRowHeight;
    auto record = KVROptometry::optometryWithDictionary(prescriptionEntry(5, "A", -1.25));
    record->rightDegree = 1.5; // from the server; the wheel has no positive rows
    record->rightAxial = 95;
    auto editor = openEditor(record);
    EXPECT_EQ(editor->title(), "编辑验光单");
    EXPECT_EQ(editor->valueLabel("rightDegreeLabel")->text(), "+1.50");

    editor->showTableView(2);
    EXPECT_DOUBLE_EQ(editor->categoryTableView()->contentOffset().y, 0);
    EXPECT_EQ(editor->defaultLabel()->text(), "0.00 平光");
    editor->clickSaveButton();
    EXPECT_DOUBLE_EQ(editor->optometry->rightDegree, 0);
    EXPECT_EQ(editor->valueLabel("rightDegreeLabel")->text(), "0.00");

    editor->showTableView(1);
    EXPECT_DOUBLE_EQ(editor->categoryTableView()->contentOffset().y, 5 * row);
    EXPECT_EQ(editor->defaultLabel()->text(), "近视125度  -1.25");
    EXPECT_TRUE(driver.tapRow(editor->categoryTableView(), {0, 1}));
    EXPECT_DOUBLE_EQ(editor->categoryTableView()->contentOffset().y, row);
    EXPECT_EQ(editor->defaultLabel()->text(), "近视25度  -0.25") << "the move shows the row's own text";
    editor->clickSaveButton();
    EXPECT_DOUBLE_EQ(editor->optometry->leftDegree, -0.25);
    EXPECT_EQ(editor->valueLabel("leftDegreeDetailLabel")->text(), "(近视25度)");
    EXPECT_NE(record->leftDegree, -0.25) << "only the editor's copy changed";

    // A tap on the row already at the top moves nothing: the label keeps the tapped form.
    editor->showTableView(1);
    EXPECT_TRUE(driver.tapRow(editor->categoryTableView(), {0, 1}));
    EXPECT_EQ(editor->defaultLabel()->text(), "近视25度 -0.25");
    editor->clickSaveButton();

    // Scrolling follows the topmost row: its text and value.
    editor->showTableView(3);
    editor->categoryTableView()->setContentOffset({0, 8 * row}, false);
    EXPECT_EQ(editor->defaultLabel()->text(), "近视散光200度  -2.00");
    editor->clickSaveButton();
    EXPECT_DOUBLE_EQ(editor->optometry->leftAstigmatism, -2.0);

    // Blank rows take no taps and never change the axis.
    editor->showTableView(6);
    EXPECT_EQ(editor->defaultLabel()->text(), "95");
    editor->categoryTableView()->setContentOffset({0, 182 * row}, false);
    EXPECT_TRUE(driver.tapRow(editor->categoryTableView(), {0, 182}));
    editor->clickSaveButton();
    EXPECT_EQ(editor->optometry->rightAxial, 95);

    // A tap on the open space closes the wheel without applying.
    editor->showTableView(7);
    EXPECT_EQ(editor->defaultLabel()->text(), "62MM");
    EXPECT_TRUE(driver.tapRow(editor->categoryTableView(), {0, 3}));
    editor->tapClicked();
    EXPECT_TRUE(editor->contentTableView()->isHidden());
    EXPECT_EQ(editor->optometry->pd, 62);
}

TEST_F(PrescriptionEditorTest, ANewRecordsWheelsOpenAtTheirFirstRow) {
    auto editor = openEditor();
    editor->showTableView(2);
    EXPECT_TRUE(driver.tapRow(editor->categoryTableView(), {0, 4}));
    editor->clickSaveButton();
    EXPECT_DOUBLE_EQ(editor->optometry->rightDegree, -1.0);

    // Reopened, the sphere wheel starts at 0.00 again, and confirming it at once writes 0.00.
    editor->showTableView(2);
    EXPECT_DOUBLE_EQ(editor->categoryTableView()->contentOffset().y, 0);
    EXPECT_EQ(editor->defaultLabel()->text(), "0.00 平光");
    editor->clickSaveButton();
    EXPECT_DOUBLE_EQ(editor->optometry->rightDegree, 0);
    EXPECT_EQ(editor->valueLabel("pdLabel")->text(), "请选择") << "the distance is still to be picked";

    editor->showTableView(5);
    EXPECT_EQ(editor->defaultLabel()->text(), "0");
    editor->clickSaveButton();
    EXPECT_EQ(editor->optometry->leftAxial, 0);

    // The distance wheel opens at 50MM; confirming it picks 50.
    editor->showTableView(7);
    EXPECT_DOUBLE_EQ(editor->categoryTableView()->contentOffset().y, 0);
    EXPECT_EQ(editor->defaultLabel()->text(), "50MM");
    editor->clickSaveButton();
    EXPECT_EQ(editor->optometry->pd, 50);
    EXPECT_EQ(editor->valueLabel("pdLabel")->text(), "50MM");
}

TEST_F(PrescriptionEditorTest, NameRulesKeyboardLanguageLengthAndCharacters) {
    server().replyJson("optometry/add_new", nullptr);
    auto record = KVROptometry::optometryWithDictionary(prescriptionEntry(5, "", -1.0));
    auto editor = openEditor(record);
    auto field = editor->nickTextField();
    editor->confirmAction();
    driver.runUntilIdle();
    auto popup = driver.findFirstOfType<KVROptometryAlertView>();
    ASSERT_TRUE(popup);

    ui::Keyboard::shared().setPrimaryLanguage("emoji");
    EXPECT_FALSE(driver.typeText(field, "a"));
    ui::Keyboard::shared().setPrimaryLanguage(std::nullopt);
    EXPECT_FALSE(driver.typeText(field, "a"));
    ui::Keyboard::shared().setPrimaryLanguage(ui::Keyboard::kDefaultPrimaryLanguage);

    // A Chinese name stops at 10 characters while typing.
    ASSERT_TRUE(driver.typeText(field, "一二三四五六七八九十十一"));
    EXPECT_EQ(field->text(), "一二三四五六七八九十");
    field->resignFirstResponder();

    // A Latin name may grow and is cut when editing ends, never inside a surrogate pair; emoji are dropped.
    field->setText("");
    ASSERT_TRUE(driver.typeText(field, "abcdefghi\U00020000xyz"));
    field->resignFirstResponder();
    EXPECT_EQ(field->text(), "abcdefghi");
    field->setText("");
    ASSERT_TRUE(driver.typeText(field, "ab\U0001F600cd"));
    field->resignFirstResponder();
    EXPECT_EQ(field->text(), "abcd");
    EXPECT_EQ(AddOptometryListViewController::nameAllowsChange("", {0, 0}, std::nullopt, false), true)
        << "a change in code is not typing";

    // Characters outside ASCII and CJK are refused at save time.
    field->setText("你好，");
    ASSERT_TRUE(driver.tap(popup->rightButton()));
    driver.runUntilIdle();
    EXPECT_TRUE(toastShown("不支持输入表情"));
    EXPECT_TRUE(server().requestsTo("optometry/add_new").empty());
}

TEST_F(PrescriptionEditorTest, EditSendsTheIdAndTheListRecordChangesOnlyAfterSuccess) {
    auto record = KVROptometry::optometryWithDictionary(prescriptionEntry(5, "Old", -1.0));
    auto editor = openEditor(record);
    server().replyEnvelope("optometry/add_new", {{"code", 1005}, {"message", "保存失败了"}});
    editor->showTableView(7);
    EXPECT_TRUE(driver.tapRow(editor->categoryTableView(), {0, 20}));
    editor->clickSaveButton();
    saveWithName(editor, "");
    ASSERT_TRUE(waitForSave(1));
    EXPECT_TRUE(hudShown("保存失败了"));
    EXPECT_TRUE(savedRecords.empty());
    EXPECT_EQ(record->pd, 62) << "the list's own record is untouched";
    EXPECT_EQ(server().lastRequest("optometry/add_new")->field("optometry_id"), "5");
    EXPECT_EQ(server().lastRequest("optometry/add_new")->field("name"), "Old");

    // A refusal without a message still says the save failed.
    driver.advance(2);
    server().replyEnvelope("optometry/add_new", {{"code", 1006}});
    saveWithName(editor, "");
    ASSERT_TRUE(waitForSave(2));
    EXPECT_TRUE(hudShown("保存失败"));
    EXPECT_TRUE(savedRecords.empty());
    driver.advance(2);

    server().replyJson("optometry/add_new", nullptr);
    saveWithName(editor, "");
    // The failure's text may still show, so the wait is for the saved record itself.
    ASSERT_TRUE(driver.runUntil([&] { return !savedRecords.empty(); }));
    ASSERT_EQ(savedRecords.size(), 1u);
    EXPECT_EQ(savedRecords[0].pd, 70);
    // Another screen on top by the time the delay ends: the editor does not pop it.
    auto other = std::make_shared<ui::ViewController>();
    app->navigation()->pushViewController(other, false);
    driver.advance(1.1);
    EXPECT_EQ(app->navigation()->topViewController(), other);
}

TEST_F(PrescriptionEditorTest, LeavingAlwaysAsks) {
    auto editor = openEditor();
    editor->backAction();
    driver.runUntilIdle();
    auto popup = driver.findFirstOfType<KVRAddAlertView>();
    ASSERT_TRUE(popup);
    ASSERT_TRUE(popup->titleLabel());
    EXPECT_EQ(popup->titleLabel()->text(), AddOptometryListViewController::kLeaveTitle);
    ASSERT_TRUE(driver.tap(popup->rightButton()));
    driver.advance(0.5);
    EXPECT_EQ(app->navigation()->topViewController(), editor) << "确定 keeps the user on the form";
    EXPECT_FALSE(driver.findFirstOfType<KVRAddAlertView>());
    editor->backAction();
    driver.runUntilIdle();
    popup = driver.findFirstOfType<KVRAddAlertView>();
    ASSERT_TRUE(popup);
    ASSERT_TRUE(driver.tap(popup->leftButton()));
    driver.advance(1);
    EXPECT_NE(app->navigation()->topViewController(), editor);
}

} // namespace
