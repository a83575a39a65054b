// What a signed-in chat leaves in the app's home — the member's record, the chat's session and message store with
// its journals, pictures, voices and videos sent and received, the picture cache, the event log — is private:
// every folder 0700 and every file 0600, whatever the process's umask.

#include "tests/chat/ChatScreenTestSupport.h"

#include <set>

#include "app/chat/EMChatBaseBubbleView.h"
#include "app/chat/UIResponderRouter.h"
#include "platform/media/ImagePicker.h"
#include "platform/testing/OpenUmask.h"
#include "platform/testing/PrivateModes.h"
#include "platform/testing/ShopServer.h"
#include "platform/ui/Image.h"
#include "tests/platform/media/TestMovies.h"
#include "tests/platform/media/ToneFiles.h"

namespace chatscreen {
namespace {

namespace fs = std::filesystem;

// The test's own inputs (the microphone's sound, the camera's movie) live here, apart from what the app writes.
constexpr const char* kInputs = "test-inputs";

class PrivateHomeTest : public ChatScreenTest {
protected:
    void SetUp() override {
        ChatScreenTest::SetUp();
        media::ImagePicker::resetForTesting();
    }

    // Sends `body` from the service and waits until the chat shows it.
    std::shared_ptr<MessageModel> receive(const std::shared_ptr<ChatViewController>& chat, sdk::im::MessageBody body,
                                          const std::string& id) {
        const std::size_t before = models(*chat).size();
        sdk::im::Message message;
        message.messageId = id;
        message.to = customer;
        message.bodies.push_back(std::move(body));
        EXPECT_FALSE(peer->send(message));
        EXPECT_TRUE(waitUntil([&] { return models(*chat).size() == before + 1; }));
        return models(*chat).back();
    }

    // Cleared before the fixture makes the home, so that nothing the app writes escapes the check.
    testing::OpenUmask openUmask_;
};

TEST_F(PrivateHomeTest, EverythingASignedInChatLeavesInTheHomeIsPrivate) {
    const fs::path inputs = driver.home().path() / kInputs;
    fs::create_directory(inputs);
    const auto cardPicture = ui::Image::solid(ui::Color::fromRGB255(200, 40, 40), {40, 70})->jpegData(0.8);
    ASSERT_TRUE(cardPicture);
    testing::ShopServer::Reply picture;
    picture.body = *cardPicture;
    picture.contentType = "image/jpeg";
    driver.server()->onExternal("/images/card.jpg", [picture](const testing::RecordedRequest&) { return picture; });

    signIn();
    auto chat = openChat();
    ASSERT_TRUE(chat);

    // Out: a text, a picture from the library, a voice held on the talk button, a movie from the camera.
    chat->sendTextMessage("你好");
    media::ImagePicker::setNextPick(ui::Image::solid(ui::Color::fromRGB255(20, 120, 200), {320, 240}));
    chat->moreViewPhotoAction();
    driver.advance(ui::ViewController::kTransitionDuration);
    ASSERT_TRUE(waitUntil([&] { return models(*chat).size() == 2; }));
    driver.advance(ui::ViewController::kTransitionDuration);
    media::AudioDevices::setMicrophoneFile(tonefiles::writeWav(inputs / "hello.wav", tonefiles::sine(440, 3, 6000)));
    auto toolbar = chat->chatToolBar();
    ASSERT_TRUE(driver.tap(toolbar->styleChangeButton()));
    ASSERT_TRUE(driver.pressAndHold(toolbar->recordButton()));
    driver.advance(2.5);
    ASSERT_TRUE(driver.liftFinger());
    ASSERT_TRUE(waitUntil([&] { return models(*chat).size() == 3; }));
    ASSERT_TRUE(testmovies::write(inputs / "recorded.mov", 160, 120, 10));
    media::ImagePicker::setNextPickMovie(inputs / "recorded.mov");
    chat->moreViewTakePicAction();
    driver.advance(ui::ViewController::kTransitionDuration);
    ASSERT_TRUE(waitUntil([&] { return models(*chat).size() == 4; }));
    driver.advance(ui::ViewController::kTransitionDuration);
    for (const auto& model : models(*chat)) {
        ASSERT_TRUE(waitUntil([&] { return model->status() == MessageModel::kStatusDelivered; })) << model->content;
    }
    const auto sent = peer->waitForMessages(4);
    ASSERT_EQ(sent.size(), 4u);

    // In: the same picture and voice back (fetched into the chat's files), and a product card whose picture the
    // image loader keeps on disk.
    receive(chat, sent[1].bodies.front(), service + "-picture");
    const auto voice = receive(chat, sent[2].bodies.front(), service + "-voice");
    ASSERT_TRUE(waitUntil([&] {
        const auto* body = std::get_if<sdk::im::VoiceBody>(&voice->message->bodies.front());
        return body && body->audio.downloadStatus == sdk::im::AttachmentDownloadStatus::Succeeded;
    }));
    ASSERT_TRUE(peer->sendText(customer, "[商品]",
                               {{"msgtype",
                                 {{"track",
                                   {{"title", "我正在看"},
                                    {"desc", "Kelvora 经典板材镜框"},
                                    {"price", "￥:128.0元"},
                                    {"img_url", driver.server()->rootUrl() + "/images/card.jpg"},
                                    {"item_url", driver.server()->rootUrl() + "/detail/1.html"}}}}}}));
    ASSERT_TRUE(waitUntil([&] { return models(*chat).size() == 7; }));
    // The received voice plays, decoded into a WAV file beside it, tapped on its row as the row is once its file
    // came (the row is made again then).
    chat->waitForMessageQueueForTesting();
    driver.settle();
    const auto voiceRow = chat->rows().indexOfMessage(service + "-voice");
    ASSERT_TRUE(voiceRow);
    const auto shownVoice = chat->rows().modelAt(*voiceRow);
    ASSERT_TRUE(shownVoice);
    auto cell = cellOf(*chat, *shownVoice);
    ASSERT_TRUE(cell && cell->bubbleView());
    routerEventWithName(*cell->bubbleView(), kRouterEventAudioBubbleTapEventName,
                        {{kRouterUserInfoMessageKey, shownVoice}});
    ASSERT_TRUE(waitUntil([] { return EMCDDeviceManager::sharedInstance().isPlaying(); })) << "once decoded";
    driver.advance(4);
    ASSERT_TRUE(waitUntil([&] { return !chat->isPlayingAudio(); }));
    const fs::path imageCache = driver.home().path() / "Library" / "Caches" / "ImageCache";
    ASSERT_TRUE(waitUntil([&] { return fs::is_directory(imageCache) && !fs::is_empty(imageCache); }))
        << "the card's picture is kept on disk";

    std::set<std::string> seen;
    const auto wrong = testing::entriesNotPrivate(driver.home().path(), {kInputs}, &seen);
    EXPECT_TRUE(wrong.empty()) << testing::PrintToString(wrong);

    // The walk saw what matters most: the member's record, the chat's sign-in and store with its journal, the
    // chat's files, the voice buffers and the sound of the voices played, the event log.
    auto seenLike = [&](const std::string& start, const std::string& end) {
        for (const auto& name : seen) {
            if (name.starts_with(start) && name.ends_with(end)) return true;
        }
        return false;
    };
    const std::pair<const char*, const char*> expected[] = {
        {"Documents/com.kelvora.user.plist", ""},
        {"Library/IM/", "session.json"},
        {"Library/IM/", "messages.sqlite"},
        {"Library/IM/", "messages.sqlite-wal"},
        {"Library/IM/", ".jpg"},
        {"Library/IM/", ".amr"},
        {"Library/Caches/VoiceCache/", ".wav"},
        {"tmp/", ".mp4"},
        {"Library/appdata/chatbuffer/", ".amr"},
        {"Library/Logs/sdk-events.jsonl", ""},
    };
    for (const auto& [start, end] : expected) {
        EXPECT_TRUE(seenLike(start, end)) << start << "…" << end << " in " << testing::PrintToString(seen);
    }
}

} // namespace
} // namespace chatscreen
