/*
 * Drives the prescription chooser and its upload screen through a simulated UI while a local shop
 * server answers their requests with scripted replies. The fixture launches a small app, scripts a
 * default list of three lenses and offers helpers that sign a user in and open the chooser. Tests
 * script further replies, act by taps or direct calls, wait until the server has recorded a
 * request or the screen has settled, then check both the screen and the fields sent. Order
 * matters: a reply has to be scripted, and the user signed in, before the step that sends the
 * request.
 */
#include <nlohmann/json.hpp>

#include "app/api/APIClient.h"
#include "app/api/records/KVRGlassSelectedInfo.h"
#include "app/api/records/KVRUser.h"
#include "app/kit/AppDelegate.h"
#include "app/kit/HomeWebViewController.h"
#include "app/kit/KitStoryboards.h"
#include "platform/base/Bitmap.h"
#include "app/product/CheckButton.h"
#include "app/product/GlassSelectedViewController.h"
#include "app/product/GlassUploadViewController.h"
#include "app/product/OptometryImageCell.h"
#include "app/product/OptometryTextCell.h"
#include "app/product/PrescriptionStoryboards.h"
#include "app/product/SelectedGlassCell.h"
#include "platform/media/ImagePicker.h"
#include "platform/testing/ShopServer.h"
#include "platform/testing/UiDriver.h"
#include "platform/ui/CollectionView.h"
#include "platform/ui/Image.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TextHud.h"
#include "platform/ui/Window.h"
#include "tests/product/PrescriptionTestSupport.h"

namespace {

// The app delegate that holds the current user, with a navigation stack rooted at a plain screen.
class ChooserTestApp : public AppDelegate {
public:
    // Keeps the navigation controller so that tests can push screens and ask which one is on top.
    // The plain root screen leaves something underneath the chooser, which is how a test can see
    // that confirming closed it.
    bool didFinishLaunching(ui::Application&, const base::Json&) override {
        auto window = ui::Window::create();
        navigation_ = ui::NavigationController::create(std::make_shared<ui::ViewController>());
        window->setRootViewController(navigation_);
        window->makeKeyAndVisible();
        setWindow(window);
        return true;
    }
    const std::shared_ptr<ui::NavigationController>& navigation() const { return navigation_; }

private:
    std::shared_ptr<ui::NavigationController> navigation_;
};

// Builds one lens as the server sends it: the id is a number, while the price and the limits are
// strings. The limits are the same for each lens, so tests tell lenses apart by id, name and
// price.
base::Json lensEntry(int id, const std::string& name, const std::string& price) {
    return {{"glass_lens_id", id}, {"name", name},         {"price", price},       {"degree_min", "0"},
            {"degree_max", "600"}, {"cylinder_min", "0"}, {"cylinder_max", "200"}};
}

class PrescriptionChooserTest : public ::testing::Test {
protected:
    // Resets the shared API client and image picker first, so that settings from an earlier test
    // cannot reach this one, and registers the storyboards before a test creates a screen. A fatal
    // assertion here keeps the test body from running, which matters because server() dereferences
    // the pointer checked here.
    void SetUp() override {
        APIClient::resetForTesting();
        media::ImagePicker::resetForTesting();
        ASSERT_TRUE(driver.server());
        app = std::make_shared<ChooserTestApp>();
        // The launch callback hands back this same object, so the user set by signIn() and the
        // stack from navigation() belong to the running app.
        auto delegate = app;
        driver.launch([delegate] { return delegate; });
        registerPrescriptionStoryboards();
        // The default lens reply, in force until a test scripts another for the same path.
        // openChooser() waits for exactly three lenses and so depends on this count.
        server().replyJson("glass_lenses/list_new",
                           base::Json::array({lensEntry(1, "1.56 标准", "0"), lensEntry(2, "1.60 超薄", "199"),
                                              lensEntry(3, "1.67 极薄", "399")}));
    }
    void TearDown() override { APIClient::resetForTesting(); }

    testing::ShopServer& server() { return *driver.server(); }
    // Call this before the chooser opens: its prescription list is requested for a signed-in user,
    // and a signed-out one gets the lens request alone.
    void signIn() {
        auto user = std::make_shared<KVRUser>();
        user->userID = 42;
        user->access_token = "token-42";
        user->isLogin = true;
        app->setUser(user);
    }
    // Pushes the chooser and waits for both answers: the lenses (three), and the prescriptions (`prescriptions`
    // entries) when the user is signed in.
    std::shared_ptr<GlassSelectedViewController> openChooser(std::size_t expectedRequests, std::size_t prescriptions = 0) {
        auto chooser = std::make_shared<GlassSelectedViewController>();
        chooser->productId = "808";
        // The chosen lens lands in the fixture's `chosen`, which stays null until the chooser
        // reports a confirmed choice.
        chooser->glassSelectedBlock([this](std::shared_ptr<KVRGlassSelectedInfo> lens) { chosen = std::move(lens); });
        app->navigation()->pushViewController(chooser, false);
        // Waiting for the request count comes first because, with no prescriptions expected, the
        // array sizes alone could already match once the lenses arrive, before the prescription
        // list has been asked for.
        EXPECT_TRUE(driver.runUntil([&] { return server().requestCount() >= expectedRequests; }));
        EXPECT_TRUE(driver.runUntil([&] {
            return spinners() == 0 && chooser->glassArray().size() == 3 &&
                   chooser->optometryArray().size() == prescriptions;
        }));
        driver.runUntilIdle();
        return chooser;
    }
    // Counts visible huds with a spinner, so a plain message hud still on screen does not hold up
    // a wait for loading to end.
    int spinners() {
        int count = 0;
        for (const auto& hud : driver.textHuds()) {
            if (hud->isVisible() && hud->indicator() == ui::TextHudIndicator::Spinner) ++count;
        }
        return count;
    }
    // Needs a visible hud whose text matches exactly. Messages can disappear again, so call it
    // right after the action or poll it through runUntil.
    bool hudShown(const std::string& text) {
        for (const auto& hud : driver.textHuds()) {
            if (hud->isVisible() && hud->text() == text) return true;
        }
        return false;
    }

    // The options are built by a lambda called on the spot, so the server is requested when the
    // driver is constructed, before SetUp() runs. As the first member, the driver is destroyed
    // after `app` and `chosen`.
    testing::UiDriver driver{[] {
        testing::UiDriver::Options options;
        options.startShopServer = true;
        return options;
    }()};
    std::shared_ptr<ChooserTestApp> app;
    std::shared_ptr<KVRGlassSelectedInfo> chosen;
};

TEST_F(PrescriptionChooserTest, SignedOutShowsTheFormAndStillLoadsLenses) {
    auto chooser = openChooser(1);
    EXPECT_TRUE(server().requestsTo("optometry/list_new").empty());
    EXPECT_EQ(server().lastRequest("glass_lenses/list_new")->field("product_id"), "808");
    EXPECT_FALSE(chooser->isCardMode());
    EXPECT_FALSE(chooser->addOptometryView()->isHidden());
    EXPECT_FALSE(chooser->cameraButton()->isHidden());
    EXPECT_TRUE(chooser->optometryCollectionView()->isHidden());
    EXPECT_EQ(chooser->optometryTextField()->text(), "验光单1");
    EXPECT_EQ(chooser->formLabel("pdLabel")->text(), "请选择");
    ASSERT_EQ(chooser->glassArray().size(), 3u);
    EXPECT_EQ(chooser->glassIndexPath(), 0);
    auto grid = chooser->glassCollectionView();
    // Three lenses at 65 each plus 50 give 245. The grid then starts 10 below the form, since the
    // form is what shows while there are no cards.
    EXPECT_DOUBLE_EQ(grid->frame().height(), 3 * 65 + 50);
    EXPECT_DOUBLE_EQ(grid->frame().y(), chooser->addOptometryView()->frame().maxY() + 10);
    auto first = std::dynamic_pointer_cast<SelectedGlassCell>(grid->cellForItem({0, 0}));
    auto second = std::dynamic_pointer_cast<SelectedGlassCell>(grid->cellForItem({0, 1}));
    ASSERT_TRUE(first && second);
    EXPECT_TRUE(first->priceLabel()->isHidden()) << "the first lens never shows its price";
    EXPECT_FALSE(second->priceLabel()->isHidden());
    EXPECT_EQ(second->priceLabel()->text(), "加￥199");
    // A fresh form cannot be saved before a distance is picked.
    chooser->p_requestAddOptometry();
    // The distance is checked before anything is sent, so the message appears at once and the
    // server has no save request to show.
    EXPECT_TRUE(hudShown("请选择瞳距"));
    EXPECT_TRUE(server().requestsTo("optometry/add_new").empty());
    // Without a prescription, confirming does nothing.
    chooser->sureButtonClicked();
    EXPECT_EQ(app->navigation()->topViewController(), chooser);
    EXPECT_FALSE(chosen);
}

TEST_F(PrescriptionChooserTest, CardsSelectionAndConfirm) {
    signIn();
    // Four entries go out, but the last is a bare string, so three cards are expected. The entries
    // also differ in their image text, which decides the class of cell: 72 gets an image cell,
    // while 71 and 73 get text cells.
    server().replyJson("optometry/list_new",
                       base::Json::array({prescriptionEntry(71, "A"), prescriptionEntry(72, "B", -1, 62, "http://x/12345"),
                                          prescriptionEntry(73, "C", -1, 62, "abcdefg"), "junk"}));
    auto chooser = openChooser(2, 3);
    ASSERT_EQ(chooser->optometryArray().size(), 3u) << "entries that are not objects are skipped";
    EXPECT_TRUE(chooser->isCardMode());
    EXPECT_EQ(chooser->optometryIndexPath(), 0);
    // Three cards at 85 each plus 50 give 305.
    EXPECT_DOUBLE_EQ(chooser->optometryCollectionView()->frame().height(), 3 * 85 + 50);
    auto grid = chooser->optometryCollectionView();
    EXPECT_TRUE(std::dynamic_pointer_cast<OptometryTextCell>(grid->cellForItem({0, 0})));
    EXPECT_TRUE(std::dynamic_pointer_cast<OptometryImageCell>(grid->cellForItem({0, 1}))) << "8 characters: a photo";
    EXPECT_TRUE(std::dynamic_pointer_cast<OptometryTextCell>(grid->cellForItem({0, 2}))) << "7 characters: typed";
    EXPECT_TRUE(chooser->sureButton()->isSelected());

    // Picks the second card and the third lens, moving both away from row 0, where they start.
    // Confirming must therefore report prescription 72 with the 1.67 lens; a result built from the
    // defaults would give 71 and the 1.56 lens.
    EXPECT_TRUE(driver.tapItem(grid, {0, 1}));
    EXPECT_TRUE(driver.tapItem(chooser->glassCollectionView(), {0, 2}));
    driver.runUntilIdle();
    EXPECT_EQ(chooser->optometryIndexPath(), 1);
    EXPECT_EQ(chooser->glassIndexPath(), 2);
    chooser->sureButtonClicked();
    // Gives the closing transition time to finish before the top screen is compared.
    driver.advance(1);
    ASSERT_TRUE(chosen);
    EXPECT_EQ(chosen->name, "1.67 极薄");
    EXPECT_EQ(chosen->optometryId, "72");
    EXPECT_NE(app->navigation()->topViewController(), chooser);
}

TEST_F(PrescriptionChooserTest, FormValueListsSwitchAndSave) {
    signIn();
    server().replyJson("optometry/list_new",
                       base::Json::array({prescriptionEntry(1, "A"), prescriptionEntry(2, "B"), prescriptionEntry(3, "C")}));
    server().replyJson("optometry/add_new", {{"optometry_id", 4}});
    auto chooser = openChooser(2, 3);
    chooser->addOptometryButtonClicked();
    EXPECT_FALSE(chooser->isCardMode());
    // Opening the form drops the card selection, and the confirm button loses its selected state
    // with it.
    EXPECT_FALSE(chooser->optometryIndexPath());
    EXPECT_FALSE(chooser->sureButton()->isSelected());
    // The suggested name uses the number of loaded prescriptions plus one: three are there, so the
    // new one is 4.
    EXPECT_EQ(chooser->optometryTextField()->text(), "验光单4");

    // Sphere list: opens with 0.00 in the middle; row 34 is +1.50.
    const double zeroInTheMiddle = 40 * 44 + 22 - 380 / 2.0;
    chooser->showTableView(1);
    ASSERT_TRUE(chooser->isValueListOpen());
    EXPECT_EQ(chooser->categoryTableView()->numberOfRows(0), 81);
    EXPECT_DOUBLE_EQ(chooser->categoryTableView()->contentOffset().y, zeroInTheMiddle);
    // Powers fall by 0.25 per row, with positive ones above zero: row 34 is six steps above row
    // 40, so 6 * 0.25 = +1.50, and the detail label shows a hundred times that, 150.
    EXPECT_TRUE(driver.tapRow(chooser->categoryTableView(), {0, 34}));
    EXPECT_FALSE(chooser->isValueListOpen());
    EXPECT_EQ(chooser->formLabel("rightDegreeLabel")->text(), "+1.50");
    EXPECT_EQ(chooser->formLabel("rightDegreeDetailLabel")->text(), "(远视150度)");
    chooser->showTableView(7);
    // Distances start at 50 and rise by one per row, so row 25 is 75 and row 12, used further
    // down, is 62.
    EXPECT_TRUE(driver.tapRow(chooser->categoryTableView(), {0, 25}));
    EXPECT_EQ(chooser->formLabel("pdLabel")->text(), "75MM");
    // Reopened, a list starts where it always does, whatever was picked: a power with 0.00 in the middle, the
    // distance at its first row.
    chooser->showTableView(1);
    EXPECT_DOUBLE_EQ(chooser->categoryTableView()->contentOffset().y, zeroInTheMiddle);
    // Closes the list without picking a row, so the next one opens from a closed state.
    chooser->maskButtonClicked();
    chooser->showTableView(7);
    EXPECT_DOUBLE_EQ(chooser->categoryTableView()->contentOffset().y, 0);
    chooser->maskButtonClicked();

    // While a list is open a tap on a covered control only closes it; the next tap opens that control's list.
    chooser->showTableView(1);
    ASSERT_TRUE(chooser->isValueListOpen());
    auto control = chooser->valueControl(4);
    // A view's centre is given in its superview's coordinates, so the superview does the
    // conversion. The same point serves both taps, which shows that the mask alone makes the
    // difference.
    const auto point = control->superview()->convertPointTo(control->center(), nullptr);
    ASSERT_TRUE(driver.tapAt(point));
    EXPECT_NE(driver.lastTouchedView(), control) << "the mask takes the tap";
    EXPECT_FALSE(chooser->isValueListOpen());
    ASSERT_TRUE(driver.tapAt(point));
    EXPECT_EQ(driver.lastTouchedView(), control);
    EXPECT_TRUE(chooser->isValueListOpen());
    EXPECT_EQ(chooser->categoryTableView()->numberOfRows(0), 81);
    chooser->maskButtonClicked();

    // Plain glass zeroes and locks the values.
    EXPECT_TRUE(driver.tap(chooser->plainCheckButton()->button()));
    EXPECT_FALSE(chooser->isOptometryEditable());
    EXPECT_EQ(chooser->formLabel("pdLabel")->text(), "0MM");
    // The call is ignored while the values are locked. Choosing myopia afterwards unlocks them.
    chooser->showTableView(1);
    EXPECT_FALSE(chooser->isValueListOpen());
    EXPECT_TRUE(driver.tap(chooser->myopiaCheckButton()->button()));
    EXPECT_TRUE(chooser->isOptometryEditable());

    // The name is cut to ten units while typing.
    chooser->optometryTextField()->setText("");
    ASSERT_TRUE(driver.typeText(chooser->optometryTextField(), "一二三四五六七八九十十一"));
    EXPECT_EQ(chooser->optometryTextField()->text(), "一二三四五六七八九十");
    chooser->optometryTextField()->resignFirstResponder();

    chooser->sureOptometryButtonClicked();
    ASSERT_TRUE(driver.runUntil([&] { return !server().requestsTo("optometry/add_new").empty(); }));
    auto sent = server().lastRequest("optometry/add_new");
    // The 75 picked earlier was replaced when plain glass was chosen, and going back to myopia did
    // not restore it. The zero left behind also passes the check that stops a fresh form with no
    // distance.
    EXPECT_EQ(sent->field("pupil_distance"), "0");
    EXPECT_EQ(sent->field("image_has"), "0");
    EXPECT_EQ(sent->field("optometry_id"), "0");
    EXPECT_EQ(sent->field("name"), "一二三四五六七八九十");
    // The first list request came from opening the chooser, so a second one shows that the save
    // triggered a reload. Waiting for the spinner as well makes sure the answer has been handled
    // before the mode is checked.
    ASSERT_TRUE(driver.runUntil([&] { return server().requestsTo("optometry/list_new").size() >= 2; }));
    ASSERT_TRUE(driver.runUntil([&] { return spinners() == 0; }));
    EXPECT_TRUE(chooser->isCardMode()) << "a saved prescription brings the cards back";
}

// The lenses sit below what the screen shows of the prescriptions: a lens list that comes once the user has asked
// for a new prescription goes below the form, not below the cards the form replaced.
TEST_F(PrescriptionChooserTest, ALensListArrivingWhileTheFormIsOpenGoesBelowTheForm) {
    signIn();
    server().replyJson("optometry/list_new", base::Json::array({prescriptionEntry(1, "A"), prescriptionEntry(2, "B")}));
    // The hold must be in place before the chooser is pushed, or the lens reply could get through.
    // openChooser() cannot be used here, as it waits for the lenses that are being held back.
    auto lenses = server().holdReplies("glass_lenses/list_new", 1);
    auto chooser = std::make_shared<GlassSelectedViewController>();
    chooser->productId = "808";
    app->navigation()->pushViewController(chooser, false);
    // Makes sure the lens request has reached the server and is waiting there, so the form is
    // certain to open before the lens list arrives.
    ASSERT_TRUE(lenses->waitUntilHeld());
    ASSERT_TRUE(driver.runUntil([&] { return chooser->optometryArray().size() == 2; }));
    ASSERT_TRUE(chooser->isCardMode());
    chooser->addOptometryButtonClicked();
    ASSERT_FALSE(chooser->isCardMode());

    lenses->open();
    ASSERT_TRUE(driver.runUntil([&] { return chooser->glassArray().size() == 3 && spinners() == 0; }));
    EXPECT_FALSE(chooser->isCardMode());
    EXPECT_FALSE(chooser->addOptometryView()->isHidden());
    EXPECT_TRUE(chooser->optometryCollectionView()->isHidden());
    const auto form = chooser->addOptometryView()->frame();
    // The lens grid has to follow the form that is visible now. A position worked out from the
    // hidden two-card grid would fail here.
    EXPECT_DOUBLE_EQ(chooser->glassCollectionView()->frame().y(), form.maxY() + 10);
    // The scroll height adds up the lens grid (3 * 65 + 50 = 245), the form, the how-to-fill view
    // and 100 more, so it too has to be worked out from the form and not from the cards.
    EXPECT_DOUBLE_EQ(chooser->scrollView()->contentSize().height,
                     3 * 65 + 50 + form.height() + chooser->howToFillOPtometryView()->frame().height() + 100);
}

// Photo and typed prescriptions follow each other in any order, each saved as its own kind: the address of an
// earlier photo never turns typed values into a photo record, and typed values never keep a photo from being one.
TEST_F(PrescriptionChooserTest, PhotoAndTypedPrescriptionsEachSaveAsTheirOwnKind) {
    signIn();
    server().replyJson("optometry/list_new", base::Json::array());
    server().replyJson("optometry/add_new", {{"optometry_id", 9}});
    auto chooser = openChooser(2);
    // Counts save requests received, whatever their answer, so the helpers below can also wait for
    // a save that the server refuses.
    const auto saves = [&] { return server().requestsTo("optometry/add_new").size(); };
    // Runs the whole photo path: opens the upload screen, picks an image and waits for the save
    // that follows the upload. The lambdas return nothing because a fatal assertion needs a void
    // function; it leaves just the lambda, and the test goes on.
    const auto savePhoto = [&](const std::string& url) {
        const auto before = saves();
        chooser->cameraButtonClicked();
        driver.advance(1);
        auto upload = std::dynamic_pointer_cast<GlassUploadViewController>(app->navigation()->topViewController());
        ASSERT_TRUE(upload);
        server().replyJson("optometry/image/upload", {{"image_url", url}});
        // The pick is set before the album opens, because the picker answers from it with no user
        // involved.
        media::ImagePicker::setNextPick(ui::Image::solid(ui::Color::white(), {60, 80}));
        upload->p_openAlbum();
        driver.advance(0.5);
        ASSERT_TRUE(driver.runUntil([&] { return saves() == before + 1; }));
        ASSERT_TRUE(driver.runUntilRepliesHandled()); // the save's answer and the list it asks for again
        // The upload screen closes about a second after success, so this wait brings the chooser
        // back on top before the next step.
        driver.advance(1.5);
    };
    // Opens the form and picks row 12 for the distance, 50 + 12 = 62, and row 41 for the left
    // sphere, one step below zero at -0.25. expectTyped() looks for exactly these two values, so
    // change them together.
    const auto saveTyped = [&] {
        const auto before = saves();
        chooser->addOptometryButtonClicked();
        chooser->showTableView(7);
        EXPECT_TRUE(driver.tapRow(chooser->categoryTableView(), {0, 12}));
        chooser->showTableView(2);
        EXPECT_TRUE(driver.tapRow(chooser->categoryTableView(), {0, 41}));
        chooser->sureOptometryButtonClicked();
        ASSERT_TRUE(driver.runUntil([&] { return saves() == before + 1; }));
        ASSERT_TRUE(driver.runUntilRepliesHandled()); // the save's answer and the list it asks for again
        driver.advance(1.5);
    };
    const auto expectTyped = [&] {
        auto sent = server().lastRequest("optometry/add_new");
        ASSERT_TRUE(sent);
        EXPECT_EQ(sent->field("image_has"), "0");
        // A typed save must leave the image field out altogether, even right after a photo was
        // saved.
        EXPECT_FALSE(sent->field("optometry_image"));
        EXPECT_EQ(sent->field("pupil_distance"), "62");
        EXPECT_EQ(sent->field("left_sphere"), "-0.25");
    };
    const auto expectPhoto = [&](const std::string& url) {
        auto sent = server().lastRequest("optometry/add_new");
        ASSERT_TRUE(sent);
        EXPECT_EQ(sent->field("image_has"), "1");
        EXPECT_EQ(sent->field("optometry_image"), url);
        EXPECT_EQ(sent->field("pupil_distance"), "0");
    };

    // Photo, typed, photo: this order would reveal an address kept too long in one direction and
    // typed values kept too long in the other.
    savePhoto("http://img/paper-1.jpg");
    expectPhoto("http://img/paper-1.jpg");
    saveTyped();
    expectTyped();
    savePhoto("http://img/paper-2.jpg");
    expectPhoto("http://img/paper-2.jpg");

    // A photo whose save failed is not sent again once values are picked: the form's save sends them.
    server().replyJson("optometry/add_new", nullptr, 1001, "保存失败");
    chooser->addOptometryButtonClicked();
    savePhoto("http://img/paper-3.jpg");
    expectPhoto("http://img/paper-3.jpg");
    server().replyJson("optometry/add_new", {{"optometry_id", 10}});
    // The form is still open after the failed save, so values are picked straight into it.
    // saveTyped() is not used, because it would press the add button again and hide whether the
    // old photo address lingers.
    chooser->showTableView(7);
    EXPECT_TRUE(driver.tapRow(chooser->categoryTableView(), {0, 12}));
    chooser->showTableView(2);
    EXPECT_TRUE(driver.tapRow(chooser->categoryTableView(), {0, 41}));
    chooser->sureOptometryButtonClicked();
    // The fifth save: photo, typed, photo, the refused photo, and now the typed one.
    ASSERT_TRUE(driver.runUntil([&] { return saves() == 5; }));
    expectTyped();
}

TEST_F(PrescriptionChooserTest, PhotoPathUploadsThenSavesAPhotoPrescription) {
    signIn();
    server().replyJson("optometry/list_new", base::Json::array());
    server().replyJson("optometry/add_new", {{"optometry_id", 9}});
    auto chooser = openChooser(2);
    chooser->cameraButtonClicked();
    driver.advance(1);
    auto upload = std::dynamic_pointer_cast<GlassUploadViewController>(app->navigation()->topViewController());
    ASSERT_TRUE(upload);

    // A reply of code 1 without an address is a failure: the chooser hears nothing.
    server().replyJson("optometry/image/upload", {{"name", "x"}});
    // Hands an image straight to the upload step without the picker, which leaves the failed reply
    // as the one thing under test.
    upload->p_upLoadImage(ui::Image::solid(ui::Color::white(), {60, 80}));
    ASSERT_TRUE(driver.runUntil([&] { return hudShown("上传失败"); }));
    EXPECT_TRUE(server().requestsTo("optometry/add_new").empty());
    EXPECT_EQ(app->navigation()->topViewController(), upload);

    server().replyJson("optometry/image/upload", {{"image_url", "http://img/paper.jpg"}});
    media::ImagePicker::setNextPick(ui::Image::solid(ui::Color::white(), {60, 80}));
    upload->p_openAlbum();
    driver.advance(0.5);
    ASSERT_TRUE(driver.runUntil([&] { return !server().requestsTo("optometry/add_new").empty(); }));
    // This is the second upload, the one that succeeded. It must carry a valid signature and a
    // single JPEG file.
    auto part = server().lastRequest("optometry/image/upload");
    ASSERT_TRUE(part);
    EXPECT_EQ(part->signature, testing::SignatureVerdict::Valid);
    ASSERT_EQ(part->files.size(), 1u);
    EXPECT_EQ(part->files[0].contentType, "image/jpeg");
    auto sent = server().lastRequest("optometry/add_new");
    EXPECT_EQ(sent->field("image_has"), "1");
    EXPECT_EQ(sent->field("optometry_image"), "http://img/paper.jpg");
    // No prescriptions are loaded, so the suggested name ends in 1, and a photo prescription is
    // saved under it without any typing.
    EXPECT_EQ(sent->field("name"), "验光单1");
    driver.advance(1.5);
    EXPECT_EQ(app->navigation()->topViewController(), chooser) << "the upload screen closes a second later";
}

} // namespace

namespace {

TEST_F(PrescriptionChooserTest, HelpPagesPhotoViewerAndAnEmptyLensList) {
    // SetUp() registers the prescription storyboards; this test also opens a screen from the kit,
    // so the kit's own are added.
    registerKitStoryboards();
    signIn();
    server().replyJson("optometry/list_new",
                       base::Json::array({prescriptionEntry(5, "照片", 0, 50, "http://img/paper-5.jpg")}));
    auto chooser = openChooser(2, 1);
    EXPECT_DOUBLE_EQ(chooser->optometryCollectionView()->frame().height(), 135) << "one card: 85 + 50";

    // The photo card opens the viewer on that prescription's picture.
    auto photo = std::dynamic_pointer_cast<OptometryImageCell>(chooser->optometryCollectionView()->cellForItem({0, 0}));
    ASSERT_TRUE(photo);
    photo->optometryImageButtonClicked();
    ASSERT_TRUE(chooser->photoBrowser());
    EXPECT_TRUE(chooser->photoBrowser()->isShowing());
    // Calls the chooser in its role as the viewer's source of pictures: index 0 must give the
    // address of the tapped card.
    EXPECT_EQ(chooser->highQualityImageURLForIndex(*chooser->photoBrowser(), 0), "http://img/paper-5.jpg");

    chooser->howSelectedGlassButtonClicked();
    driver.advance(1);
    auto page = std::dynamic_pointer_cast<HomeWebViewController>(app->navigation()->topViewController());
    ASSERT_TRUE(page);
    EXPECT_EQ(page->webTitle, "如何选择镜片");
    ASSERT_TRUE(page->webURLString);
    // Checks the scheme and the end of the path and leaves the host open, so the test does not
    // depend on which server the app points to.
    EXPECT_TRUE(page->webURLString->starts_with("https://"));
    EXPECT_TRUE(page->webURLString->ends_with("/appStaticWebPage/selectLens/list.html"));

    // A later empty lens reply hides the lens grid and leaves confirm doing nothing.
    app->navigation()->popViewController(false);
    driver.runUntilIdle();
    server().replyJson("glass_lenses/list_new", base::Json::array());
    // Asks for the lenses again directly, without reopening the screen, so the grid has to go from
    // three lenses to none.
    chooser->p_getGlassList();
    ASSERT_TRUE(driver.runUntil([&] { return chooser->glassArray().empty(); }));
    EXPECT_TRUE(chooser->glassCollectionView()->isHidden());
    // A prescription was loaded, yet the confirm button is not selected without a lens: confirming
    // needs both.
    EXPECT_FALSE(chooser->sureButton()->isSelected());
    chooser->sureButtonClicked();
    EXPECT_FALSE(chosen);
}

TEST_F(PrescriptionChooserTest, UploadScreenWithoutCameraAndWithAnUprightCameraPhoto) {
    // Runs the upload screen without a chooser. The test's own callback collects the addresses, so
    // no prescription is saved here.
    auto upload = std::make_shared<GlassUploadViewController>();
    std::vector<std::string> addresses;
    upload->glassUploadImageBlock([&](const std::string& url) { addresses.push_back(url); });
    app->navigation()->pushViewController(upload, false);
    driver.runUntilIdle();
    EXPECT_TRUE(app->navigation()->isNavigationBarHidden());

    media::ImagePicker::setCameraAvailable(false);
    upload->p_openCamera();
    driver.runUntilIdle();
    EXPECT_FALSE(upload->presentedViewController()) << "no camera: nothing opens";
    // Camera availability is a setting of the shared picker, so it is switched back on before the
    // same call is tried again.
    media::ImagePicker::setCameraAvailable(true);

    // A portrait camera photo (stored sideways with its orientation) goes upright: taller than wide.
    auto bitmap = std::make_shared<const base::Bitmap>(base::Bitmap::filled(80, 40, 0xff8080ffu));
    auto sideways = ui::Image::fromBitmap(bitmap, 1.0, ui::ImageOrientation::Right);
    server().replyJson("optometry/image/upload", {{"image_url", "http://img/up.jpg"}});
    media::ImagePicker::setNextPick(sideways);
    upload->p_openCamera();
    driver.advance(0.5);
    ASSERT_TRUE(driver.runUntil([&] { return !addresses.empty(); }));
    auto sent = server().lastRequest("optometry/image/upload");
    ASSERT_TRUE(sent && sent->files.size() == 1);
    // Decodes the bytes the server received, not the image in memory, so the size check covers
    // what was really uploaded.
    auto decoded = ui::Image::fromData(sent->files[0].bytes);
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->pixelWidth(), 40);
    EXPECT_EQ(decoded->pixelHeight(), 80);
    EXPECT_EQ(addresses.front(), "http://img/up.jpg");
    // The screen also keeps the address it passed to the callback, and both must agree.
    EXPECT_EQ(upload->imageUrlString(), "http://img/up.jpg");
}

} // namespace
