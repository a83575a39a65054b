#include <algorithm>
#include <functional>
#include <fstream>

#include "platform/base/Bitmap.h"
#include "platform/ui/Control.h"
#include "platform/ui/PresentedAlert.h"
#include "platform/base/Bundle.h"
#include "tests/platform/media/MediaTestSupport.h"

namespace {

using media::ImagePicker;
using media::ImagePickerSourceType;

class RecordingPickerDelegate : public media::ImagePickerDelegate {
public:
    void didFinishPickingMedia(ImagePicker& picker, const media::ImagePickerInfo& info) override {
        picks.push_back(info);
        picker.dismissViewController(true);
    }
    void didCancel(ImagePicker& picker) override {
        ++cancels;
        picker.dismissViewController(true);
    }
    std::vector<media::ImagePickerInfo> picks;
    int cancels = 0;
};

void writePng(const std::filesystem::path& path, int width, int height) {
    std::filesystem::create_directories(path.parent_path());
    const auto png = base::Bitmap::filled(width, height, 0x3366ccff).encodePng();
    ASSERT_TRUE(png);
    std::ofstream(path, std::ios::binary) << *png;
}

class ImagePickerTest : public mediatest::MediaTest {
protected:
    void SetUp() override {
        MediaTest::SetUp();
        showRoot();
        delegate_ = std::make_shared<RecordingPickerDelegate>();
    }

    // Presents a picker of `source` and lets it appear and answer.
    std::shared_ptr<ImagePicker> present(ImagePickerSourceType source) {
        auto picker = ImagePicker::create();
        picker->setSourceType(source);
        picker->setDelegate(delegate_);
        EXPECT_TRUE(root_->presentViewController(picker, true));
        clock_->advance(1);
        return picker;
    }

    std::shared_ptr<RecordingPickerDelegate> delegate_;
};

TEST_F(ImagePickerTest, ScriptedAnswersReachTheDelegateAfterThePickerAppears) {
    writePng(ImagePicker::photoLibraryFolder() / "b.png", 4, 3);
    writePng(ImagePicker::photoLibraryFolder() / "a.PNG", 2, 2);
    std::ofstream(ImagePicker::photoLibraryFolder() / "notes.txt") << "not a picture";

    ImagePicker::setNextPick(ui::Image::solid(ui::Color{1, 0, 0, 1}, {8, 6}));
    present(ImagePickerSourceType::Camera);
    ImagePicker::setNextPickFromLibrary(1);
    present(ImagePickerSourceType::PhotoLibrary);
    ImagePicker::setNextCancel();
    present(ImagePickerSourceType::SavedPhotosAlbum);

    ASSERT_EQ(delegate_->picks.size(), 2u);
    EXPECT_EQ(delegate_->picks[0].sourceType, ImagePickerSourceType::Camera);
    EXPECT_EQ(delegate_->picks[0].originalImage->pixelWidth(), 8);
    EXPECT_EQ(delegate_->picks[1].referencePath.filename(), "b.png") << "library pictures are in name order";
    EXPECT_EQ(delegate_->picks[1].originalImage->pixelWidth(), 4);
    EXPECT_FALSE(delegate_->picks[1].editedImage);
    EXPECT_EQ(delegate_->cancels, 1);
    EXPECT_FALSE(root_->presentedViewController()) << "the delegate closed every picker";
}

TEST_F(ImagePickerTest, WithoutAScriptThePickerWaitsForTheUser) {
    writePng(ImagePicker::photoLibraryFolder() / "a.jpg.png", 2, 2);
    std::ofstream(ImagePicker::photoLibraryFolder() / "broken.jpg") << "not really a jpeg";
    auto picker = present(ImagePickerSourceType::PhotoLibrary);
    picker->setAllowsEditing(true);
    EXPECT_TRUE(delegate_->picks.empty());
    EXPECT_EQ(delegate_->cancels, 0);

    ASSERT_EQ(ImagePicker::photoLibraryPhotos().size(), 2u);
    EXPECT_FALSE(picker->pickPhotoAt(1)) << "an unreadable file cannot be picked";
    EXPECT_FALSE(picker->pickPhotoAt(7));
    EXPECT_TRUE(picker->pickPhotoAt(0));
    EXPECT_FALSE(picker->cancel()) << "a picker answers once";
    ASSERT_EQ(delegate_->picks.size(), 1u);
    EXPECT_EQ(delegate_->picks[0].editedImage, delegate_->picks[0].originalImage);
}

TEST_F(ImagePickerTest, AMissingCameraIsReportedAndAPickerOnItCancels) {
    ImagePicker::setCameraAvailable(false);
    EXPECT_FALSE(ImagePicker::isSourceTypeAvailable(ImagePickerSourceType::Camera));
    EXPECT_FALSE(ImagePicker::isCameraDeviceAvailable(media::CameraDevice::Rear));
    EXPECT_TRUE(ImagePicker::isSourceTypeAvailable(ImagePickerSourceType::PhotoLibrary));

    ImagePicker::setNextPick(ui::Image::solid(ui::Color{1, 0, 0, 1}));
    present(ImagePickerSourceType::Camera);
    EXPECT_TRUE(delegate_->picks.empty());
    EXPECT_EQ(delegate_->cancels, 1);
}

// What a person sees: a grid of the library's photos, a shutter for the camera, and "取消"; each picks as its tap
// would.
TEST_F(ImagePickerTest, ThePickersOwnControlsPickTakeOrCancel) {
    writePng(ImagePicker::photoLibraryFolder() / "a.png", 2, 2);
    writePng(ImagePicker::photoLibraryFolder() / "b.png", 4, 3);
    const auto tapNamed = [](ImagePicker& picker, const std::string& identifier) {
        std::function<std::shared_ptr<ui::View>(const std::shared_ptr<ui::View>&)> find =
            [&](const std::shared_ptr<ui::View>& view) -> std::shared_ptr<ui::View> {
            if (view->accessibilityIdentifier() == identifier) return view;
            for (const auto& child : view->subviews()) {
                if (auto found = find(child)) return found;
            }
            return nullptr;
        };
        auto control = std::dynamic_pointer_cast<ui::Control>(find(picker.view()));
        ASSERT_TRUE(control) << identifier;
        control->sendActionsForControlEvents(ui::ControlEvent::TouchUpInside);
    };
    tapNamed(*present(ImagePickerSourceType::PhotoLibrary), "photo1");
    tapNamed(*present(ImagePickerSourceType::Camera), "shutterButton");
    tapNamed(*present(ImagePickerSourceType::PhotoLibrary), "cancelButton");
    ASSERT_EQ(delegate_->picks.size(), 2u);
    EXPECT_EQ(delegate_->picks[0].referencePath.filename(), "b.png");
    EXPECT_EQ(delegate_->picks[1].sourceType, ImagePickerSourceType::Camera);
    EXPECT_EQ(delegate_->picks[1].referencePath.filename(), "a.png") << "the camera sees the first photo";
    EXPECT_EQ(delegate_->cancels, 1);

    std::filesystem::remove_all(ImagePicker::photoLibraryFolder());
    tapNamed(*present(ImagePickerSourceType::Camera), "shutterButton");
    ASSERT_EQ(delegate_->picks.size(), 3u);
    EXPECT_EQ(delegate_->picks[2].originalImage->pixelWidth(), 640) << "without photos a grey scene";
}

TEST_F(ImagePickerTest, WithoutADelegateACancelledPickerClosesItself) {
    auto picker = ImagePicker::create();
    ASSERT_TRUE(root_->presentViewController(picker, false));
    clock_->advance(1);
    EXPECT_TRUE(picker->cancel());
    clock_->advance(1);
    EXPECT_FALSE(root_->presentedViewController());
}

class ComposeSheetTest : public mediatest::MediaTest {};

class MailRecorder : public media::MailComposeDelegate {
public:
    void didFinishWithResult(media::MailComposeViewController& controller, media::MailComposeResult result,
                             const std::optional<ui::Error>& error) override {
        results.emplace_back(result, error.has_value());
        controller.dismissViewController(true);
    }
    std::vector<std::pair<media::MailComposeResult, bool>> results;
};

class TextRecorder : public media::MessageComposeDelegate {
public:
    void didFinishWithResult(media::MessageComposeViewController& controller,
                             media::MessageComposeResult result) override {
        results.push_back(result);
        controller.dismissViewController(true);
    }
    std::vector<media::MessageComposeResult> results;
};

TEST_F(ComposeSheetTest, MailSheetsEndWithTheScriptedResultAndAreRecorded) {
    using media::MailComposeResult;
    showRoot();
    auto recorder = std::make_shared<MailRecorder>();
    for (auto result : {MailComposeResult::Cancelled, MailComposeResult::Saved, MailComposeResult::Sent,
                        MailComposeResult::Failed}) {
        auto sheet = media::MailComposeViewController::create();
        sheet->setToRecipients({"service@kelvora.example"});
        sheet->setSubject("订单问题");
        sheet->setMessageBody("您好", false);
        sheet->setMailComposeDelegate(recorder);
        media::MailComposeViewController::setNextResult(result);
        ASSERT_TRUE(root_->presentViewController(sheet, true));
        clock_->advance(1);
    }

    ASSERT_EQ(recorder->results.size(), 4u);
    EXPECT_EQ(recorder->results[0], std::make_pair(MailComposeResult::Cancelled, false));
    EXPECT_EQ(recorder->results[3], std::make_pair(MailComposeResult::Failed, true));
    const auto& history = media::MailComposeViewController::history();
    ASSERT_EQ(history.size(), 4u);
    EXPECT_EQ(history[2].subject, "订单问题");
    EXPECT_EQ(history[2].toRecipients, std::vector<std::string>{"service@kelvora.example"});
    EXPECT_FALSE(root_->presentedViewController());

    EXPECT_TRUE(media::MailComposeViewController::canSendMail());
    media::MailComposeViewController::setCanSendMail(false);
    EXPECT_FALSE(media::MailComposeViewController::canSendMail());
}

TEST_F(ComposeSheetTest, TextSheetsEndByTheUsersTapOnce) {
    showRoot();
    auto recorder = std::make_shared<TextRecorder>();
    auto sheet = media::MessageComposeViewController::create();
    sheet->setRecipients({"13800138000"});
    sheet->setBody("邀请码 K123");
    sheet->setMessageComposeDelegate(recorder);
    ASSERT_TRUE(root_->presentViewController(sheet, true));
    clock_->advance(1);
    EXPECT_TRUE(recorder->results.empty()) << "no script: the sheet waits for the user";

    EXPECT_TRUE(sheet->finish(media::MessageComposeResult::Sent));
    EXPECT_FALSE(sheet->finish(media::MessageComposeResult::Cancelled));
    EXPECT_EQ(recorder->results, std::vector<media::MessageComposeResult>{media::MessageComposeResult::Sent});
    ASSERT_EQ(media::MessageComposeViewController::history().size(), 1u);
    EXPECT_EQ(media::MessageComposeViewController::history()[0].body, "邀请码 K123");
}

class SystemServicesTest : public mediatest::MediaTest {};

TEST_F(SystemServicesTest, SoundsAndVibrationAreRecordedWithTheirTime) {
    const auto file = home_.path() / "kvr.caf";
    std::filesystem::copy_file(*base::Bundle::main().pathForResource("kvr", "caf", "KelvoraChat.bundle"), file);
    const auto sound = media::SystemSound::createSoundId(file);
    ASSERT_TRUE(sound);
    EXPECT_FALSE(media::SystemSound::createSoundId(home_.path() / "missing.caf"));

    media::SystemSound::play(*sound);
    clock_->advance(3);
    media::SystemSound::vibrate();
    media::SystemSound::play(*sound + 1); // never registered
    media::SystemSound::disposeSoundId(*sound);
    media::SystemSound::play(*sound);

    const auto& played = media::SystemSound::played();
    ASSERT_EQ(played.size(), 2u);
    EXPECT_EQ(played[0].file, file);
    EXPECT_FALSE(played[0].vibration);
    EXPECT_TRUE(played[1].vibration);
    EXPECT_DOUBLE_EQ(played[1].time - played[0].time, 3);
}

class HandOverRecorder : public ui::ApplicationDelegate {
public:
    bool openURL(ui::Application&, const std::string& url, const std::string& sourceApplication,
                 const base::Json&) override {
        received.emplace_back(url, sourceApplication);
        return true;
    }
    std::vector<std::pair<std::string, std::string>> received;
};

TEST_F(SystemServicesTest, SystemUrlsAreRoutedByScheme) {
    auto delegate = std::make_shared<HandOverRecorder>();
    auto& application = ui::Application::shared();
    application.launch([delegate] { return delegate; });
    media::SystemUrlHandlers::registerAll();

    EXPECT_TRUE(application.canOpenURL("tel://4006001234"));
    EXPECT_FALSE(application.canOpenURL("mailto:a@b.c"));
    EXPECT_TRUE(application.openURL("tel://4006001234"));
    EXPECT_TRUE(application.openURL("TEL:10086"));
    EXPECT_FALSE(application.openURL("tel://")) << "nothing to dial";
    EXPECT_TRUE(application.openURL("https://m.kuaidi100.example/result.jsp?type=sf&postid=1"));
    EXPECT_TRUE(application.openURL("weixin://"));
    EXPECT_TRUE(application.openURL("kelvora://order/42"));
    EXPECT_FALSE(application.openURL("mailto:a@b.c"));

    EXPECT_EQ(media::SystemUrlHandlers::dialledNumbers(), (std::vector<std::string>{"4006001234", "10086"}));
    EXPECT_EQ(media::SystemUrlHandlers::browsedUrls().size(), 1u);
    EXPECT_EQ(media::SystemUrlHandlers::weChatLaunches().size(), 1u);
    EXPECT_EQ(application.openedURLs().size(), 7u);
    EXPECT_TRUE(delegate->received.empty()) << "the app's own URL comes back later";
    base::RunLoop::main().runUntilIdle();
    ASSERT_EQ(delegate->received.size(), 1u);
    EXPECT_EQ(delegate->received[0].first, "kelvora://order/42");
}

// The program's stand-ins for the phone's own apps: a number brings up the call prompt, a web page goes to the
// computer's browser or, where there is none, into the log.
class VisibleSystemTest : public mediatest::MediaTest {
protected:
    void SetUp() override {
        MediaTest::SetUp();
        media::SystemUrlHandlers::setLogSink([this](const std::string& line) { log.push_back(line); });
    }
    // The call prompt on screen, if any.
    std::shared_ptr<ui::PresentedAlert> prompt() const {
        const auto& alerts = ui::Application::shared().presentedAlerts();
        return alerts.empty() ? nullptr : alerts.back();
    }
    bool answer(const std::string& button) {
        auto alert = prompt();
        if (!alert) return false;
        const auto titles = alert->alertButtonTitles();
        const auto at = std::find(titles.begin(), titles.end(), button);
        return at != titles.end() && alert->tapAlertButton(static_cast<std::size_t>(at - titles.begin()));
    }
    std::vector<std::string> log;
};

TEST_F(VisibleSystemTest, ANumberShowsTheCallPromptAndOnlyCallPlacesTheCall) {
    auto& application = ui::Application::shared();
    media::SystemUrlHandlers::registerVisible({});
    struct Case {
        const char* url;
        const char* shown;  // the prompt's title
        const char* logged; // the number as the log shows it
    };
    // The number's digits under the log's phone key: its first three and last four digits; fewer than eight are no
    // phone number's shape and show as a text's kind and size.
    const Case cases[] = {{"tel://400-820-1234", "400-820-1234", "400***1234"},
                          {"TEL:13800138000", "13800138000", "138****8000"},
                          {"tel://400%20820%231234", "400 820#1234", "400***1234"},
                          {"tel:10086", "10086", "<text 5>"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        log.clear();
        ASSERT_TRUE(application.canOpenURL(c.url));
        ASSERT_TRUE(application.openURL(c.url));
        auto shown = prompt();
        ASSERT_TRUE(shown) << "the phone's call prompt";
        EXPECT_EQ(shown->alertTitle(), c.shown);
        EXPECT_EQ(shown->alertButtonTitles(), (std::vector<std::string>{"取消", "呼叫"}));
        ASSERT_TRUE(answer("取消"));
        EXPECT_FALSE(prompt());
        EXPECT_TRUE(log.empty()) << "取消 places no call";

        ASSERT_TRUE(application.openURL(c.url));
        ASSERT_TRUE(answer("呼叫"));
        EXPECT_FALSE(prompt());
        EXPECT_EQ(log, (std::vector<std::string>{std::string("the phone would call: phone=") + c.logged}));
        ASSERT_FALSE(media::SystemUrlHandlers::dialledNumbers().empty());
        EXPECT_EQ(media::SystemUrlHandlers::dialledNumbers().back(), c.shown);
    }
    EXPECT_EQ(media::SystemUrlHandlers::dialledNumbers().size(), std::size(cases));
    EXPECT_FALSE(application.openURL("tel://")) << "nothing to dial";
    EXPECT_FALSE(prompt());
}

TEST_F(VisibleSystemTest, AWebPageGoesToTheBrowserOrIntoTheLogWithoutItsQuery) {
    auto& application = ui::Application::shared();
    std::vector<std::string> opened;
    bool browserOpens = false;
    media::SystemUrlHandlers::registerVisible([&](const std::string& url) {
        if (browserOpens) opened.push_back(url);
        return browserOpens;
    });
    EXPECT_TRUE(application.openURL("https://www.kelvora.example/help?token=abc#top"));
    EXPECT_TRUE(application.openURL("http://m.kelvora.example/a.html"));
    // An address inside the path of another, with a user info: an "@" after the host is no clean address.
    const std::string nested = "https://www.kelvora.example/r/https://user:SECRET@pay.example/p;jsessionid=S1";
    EXPECT_TRUE(application.openURL(nested));
    browserOpens = true;
    EXPECT_TRUE(application.openURL("HTTPS://www.kelvora.example/b#part"));
    // An address shows its scheme, host and path only.
    ASSERT_EQ(log.size(), 4u);
    EXPECT_EQ(log[0], "the phone's browser would open https://www.kelvora.example/help");
    EXPECT_EQ(log[1], "the phone's browser would open http://m.kelvora.example/a.html");
    EXPECT_EQ(log[2], "the phone's browser would open <address " + std::to_string(nested.size()) + ">");
    EXPECT_TRUE(log[3].starts_with("opened ")) << log[3];
    EXPECT_TRUE(log[3].ends_with(" in the computer's browser")) << log[3];
    for (const auto& line : log) {
        for (const char* hidden : {"token", "abc", "top", "SECRET", "S1", "part"}) {
            EXPECT_EQ(line.find(hidden), std::string::npos) << hidden << " in " << line;
        }
    }
    EXPECT_EQ(opened, (std::vector<std::string>{"HTTPS://www.kelvora.example/b#part"})) << "the whole address";
    EXPECT_EQ(media::SystemUrlHandlers::browsedUrls().size(), 4u);
    EXPECT_FALSE(prompt());
    EXPECT_FALSE(application.canOpenURL("mailto:a@b.c"));
}

TEST_F(VisibleSystemTest, HandlersInstalledBeforeStay) {
    auto& application = ui::Application::shared();
    media::SystemUrlHandlers::registerAll();
    bool browserAsked = false;
    media::SystemUrlHandlers::registerVisible([&](const std::string&) { return browserAsked = true; });
    EXPECT_TRUE(application.openURL("tel://10086"));
    EXPECT_TRUE(application.openURL("https://www.kelvora.example/"));
    EXPECT_FALSE(prompt()) << "the recording handler took the number";
    EXPECT_FALSE(browserAsked);
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(media::SystemUrlHandlers::dialledNumbers(), (std::vector<std::string>{"10086"}));
}

} // namespace
