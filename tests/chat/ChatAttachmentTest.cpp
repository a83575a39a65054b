// Pictures, voices and videos from the other side of a chat: their files come from a file service on loopback, they
// are acknowledged only when the user opens them, and the hints show while a file is on its way or could not be
// fetched.

#include "tests/chat/ChatScreenTestSupport.h"

#include <map>

#include "app/chat/EMChatBaseBubbleView.h"
#include "app/chat/UIResponderRouter.h"
#include "platform/base/AtomicFile.h"
#include "platform/base/Dispatch.h"
#include "platform/base/RunLoop.h"
#include "platform/media/AmrCodec.h"
#include "platform/media/MoviePlayerViewController.h"
#include "platform/testing/ShopServer.h"
#include "platform/ui/Image.h"
#include "platform/ui/MenuController.h"
#include "platform/ui/ProgressHud.h"
#include "tests/platform/media/TestMovies.h"
#include "tests/platform/media/ToneFiles.h"

namespace chatscreen {
namespace {

// The files the other side's messages point at, served by the loopback shop server: each one answered, refused
// (404) or held at the server until the test lets it go. The counts are shared with the server's threads, which may
// still answer a late fetch after the test has ended.
class FileService {
public:
    explicit FileService(testing::ShopServer& server) : server_(server), state_(std::make_shared<State>()) {}
    ~FileService() { release(); }

    enum class Answer { Serve, Refuse, Hold };

    // The address of the file `name`, answered as asked.
    std::string file(const std::string& name, Answer answer, std::string bytes = {}, std::string type = {}) {
        const std::string path = "/files/" + name;
        auto state = state_;
        server_.onExternal(path, [state, name, answer, bytes, type](const testing::RecordedRequest&) {
            {
                std::lock_guard lock(state->mutex);
                ++state->requests[name];
            }
            if (answer == Answer::Refuse) return testing::ShopServer::notFound();
            return testing::ShopServer::raw(bytes, type);
        });
        if (answer == Answer::Hold) held_[name] = server_.holdExternalReplies(path);
        return server_.rootUrl() + path;
    }
    // Waits until a fetch of the held file `name` is held at the server.
    bool waitUntilHeld(const std::string& name) { return held_.count(name) && held_[name]->waitUntilHeld(); }
    // Lets every held file go.
    void release() {
        for (const auto& [name, gate] : held_) gate->open();
    }
    int requests(const std::string& name) const {
        std::lock_guard lock(state_->mutex);
        return state_->requests[name];
    }

private:
    struct State {
        std::mutex mutex;
        std::map<std::string, int> requests;
    };
    testing::ShopServer& server_;
    std::shared_ptr<State> state_;
    std::map<std::string, std::shared_ptr<testing::ReplyGate>> held_;
};

class ChatAttachmentTest : public ChatScreenTest {
protected:
    void SetUp() override {
        ChatScreenTest::SetUp();
        files = std::make_unique<FileService>(*driver.server());
    }
    void TearDown() override {
        files.reset();
        ChatScreenTest::TearDown();
    }

    static std::string jpeg(int shade) {
        return *ui::Image::solid(ui::Color::fromRGB255(shade, 90, 160), {320, 240})->jpegData(0.6);
    }
    // A real AMR voice of the given length.
    std::string amr(const std::string& name, double seconds) {
        const auto wav = tonefiles::writeWav(driver.home().path() / (name + ".wav"), tonefiles::sine(440, seconds, 6000));
        const auto path = driver.home().path() / (name + ".amr");
        EXPECT_FALSE(media::AmrCodec::encodeWavFile(wav, path));
        return base::AtomicFile::read(path).value_or("");
    }
    std::string mp4(const std::string& name) {
        const auto path = driver.home().path() / (name + ".mp4");
        EXPECT_TRUE(testmovies::write(path, 160, 120, 20));
        return base::AtomicFile::read(path).value_or("");
    }

    static sdk::im::Attachment remote(const std::string& displayName, const std::string& url) {
        sdk::im::Attachment attachment;
        attachment.displayName = displayName;
        attachment.remotePath = url;
        return attachment;
    }
    sdk::im::MessageBody picture(const std::string& imageUrl, const std::string& thumbnailUrl) const {
        sdk::im::ImageBody body;
        body.image = remote("image.jpg", imageUrl);
        body.thumbnail = remote("image.jpg", thumbnailUrl);
        body.width = body.thumbnailWidth = 320;
        body.height = body.thumbnailHeight = 240;
        return body;
    }
    sdk::im::MessageBody voice(const std::string& url, int seconds) const {
        sdk::im::VoiceBody body;
        body.audio = remote("audio", url);
        body.duration = seconds;
        return body;
    }
    sdk::im::MessageBody video(const std::string& url, const std::string& thumbnailUrl) const {
        sdk::im::VideoBody body;
        body.video = remote("video.mp4", url);
        body.thumbnail = remote("video.jpg", thumbnailUrl);
        body.duration = 2;
        body.width = 160;
        body.height = 120;
        return body;
    }
    // Sent by the service under `id`; true once the server has it.
    bool receive(const std::string& id, sdk::im::MessageBody body) {
        sdk::im::Message message;
        message.messageId = id;
        message.to = customer;
        message.bodies.push_back(std::move(body));
        return !peer->send(std::move(message));
    }

    // The row's current model (a row is made again when its files arrive).
    std::shared_ptr<MessageModel> modelOf(const ChatViewController& chat, const std::string& id) const {
        const auto index = chat.rows().indexOfMessage(id);
        return index ? chat.rows().modelAt(*index) : nullptr;
    }
    static const sdk::im::Attachment* thumbnailOf(const MessageModel& model) {
        return model.message ? sdk::im::thumbnailAttachment(model.message->bodies.front()) : nullptr;
    }
    static const sdk::im::Attachment* fileOf(const MessageModel& model) {
        return model.message ? sdk::im::mainAttachment(model.message->bodies.front()) : nullptr;
    }
    static bool hasState(const sdk::im::Attachment* attachment, sdk::im::AttachmentDownloadStatus state) {
        return attachment && attachment->downloadStatus == state;
    }
    // Whether the message's own file (a voice's sound) has come.
    bool fetched(const ChatViewController& chat, const std::string& id) const {
        const auto model = modelOf(chat, id);
        return model && hasState(fileOf(*model), sdk::im::AttachmentDownloadStatus::Succeeded);
    }
    // Whether the message's row shows it playing.
    bool playing(const ChatViewController& chat, const std::string& id) const { return modelOf(chat, id)->isPlaying; }
    // Raises a bubble's tap event, as the bubble does when tapped, on the row as it is once the rows made again
    // for files that arrived are in.
    void tapBubble(ChatViewController& chat, const std::string& id, const char* event) {
        chat.waitForMessageQueueForTesting();
        driver.settle();
        const auto model = modelOf(chat, id);
        ASSERT_TRUE(model) << id;
        auto cell = cellOf(chat, *model);
        ASSERT_TRUE(cell && cell->bubbleView()) << id;
        routerEventWithName(*cell->bubbleView(), event, {{kRouterUserInfoMessageKey, model}});
    }

    // Lets the hints on screen time out.
    void clearHints() { driver.advance(5); }

    std::unique_ptr<FileService> files;
};

TEST_F(ChatAttachmentTest, PicturesVoicesAndVideosAreAcknowledgedOnlyWhenOpened) {
    signIn();
    auto chat = openChat();
    ASSERT_TRUE(chat);
    using Answer = FileService::Answer;
    const std::string pictureId = service + "-picture";
    const std::string voiceId = service + "-voice";
    const std::string videoId = service + "-video";
    ASSERT_TRUE(receive(pictureId, picture(files->file("p.jpg", Answer::Serve, jpeg(40), "image/jpeg"),
                                           files->file("p-thumb.jpg", Answer::Serve, jpeg(40), "image/jpeg"))));
    ASSERT_TRUE(receive(voiceId, voice(files->file("v.amr", Answer::Serve, amr("v", 2), "audio/amr"), 2)));
    ASSERT_TRUE(receive(videoId, video(files->file("c.mp4", Answer::Serve, mp4("c"), "video/mp4"),
                                       files->file("c-thumb.jpg", Answer::Serve, jpeg(80), "image/jpeg"))));
    ASSERT_TRUE(peer->sendText(customer, "都发过去了"));
    ASSERT_TRUE(waitUntil([&] {
        const auto p = modelOf(*chat, pictureId);
        const auto v = modelOf(*chat, voiceId);
        const auto c = modelOf(*chat, videoId);
        return models(*chat).size() == 4 && p && v && c &&
               hasState(thumbnailOf(*p), sdk::im::AttachmentDownloadStatus::Succeeded) &&
               hasState(fileOf(*v), sdk::im::AttachmentDownloadStatus::Succeeded) &&
               hasState(thumbnailOf(*c), sdk::im::AttachmentDownloadStatus::Succeeded);
    })) << "the thumbnails and the voice come with the messages";

    // Shown and read, but of the four only the text is acknowledged; a later text marks where the markers end.
    ASSERT_TRUE(waitUntil([&] { return chat->conversation()->unreadMessagesCount() == 0; }));
    ASSERT_TRUE(peer->sendText(customer, "看到了吗"));
    const std::vector<std::string> texts{service + "-1", service + "-2"};
    EXPECT_EQ(peer->waitForDisplayed(2), texts);

    // Each is acknowledged when opened: the picture in the browser, the voice played, the video in the player.
    tapBubble(*chat, pictureId, kRouterEventImageBubbleTapEventName);
    std::vector<std::string> expected = texts;
    expected.push_back(pictureId);
    EXPECT_EQ(peer->waitForDisplayed(3), expected);
    ASSERT_TRUE(waitUntil([&] { return MessageReadManager::defaultManager().photos().size() == 1; }));
    MessageReadManager::defaultManager().photoNavigationController()->dismissViewController(false);
    driver.advance(ui::ViewController::kTransitionDuration);

    tapBubble(*chat, voiceId, kRouterEventAudioBubbleTapEventName);
    expected.push_back(voiceId);
    EXPECT_EQ(peer->waitForDisplayed(4), expected);
    ASSERT_TRUE(waitUntil([&] { return playing(*chat, voiceId); })) << "once decoded";
    driver.advance(3);
    ASSERT_TRUE(waitUntil([&] { return !chat->isPlayingAudio(); }));

    tapBubble(*chat, videoId, kRouterEventChatCellVideoTapEventName);
    expected.push_back(videoId);
    EXPECT_EQ(peer->waitForDisplayed(5), expected);
    ASSERT_TRUE(waitUntil([&] {
        return std::dynamic_pointer_cast<media::MoviePlayerViewController>(driver.visibleViewController()) != nullptr;
    }));
}

// What a tap does while a file is still on its way or could not be fetched. Each case gets a message of its own in
// one chat.
TEST_F(ChatAttachmentTest, FilesOnTheirWayOrMissingShowTheirHints) {
    signIn();
    auto chat = openChat();
    ASSERT_TRUE(chat);
    using Answer = FileService::Answer;
    using State = sdk::im::AttachmentDownloadStatus;
    const std::string picture0 = jpeg(20);
    const std::string voice0 = amr("held", 2);

    struct Case {
        std::string name;
        sdk::im::MessageBody body;
        // The state the message's file (its thumbnail for pictures and videos) settles in after arrival.
        bool thumbnailFirst;
        State settled;
        const char* event;
        std::string hintOnArrival;       // empty: none
        std::string hudWhileFetching;    // empty: the tap fetches nothing behind an overlay
        std::string hintAfterTap;
        std::string fetchedAgain;        // a file the tap fetches once more
        bool opens;                      // the browser shows the picture
    };
    const Case cases[] = {
        {"picture fetched on the tap",
         picture(files->file("a.jpg", Answer::Serve, picture0, "image/jpeg"),
                 files->file("a-thumb.jpg", Answer::Serve, picture0, "image/jpeg")),
         true, State::Succeeded, kRouterEventImageBubbleTapEventName, "", "正在下载图片...", "", "", true},
        {"picture that cannot be fetched",
         picture(files->file("b.jpg", Answer::Refuse), files->file("b-thumb.jpg", Answer::Serve, picture0, "image/jpeg")),
         true, State::Succeeded, kRouterEventImageBubbleTapEventName, "", "正在下载图片...", "图片获取失败", "", false},
        {"thumbnail that cannot be fetched",
         picture(files->file("c.jpg", Answer::Serve, picture0, "image/jpeg"), files->file("c-thumb.jpg", Answer::Refuse)),
         true, State::Failed, kRouterEventImageBubbleTapEventName, "缩略图获取失败", "", "缩略图获取失败", "c-thumb.jpg",
         false},
        {"video that cannot be fetched",
         video(files->file("d.mp4", Answer::Refuse), files->file("d-thumb.jpg", Answer::Serve, picture0, "image/jpeg")),
         true, State::Succeeded, kRouterEventChatCellVideoTapEventName, "", "正在下载视频...", "视频获取失败", "", false},
        {"voice that could not be fetched", voice(files->file("e.amr", Answer::Refuse), 2), false, State::Failed,
         kRouterEventAudioBubbleTapEventName, "", "", "正在下载语音，请稍后点击", "e.amr", false},
        {"voice still on its way", voice(files->file("f.amr", Answer::Hold, voice0, "audio/amr"), 2), false,
         State::Downloading, kRouterEventAudioBubbleTapEventName, "", "", "正在下载语音，请稍后点击", "", false},
    };
    int number = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string id = service + "-case" + std::to_string(++number);
        ASSERT_TRUE(receive(id, c.body));
        ASSERT_TRUE(waitUntil([&] {
            const auto model = modelOf(*chat, id);
            return model && hasState(c.thumbnailFirst ? thumbnailOf(*model) : fileOf(*model), c.settled);
        }));
        if (!c.hintOnArrival.empty()) {
            ASSERT_TRUE(waitUntil([&] { return driver.showsTransientText(c.hintOnArrival); }))
                << testing::PrintToString(driver.transientTexts());
        }
        clearHints();
        ASSERT_TRUE(driver.transientTexts().empty()) << testing::PrintToString(driver.transientTexts());
        const int fetches = c.fetchedAgain.empty() ? 0 : files->requests(c.fetchedAgain);

        tapBubble(*chat, id, c.event);
        if (!c.hudWhileFetching.empty()) {
            EXPECT_TRUE(driver.showsTransientText(c.hudWhileFetching))
                << testing::PrintToString(driver.transientTexts());
            ASSERT_TRUE(waitUntil([&] { return !driver.showsTransientText(c.hudWhileFetching); }))
                << "the overlay goes with the fetch";
        }
        if (!c.hintAfterTap.empty()) {
            ASSERT_TRUE(waitUntil([&] { return driver.showsTransientText(c.hintAfterTap); }))
                << testing::PrintToString(driver.transientTexts());
        }
        if (!c.fetchedAgain.empty()) {
            ASSERT_TRUE(waitUntil([&] { return files->requests(c.fetchedAgain) == fetches + 1; }));
        }
        chat->waitForMessageQueueForTesting();
        // A picture is read off the main thread before the browser shows it.
        if (c.opens) {
            EXPECT_TRUE(waitUntil([&] { return chat->navigationController()->presentedViewController() != nullptr; }));
        }
        driver.advance(ui::ViewController::kTransitionDuration);
        EXPECT_FALSE(chat->isPlayingAudio());
        const bool browsing = MessageReadManager::defaultManager().photos().size() == 1 &&
                              chat->navigationController()->presentedViewController() ==
                                  MessageReadManager::defaultManager().photoNavigationController();
        EXPECT_EQ(browsing, c.opens);
        if (browsing) MessageReadManager::defaultManager().photoNavigationController()->dismissViewController(false);
        if (!browsing) {
            EXPECT_EQ(visibleChat(), chat);
        }
        driver.advance(ui::ViewController::kTransitionDuration);
        clearHints();
    }
    // The held voice was not fetched twice.
    ASSERT_TRUE(files->waitUntilHeld("f.amr"));
    EXPECT_EQ(files->requests("f.amr"), 1);
    files->release();
}

TEST_F(ChatAttachmentTest, AnotherVoiceTakesOverAndASecondTapStopsThePlayingOne) {
    signIn();
    auto chat = openChat();
    ASSERT_TRUE(chat);
    using Answer = FileService::Answer;
    const std::string a = service + "-voiceA";
    const std::string b = service + "-voiceB";
    ASSERT_TRUE(receive(a, voice(files->file("a.amr", Answer::Serve, amr("a", 2), "audio/amr"), 2)));
    ASSERT_TRUE(receive(b, voice(files->file("b.amr", Answer::Serve, amr("b", 4), "audio/amr"), 4)));
    ASSERT_TRUE(waitUntil([&] { return fetched(*chat, a) && fetched(*chat, b); }));
    const auto playing = [&](const std::string& id) { return this->playing(*chat, id); };
    auto& sensor = media::ProximitySensor::shared();

    tapBubble(*chat, a, kRouterEventAudioBubbleTapEventName);
    EXPECT_TRUE(chat->isPlayingAudio());
    ASSERT_TRUE(waitUntil([&] { return playing(a); })) << "once decoded";

    // B while A plays: A stops, B plays, and A's end does not reset the screen.
    driver.advance(1);
    tapBubble(*chat, b, kRouterEventAudioBubbleTapEventName);
    EXPECT_FALSE(playing(a));
    ASSERT_TRUE(waitUntil([&] { return playing(b); }));
    driver.advance(1.5); // past the end A would have had
    driver.settle();
    EXPECT_TRUE(chat->isPlayingAudio());
    EXPECT_TRUE(playing(b));
    EXPECT_TRUE(sensor.isMonitoringEnabled());

    // B again: it stops; the sensor stays on until the phone leaves the ear.
    tapBubble(*chat, b, kRouterEventAudioBubbleTapEventName);
    EXPECT_FALSE(chat->isPlayingAudio());
    EXPECT_FALSE(playing(b));
    EXPECT_FALSE(EMCDDeviceManager::sharedInstance().isPlaying());
    EXPECT_TRUE(sensor.isMonitoringEnabled());
    sensor.simulateProximity(true);
    sensor.simulateProximity(false);
    EXPECT_FALSE(sensor.isMonitoringEnabled());

    // Each was acknowledged once, on its first tap.
    ASSERT_TRUE(peer->sendText(customer, "收到"));
    EXPECT_EQ(peer->waitForDisplayed(3), (std::vector<std::string>{a, b, service + "-1"}));
}

// A voice shows as playing only once its sound is decoded, off the main thread. One longer than a voice holds
// (media::AmrCodec::kMaxSeconds) never shows as playing and leaves no WAV file, and a decoding whose voice was
// replaced by another, or whose chat closed, starts nothing.
TEST_F(ChatAttachmentTest, AVoiceShowsAsPlayingOnceDecodedAndOneTooLongNeverDoes) {
    signIn();
    auto chat = openChat();
    ASSERT_TRUE(chat);
    using Answer = FileService::Answer;
    const std::string shortId = service + "-short";
    const std::string longId = service + "-long";
    const std::string lastId = service + "-last";
    const std::string tooLong = tonefiles::noDataAmr(media::AmrCodec::kMaxFrames + 1);
    ASSERT_TRUE(receive(shortId, voice(files->file("short.amr", Answer::Serve, amr("short", 2), "audio/amr"), 2)));
    ASSERT_TRUE(receive(longId, voice(files->file("long.amr", Answer::Serve, tooLong, "audio/amr"), 2701)));
    ASSERT_TRUE(receive(lastId, voice(files->file("last.amr", Answer::Serve, amr("last", 2), "audio/amr"), 2)));
    ASSERT_TRUE(waitUntil([&] { return fetched(*chat, shortId) && fetched(*chat, longId) && fetched(*chat, lastId); }));
    const auto playing = [&](const std::string& id) { return this->playing(*chat, id); };
    const auto wavOf = [&](const std::string& id) {
        return EMCDDeviceManager::wavTwinPath(fileOf(*modelOf(*chat, id))->localPath);
    };
    auto& device = EMCDDeviceManager::sharedInstance();

    tapBubble(*chat, shortId, kRouterEventAudioBubbleTapEventName);
    EXPECT_FALSE(playing(shortId)) << "not before its sound is decoded";
    EXPECT_FALSE(device.isPlaying());
    ASSERT_TRUE(waitUntil([&] { return playing(shortId) && device.isPlaying(); }));
    driver.advance(2.1);
    ASSERT_TRUE(waitUntil([&] { return !chat->isPlayingAudio(); }));

    tapBubble(*chat, longId, kRouterEventAudioBubbleTapEventName);
    EXPECT_TRUE(chat->isPlayingAudio());
    ASSERT_TRUE(waitUntil([&] { return !chat->isPlayingAudio(); })) << "the playback failed";
    EXPECT_FALSE(playing(longId));
    EXPECT_FALSE(device.isPlaying());
    EXPECT_FALSE(std::filesystem::exists(wavOf(longId)));

    // The long voice, then at once the short one (decoded already), before the long one's decoding has ended.
    const auto tapAtOnce = [&](const std::string& id) {
        routerEventWithName(*cellOf(*chat, *modelOf(*chat, lastId))->bubbleView(), kRouterEventAudioBubbleTapEventName,
                            {{kRouterUserInfoMessageKey, modelOf(*chat, id)}});
    };
    ASSERT_TRUE(cellOf(*chat, *modelOf(*chat, lastId)));
    tapAtOnce(longId);
    tapAtOnce(shortId);
    EXPECT_TRUE(playing(shortId));
    base::dispatch::waitForBackgroundIdle();
    driver.settle();
    EXPECT_TRUE(playing(shortId)) << "the long voice's failure is not this playback's";
    EXPECT_TRUE(chat->isPlayingAudio());
    tapBubble(*chat, shortId, kRouterEventAudioBubbleTapEventName);
    EXPECT_FALSE(device.isPlaying());

    // The chat closed while a voice is decoded: nothing plays.
    const auto last = modelOf(*chat, lastId);
    tapAtOnce(lastId);
    chat->back();
    driver.advance(ui::ViewController::kTransitionDuration);
    chat.reset();
    base::dispatch::waitForBackgroundIdle();
    driver.settle();
    EXPECT_FALSE(device.isPlaying());
    EXPECT_FALSE(last->isPlaying);
}

TEST_F(ChatAttachmentTest, ALongPressOnAPictureOffersOnlyDelete) {
    signIn();
    auto chat = openChat();
    ASSERT_TRUE(chat);
    using Answer = FileService::Answer;
    const std::string id = service + "-picture";
    ASSERT_TRUE(receive(id, picture(files->file("p.jpg", Answer::Serve, jpeg(60), "image/jpeg"),
                                    files->file("p-thumb.jpg", Answer::Serve, jpeg(60), "image/jpeg"))));
    ASSERT_TRUE(waitUntil([&] {
        const auto model = modelOf(*chat, id);
        return model && hasState(thumbnailOf(*model), sdk::im::AttachmentDownloadStatus::Succeeded);
    }));
    auto cell = cellOf(*chat, *modelOf(*chat, id));
    ASSERT_TRUE(cell && cell->bubbleView());
    ASSERT_TRUE(driver.longPress(cell->bubbleView()));
    auto menu = ui::MenuController::shared().menuView();
    ASSERT_TRUE(menu) << "the menu shows";
    std::vector<std::string> items;
    for (const auto& button : menu->subviews()) items.push_back(driver.visibleText(*button));
    EXPECT_EQ(items, (std::vector<std::string>{"删除"}));
    ASSERT_TRUE(driver.tap("删除"));
    EXPECT_TRUE(models(*chat).empty());
}

} // namespace
} // namespace chatscreen
