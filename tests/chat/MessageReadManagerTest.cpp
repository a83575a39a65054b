// The read manager's voice bookkeeping against the IM client's live messages, and its picture browser presented
// from a screen: paging between pictures, zooming, a picture loaded from the shop's server.

#include <nlohmann/json.hpp>

#include "app/chat/EMCDDeviceManager.h"
#include "app/chat/MessageReadManager.h"
#include "platform/media/ImagePicker.h"
#include "platform/sdk/EventLog.h"
#include "platform/testing/ShopServer.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/ScrollView.h"
#include "tests/chat/ChatRowsTestSupport.h"
#include "tests/kit/KitTestApp.h"

namespace {

using chattest::kMe;
using chattest::kMerchant;

class ReadManagerVoiceTest : public chattest::ChatRowsTest {
protected:
    void SetUp() override {
        ChatRowsTest::SetUp();
        MessageReadManager::defaultManager().resetForTesting();
        signIn();
    }
    void TearDown() override {
        MessageReadManager::defaultManager().resetForTesting();
        ChatRowsTest::TearDown();
    }

    // A voice message the client keeps, as a row model.
    std::shared_ptr<MessageModel> voice(std::optional<base::Json> ext = base::Json::object()) {
        sdk::im::Message outgoing;
        outgoing.to = kMerchant;
        outgoing.conversationChatter = kMerchant;
        sdk::im::VoiceBody body;
        body.audio.localPath = (home.path() / "voice.amr").string();
        body.duration = 3;
        outgoing.bodies.push_back(body);
        if (ext) outgoing.setExt(*ext);
        return model(sdk::im::Client::shared().sendMessage(std::move(outgoing)));
    }
    static std::size_t extWrites() { return sdk::EventLog::shared().entriesFor("im", "updateMessageExt").size(); }

    MessageReadManager& manager = MessageReadManager::defaultManager();
};

TEST_F(ReadManagerVoiceTest, PreparingTwiceStartsThenStops) {
    auto a = voice();
    ASSERT_EQ(a->type, MessageModel::kTypeVoice);
    const std::size_t writes = extWrites();
    std::vector<std::pair<std::shared_ptr<MessageModel>, std::shared_ptr<MessageModel>>> updates;
    auto record = [&](const auto& previous, const auto& current) { updates.emplace_back(previous, current); };

    EXPECT_TRUE(manager.prepareMessageAudioModel(a, record));
    EXPECT_TRUE(a->isPlaying);
    EXPECT_TRUE(a->isPlayed);
    EXPECT_EQ(a->message->ext().value(MessageReadManager::kIsPlayedKey, false), true) << "the live message is marked";
    EXPECT_EQ(extWrites(), writes + 1) << "and the mark written to the store";
    EXPECT_EQ(manager.audioMessageModel(), a);

    // The same voice again: it stops, on the device too, and nothing is current.
    EXPECT_FALSE(manager.prepareMessageAudioModel(a, record));
    EXPECT_FALSE(a->isPlaying);
    EXPECT_FALSE(manager.audioMessageModel());
    EXPECT_FALSE(EMCDDeviceManager::sharedInstance().isPlaying());
    ASSERT_EQ(updates.size(), 2u);
    EXPECT_EQ(updates[0], std::make_pair(std::shared_ptr<MessageModel>(), a));
    EXPECT_EQ(updates[1], std::make_pair(a, std::shared_ptr<MessageModel>()));
    EXPECT_EQ(extWrites(), writes + 1) << "played once, written once";
}

TEST_F(ReadManagerVoiceTest, AnotherVoiceTakesOverAndMarksAreWrittenOnlyWhenMissing) {
    auto a = voice();
    auto b = voice(base::Json{{MessageReadManager::kIsPlayedKey, true}, {"kvr_card", "x"}});
    auto c = voice(base::Json()); // an ext that is no dictionary
    b->isPlayed = false;          // a row made before another screen marked the message
    const std::size_t writes = extWrites();

    std::vector<std::pair<std::shared_ptr<MessageModel>, std::shared_ptr<MessageModel>>> updates;
    manager.prepareMessageAudioModel(a, {});
    EXPECT_TRUE(manager.prepareMessageAudioModel(b, [&](const auto& previous, const auto& current) {
        updates.emplace_back(previous, current);
    }));
    EXPECT_FALSE(a->isPlaying);
    EXPECT_TRUE(b->isPlaying);
    ASSERT_EQ(updates.size(), 1u);
    EXPECT_EQ(updates[0], std::make_pair(a, b));
    EXPECT_EQ(b->message->ext().value("kvr_card", ""), "x");
    EXPECT_EQ(extWrites(), writes + 1) << "b carried the mark already";

    EXPECT_TRUE(manager.prepareMessageAudioModel(c, {}));
    EXPECT_TRUE(c->isPlayed) << "the row is marked";
    EXPECT_FALSE(c->message->ext().is_object()) << "a message without a dictionary gets none";
    EXPECT_EQ(extWrites(), writes + 1);

    // The end of playback: the playing model comes back once.
    EXPECT_EQ(manager.stopMessageAudioModel(), c);
    EXPECT_FALSE(c->isPlaying);
    EXPECT_EQ(manager.stopMessageAudioModel(), nullptr);

    // Anything but a voice changes nothing.
    auto words = model(text(kMerchant, "你好"));
    bool called = false;
    EXPECT_FALSE(manager.prepareMessageAudioModel(words, [&](const auto&, const auto&) { called = true; }));
    EXPECT_FALSE(called);
    EXPECT_FALSE(manager.prepareMessageAudioModel(nullptr, {}));
}

class ReadManagerBrowserTest : public ::testing::Test {
protected:
    void SetUp() override {
        MessageReadManager::defaultManager().resetForTesting();
        screen = std::make_shared<ui::ViewController>();
        KitTestApp::launch(driver, screen);
    }
    void TearDown() override { MessageReadManager::defaultManager().resetForTesting(); }

    std::shared_ptr<ui::PhotoBrowser> shownBrowser() {
        driver.advance(1);
        // The screen's navigation stack presents, as the outermost controller.
        auto navigation = std::dynamic_pointer_cast<ui::NavigationController>(
            screen->navigationController()->presentedViewController());
        return navigation ? std::dynamic_pointer_cast<ui::PhotoBrowser>(navigation->topViewController()) : nullptr;
    }
    void close(const std::shared_ptr<ui::PhotoBrowser>& browser) {
        browser->navigationController()->dismissViewController(false);
        driver.advance(1);
    }

    static std::shared_ptr<ui::Image> picture(ui::Color colour, ui::Size size = {300, 200}) {
        return ui::Image::solid(colour, size);
    }

    testing::UiDriver driver{testing::UiDriver::Options{{375, 667}, 2, true, 1'765'500'000.0}};
    std::shared_ptr<ui::ViewController> screen;
    MessageReadManager& manager = MessageReadManager::defaultManager();
};

TEST_F(ReadManagerBrowserTest, ShowsTheChatsPicturesAndReplacesThemOnTheNextShowing) {
    auto red = picture(ui::Color::red());
    manager.showBrowserWithImages({red, std::shared_ptr<ui::Image>(), std::string()}, *screen);
    auto browser = shownBrowser();
    ASSERT_TRUE(browser);
    EXPECT_EQ(manager.photos().size(), 1u) << "a missing picture and an empty URL are skipped";
    EXPECT_EQ(browser->numberOfPhotos(), 1u);
    EXPECT_EQ(browser->imageViewAtIndex(0)->image(), red);
    EXPECT_EQ(browser->navigationController()->modalTransitionStyle(), ui::ModalTransitionStyle::CrossDissolve);
    // Shown whole: a 3:2 picture on a tall screen spans its width, at its own shape.
    EXPECT_NEAR(browser->imageViewAtIndex(0)->frame().width(), browser->view()->bounds().width(), 1);
    EXPECT_NEAR(browser->imageViewAtIndex(0)->frame().height(), browser->view()->bounds().width() * 2 / 3, 1);
    close(browser);

    auto blue = picture(ui::Color::blue());
    manager.showBrowserWithImages({blue}, *screen);
    browser = shownBrowser();
    ASSERT_EQ(browser->numberOfPhotos(), 1u);
    EXPECT_EQ(browser->imageViewAtIndex(0)->image(), blue);
    close(browser);

    // No list: the previous showing's pictures again.
    manager.showBrowserWithImages({}, *screen);
    browser = shownBrowser();
    EXPECT_EQ(browser->imageViewAtIndex(0)->image(), blue);
    EXPECT_EQ(browser, manager.photoBrowser()) << "one browser serves every showing";
}

TEST_F(ReadManagerBrowserTest, SwipesBetweenPicturesZoomsAndLoadsFromTheServer) {
    const std::string png = ui::Image::solid(ui::Color::green(), {40, 40})->pngData().value();
    testing::ShopServer::Reply cover;
    cover.body = png;
    cover.contentType = "image/png";
    driver.server()->onExternal("/images/voice-cover.png", [cover](const testing::RecordedRequest&) { return cover; });
    const std::string url = driver.server()->rootUrl() + "/images/voice-cover.png";
    manager.showBrowserWithImages({picture(ui::Color::red()), url, picture(ui::Color::blue())}, *screen);
    auto browser = shownBrowser();
    ASSERT_EQ(browser->numberOfPhotos(), 3u);
    EXPECT_EQ(browser->title(), "1 / 3");

    // A swipe to the left brings the next picture, which comes from the server.
    ASSERT_TRUE(driver.swipe(browser->pagingScrollView(), {-250, 0}));
    browser->pagingScrollView()->finishScrolling();
    EXPECT_EQ(browser->currentIndex(), 1u);
    EXPECT_EQ(browser->title(), "2 / 3");
    ASSERT_TRUE(driver.runUntil([&] {
        auto page = browser->imageViewAtIndex(1);
        return page && page->image();
    }));
    EXPECT_EQ(browser->imageViewAtIndex(1)->image()->size(), (ui::Size{40, 40}));

    // A double tap zooms in to twice the size and out again (its first tap also hides the bars, which gives the
    // page more room, so the sizes are compared once the bars are gone).
    ASSERT_TRUE(driver.tap(browser->pagingScrollView(), 2));
    EXPECT_EQ(browser->zoomScale(), 2);
    const double zoomed = browser->imageViewAtIndex(1)->frame().width();
    browser->toggleZoom();
    EXPECT_EQ(browser->zoomScale(), 1);
    EXPECT_NEAR(zoomed, 2 * browser->imageViewAtIndex(1)->frame().width(), 1e-6);

    // The arrows, and the ends they stop at.
    browser->showNextPhoto();
    browser->showNextPhoto();
    EXPECT_EQ(browser->currentIndex(), 2u);
    browser->showPreviousPhoto();
    EXPECT_EQ(browser->currentIndex(), 1u);

    // The bars go when nobody touches the screen, and the action button saves the picture.
    driver.advance(ui::PhotoBrowser::kControlsHideDelay + 1);
    EXPECT_TRUE(browser->areControlsHidden());
    browser->actionButtonPressed();
    driver.advance(1);
    ASSERT_TRUE(driver.tapAlertButton("保存到相册"));
    driver.advance(1);
    EXPECT_EQ(media::ImagePicker::photoLibraryPhotos().size(), 1u);
}

} // namespace
