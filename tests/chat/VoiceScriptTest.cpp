// The input toolbar worked by a UI script on a bare chat-like screen in this process: the emoji and more panels,
// voice messages held on the talk button with a WAV file as the microphone (a real AMR file comes out), a recording
// too short to send, and a location sent from the map. Screenshots are drawn by the renderer into
// KELVORA_RENDER_OUT (or the test's own home).

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>

#include "app/chat/DXChatBarMoreView.h"
#include "app/chat/DXMessageToolBar.h"
#include "app/chat/EMCDDeviceManager.h"
#include "app/chat/LocationViewController.h"
#include "app/chat/UIViewControllerHUD.h"
#include "platform/base/AtomicFile.h"
#include "platform/base/Locale.h"
#include "platform/media/AudioDevices.h"
#include "platform/testing/ScriptParser.h"
#include "platform/testing/ScriptRunner.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "tests/kit/KitTestApp.h"
#include "tests/platform/media/ToneFiles.h"
#include "tests/tools/RenderingScriptEnvironment.h"

namespace {

// What the chat screen does with its toolbar, reduced to a list of what was sent.
class TalkScreen : public ui::ViewController,
                   public DXMessageToolBarDelegate,
                   public DXChatBarMoreViewDelegate,
                   public LocationViewDelegate {
public:
    // The more panel sits at y 46, directly under a bar 46 high, and the screen makes itself
    // delegate of both, so what the toolbar and the panel report arrives in the overrides below.
    void viewDidLoad() override {
        setTitle("客服");
        view()->setBackgroundColor(ui::Color::fromWhite(0.94));
        // shared_from_this needs a shared_ptr owner already in place; the fixture creates the
        // screen with make_shared.
        auto self = std::static_pointer_cast<TalkScreen>(shared_from_this());
        const double width = view()->bounds().width();
        toolbar = DXMessageToolBar::initWithFrame({0, view()->bounds().height() - 46, width, 46});
        auto more = DXChatBarMoreView::initWithFrame({0, 46, width, 80}, 0);
        more->setBackgroundColor(ui::Color::lightGray());
        more->setDelegate(std::static_pointer_cast<DXChatBarMoreViewDelegate>(self));
        toolbar->setMoreView(more);
        toolbar->setDelegate(std::static_pointer_cast<DXMessageToolBarDelegate>(self));
        view()->addSubview(toolbar);
    }

    // The bar keeps to the bottom of the view, however high it is.
    void viewDidLayoutSubviews() override {
        // Only y is worked out anew; width and height are taken from the toolbar as it is now. In
        // a view 600 high, a bar grown from 46 to 126 moves from y 554 to y 474.
        const ui::Rect frame = toolbar->frame();
        toolbar->setFrame({0, view()->bounds().height() - frame.height(), frame.width(), frame.height()});
    }

    // One line per message sent, from the top.
    void say(const std::string& line) {
        // The row comes from the count before this line is added, so the push_back has to stay
        // last: the lines land at y 10, 38, 66, each 24 high with a gap of 4.
        auto label = ui::Label::create({10, 10 + 28.0 * static_cast<double>(sent.size()), view()->bounds().width() - 20, 24});
        label->setText(line);
        label->setTextAlignment(ui::TextAlignment::Right);
        // Index 0 puts the label behind the toolbar, so a long list can't cover the controls the
        // script taps.
        view()->insertSubview(label, 0);
        sent.push_back(line);
    }

    // The reported height is not used; viewDidLayoutSubviews reads it from the toolbar's own
    // frame.
    void didChangeFrameToHeight(double) override {}
    void didSendText(const std::string& text) override { say(text); }
    // Centres the overlay at its own size and adds it to this view. The test's loop looks for that
    // superview to know when the overlay can be drawn.
    void didStartRecordingVoiceAction(ui::View& recordView) override {
        const ui::Rect frame = recordView.frame();
        recordView.setFrame({(view()->bounds().width() - frame.width()) / 2,
                             (view()->bounds().height() - frame.height()) / 2, frame.width(), frame.height()});
        view()->addSubview(recordView.shared_from_this());
        // The name follows the number of lines sent: after the one text the first voice is
        // voice-1.amr, and once that is listed the next is voice-2.amr.
        EMCDDeviceManager::sharedInstance().asyncStartRecordingWithFileName(
            "voice-" + std::to_string(sent.size()) + ".amr", {});
    }
    void didCancelRecordingVoiceAction(ui::View&) override { EMCDDeviceManager::sharedInstance().cancelCurrentRecording(); }
    void didFinishRecoingVoiceAction(ui::View&) override {
        // The completion holds the screen weakly, so a recording that ends after the screen has
        // gone does nothing.
        std::weak_ptr<TalkScreen> weak = std::static_pointer_cast<TalkScreen>(shared_from_this());
        EMCDDeviceManager::sharedInstance().asyncStopRecordingWithCompletion(
            [weak](const std::optional<std::string>& path, std::int64_t seconds, const std::optional<ui::Error>& error) {
                auto self = weak.lock();
                if (!self) return;
                // A failed recording only shows a hint: neither list grows. The script's 0.5 s
                // hold ends here, which is why the test finds one voice file. The path is read
                // only past this check.
                if (error) {
                    UIViewControllerHUD::showHint(*self, error->domain);
                    return;
                }
                self->voiceFiles.push_back(*path);
                // Whole seconds are shown, so the 2.3 s hold becomes "语音 2″", the text the script
                // waits for.
                self->say("语音 " + std::to_string(seconds) + "″");
            });
    }

    void moreViewLocationAction(DXChatBarMoreView&) override {
        auto location = std::make_shared<LocationViewController>();
        location->setDelegate(std::static_pointer_cast<LocationViewDelegate>(
            std::static_pointer_cast<TalkScreen>(shared_from_this())));
        navigationController()->pushViewController(location, true);
    }
    void moreViewTakePicAction(DXChatBarMoreView&) override {}
    void moreViewPhotoAction(DXChatBarMoreView&) override {}
    void moreViewAudioCallAction(DXChatBarMoreView&) override {}
    void moreViewVideoCallAction(DXChatBarMoreView&) override {}
    // The coordinates are dropped; a location without an address is listed as "?".
    void sendLocationLatitude(double, double, const std::optional<std::string>& address) override {
        say("位置 " + address.value_or("?"));
    }

    std::shared_ptr<DXMessageToolBar> toolbar;
    // Besides being what the test compares, its size places the next label and names the next
    // recording.
    std::vector<std::string> sent;
    std::vector<std::string> voiceFiles;
};

// The recorder, location, geocoder and locale are process-wide, so they are set before the screen
// launches and reset afterwards, to keep one test's settings out of the next.
class VoiceScriptTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(base::Locale::setCurrent("zh_CN"));
        media::LocationManager::resetForTesting();
        media::LocationManager::setConfiguredPosition(media::Location{39.9042, 116.4074, 10});
        // Answers at once with the same place name for any position, so the line the location adds
        // is known in advance.
        media::Geocoder::setReverseGeocodingHandler([](const media::Location& at, media::Geocoder::Completion done) {
            media::Placemark place;
            place.location = at;
            place.name = "北京市东城区天安门广场";
            done({place}, std::nullopt);
        });
        EMCDDeviceManager::sharedInstance().resetForTesting();
        screen = std::make_shared<TalkScreen>();
        KitTestApp::launch(driver, screen);
    }
    void TearDown() override {
        EMCDDeviceManager::sharedInstance().resetForTesting();
        media::AudioDevices::resetForTesting();
        media::Geocoder::setReverseGeocodingHandler({});
        media::LocationManager::resetForTesting();
        base::Locale::resetCurrent();
    }

    std::filesystem::path outputFolder() const {
        const char* out = std::getenv("KELVORA_RENDER_OUT");
        return out ? std::filesystem::path(out) : driver.home().path() / "shots";
    }

    // Declared before the screen, so it is destroyed after the test's reference to the screen is
    // released.
    testing::UiDriver driver;
    std::shared_ptr<TalkScreen> screen;
};

TEST_F(VoiceScriptTest, VoiceAndLocationFromTheToolbar) {
    // The file's path is spliced into both record commands of the script below.
    const auto hello = tonefiles::writeWav(driver.home().path() / "hello.wav", tonefiles::sine(350, 3, 12000));
    const std::string script = R"(
screenshot chat-toolbar.png
tap inputTextView
type 你好，我想问一下镜框的尺寸
screenshot chat-typing.png
return
tap faceButton
screenshot chat-emoji-panel.png
tap moreButton
screenshot chat-more-panel.png
tap styleChangeButton
expect "按住 说话"
record )" + hello.string() + R"( 2.3
wait "语音 2″"
record )" + hello.string() + R"( 0.5
wait 录音时间太短
screenshot chat-voice.png
sleep 2
tap styleChangeButton
tap moreButton
tap locationButton
wait 位置信息
sleep 2
screenshot chat-location.png
tap sendLocation
wait "位置 北京市东城区天安门广场"
)";
    auto parsed = testing::ScriptParser::parse(script, "voice.kvs");
    ASSERT_TRUE(parsed.script) << parsed.error;
    demoshop::RenderingScriptEnvironment environment(driver, outputFolder());
    std::ostringstream out;
    testing::ScriptRunner runner(std::move(*parsed.script), environment, driver, out);
    bool overlayShot = false;
    // Each turn polls the script, then moves time on by 0.05 s. The bound of 2000 turns, some 100
    // s, ends a script that never finishes; its state is then not Passed and the assertion after
    // the loop fails.
    for (int turn = 0; turn < 2000; ++turn) {
        if (runner.poll() != testing::ScriptRunner::State::Running) break;
        // The overlay while the first voice is held.
        if (!overlayShot && driver.isHolding() && screen->toolbar->recordView()->superview()) {
            // This second counts towards the 2.3 s hold, so the finger is still down when the
            // picture is drawn.
            driver.advance(1);
            environment.writeScreenshot("chat-recording.png");
            overlayShot = true;
        }
        // Gives background work up to 0.05 s to finish before time moves on.
        driver.runUntil([] { return base::dispatch::backgroundIdle(); }, 0.05);
        driver.advance(0.05);
    }
    ASSERT_EQ(runner.state(), testing::ScriptRunner::State::Passed) << runner.failureReport() << out.str();
    EXPECT_TRUE(overlayShot);
    // Three lines for four attempts: the recording that was too short leaves none.
    EXPECT_EQ(screen->sent, (std::vector<std::string>{"你好，我想问一下镜框的尺寸", "语音 2″", "位置 北京市东城区天安门广场"}));

    // The voice message is a real AMR file of what the microphone heard.
    ASSERT_EQ(screen->voiceFiles.size(), 1u);
    const std::string amr = base::AtomicFile::read(screen->voiceFiles[0]).value_or("");
    EXPECT_TRUE(amr.starts_with("#!AMR\n"));
    // Held 2.3 s, let go on the first loop turn after that (turns of 50 ms, the overlay's screenshot in between).
    const std::size_t frames = (amr.size() - 6) / 32;
    // An AMR frame lasts 20 ms, so 115 frames are 2.3 s and 120 are 2.4 s. The 6 bytes taken off
    // are the header checked above: a file of 3686 bytes gives 3680 / 32 = 115.
    EXPECT_GE(frames, 115u);
    EXPECT_LE(frames, 120u);
    for (const auto& shot : environment.screenshots) {
        EXPECT_TRUE(std::filesystem::is_regular_file(outputFolder() / shot.filename())) << shot;
    }
}

} // namespace
