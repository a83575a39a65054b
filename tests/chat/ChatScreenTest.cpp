// The chat screen against a real chat server: sending and receiving, delivery and read marks, pages of stored
// messages, pictures, the long-press menu, resending after a failure, refusals, commands, messages kept while the
// connection was down, other chatters' messages, cards, clearing, links and closing.

#include "platform/sdk/EventLog.h"
#include "tests/chat/ChatScreenTestSupport.h"

#include "platform/base/AtomicFile.h"
#include <gmock/gmock.h>

#include <fstream>
#include <set>

#include "app/chat/ChatCard.h"
#include "app/chat/DXChatBarMoreView.h"
#include "app/chat/EMChatBaseBubbleView.h"
#include "app/chat/EMChatImageBubbleView.h"
#include "app/chat/LocationViewController.h"
#include "app/chat/XHMessageTextView.h"
#include "app/chat/UIResponderRouter.h"
#include "platform/media/ImagePicker.h"
#include "platform/media/MoviePlayerViewController.h"
#include "platform/sdk/im/AttachmentFiles.h"
#include "platform/sdk/im/Mailbox.h"
#include "platform/ui/ActivityIndicatorView.h"
#include "platform/ui/Application.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/Image.h"
#include "platform/ui/Label.h"
#include "platform/ui/MenuController.h"
#include "platform/ui/Pasteboard.h"
#include "platform/ui/PresentedAlert.h"
#include "platform/ui/ProgressHud.h"
#include "platform/ui/RefreshHeader.h"
#include "tests/platform/media/TestMovies.h"
#include "tests/BackgroundHold.h"
#include "tests/platform/media/ToneFiles.h"

namespace chatscreen {
namespace {

void storePictures(const std::filesystem::path& home, const std::string& customer, const std::string& service,
                   int count, int unreadable = 0);

class ChatScreenFlowTest : public ChatScreenTest {
protected:
    // The chat of `count` pictures from the service, stored before the app signs in, with every page loaded (the
    // thumbnails of the first `unreadable` hold no picture); null (with the failure) when it did not open or load.
    std::shared_ptr<ChatViewController> openChatOfPictures(int count, int unreadable = 0) {
        storePictures(driver.home().path(), customer, service, count, unreadable);
        if (HasFatalFailure()) return nullptr;
        signIn();
        auto chat = openChat();
        if (!chat) return nullptr;
        while (chat->rows().messages().size() < static_cast<std::size_t>(count)) {
            const auto before = chat->rows().messages().size();
            chat->loadEarlierMessages();
            if (!waitUntil([&] { return chat->rows().messages().size() > before; })) {
                ADD_FAILURE() << "no earlier page after " << before << " pictures";
                return nullptr;
            }
        }
        return chat;
    }

    // Lets the pictures of the rows that came into sight be read in the background and shown.
    void settlePictures() {
        driver.settle();
        base::dispatch::waitForBackgroundIdle();
        driver.settle();
    }

    void SetUp() override {
        ChatScreenTest::SetUp();
        media::ImagePicker::resetForTesting();
    }

    // Fills the conversation from the service side, `count` texts `secondsApart` seconds apart: each is in the store
    // before the clock moves on (the server has a text before the app does), so each keeps its own time, or all
    // share one.
    void receiveTexts(int count, double secondsApart = 10) {
        for (int i = 1; i <= count; ++i) {
            driver.advance(secondsApart);
            ASSERT_TRUE(peer->sendText(customer, "第" + std::to_string(i) + "条"));
            auto conversation = sdk::im::Client::shared().conversationForChatter(service);
            ASSERT_TRUE(conversation);
            ASSERT_TRUE(waitUntil([&] {
                return conversation->loadMessagesBefore(std::numeric_limits<std::int64_t>::max(), count + 1).size() ==
                       static_cast<std::size_t>(i);
            }));
        }
    }
};

TEST_F(ChatScreenFlowTest, ATextGoesOutDeliveredThenReadAndTheAnswerComesInAcknowledged) {
    signIn();
    auto chat = openChat();
    ASSERT_TRUE(chat);
    EXPECT_EQ(chat->title(), "客服");
    EXPECT_TRUE(chat->rows().empty());

    // Typed into the toolbar and sent with the keyboard's Send key.
    ASSERT_TRUE(driver.typeText(chat->chatToolBar()->inputTextView(), "你好，这副镜框有现货吗？"))
        << driver.dumpViewTree();
    ASSERT_TRUE(driver.pressReturn());
    ASSERT_EQ(models(*chat).size(), 1u);
    EXPECT_EQ(chat->chatToolBar()->inputTextView()->text(), "") << "the input is emptied";
    const auto sent = models(*chat).front();
    EXPECT_TRUE(sent->isSender);

    // Delivered once the server has it: no spinner and no retry button beside it.
    ASSERT_TRUE(waitUntil([&] { return sent->status() == MessageModel::kStatusDelivered; }));
    const auto received = peer->waitForMessages(1);
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(std::get<sdk::im::TextBody>(received[0].bodies.front()).text, "你好，这副镜框有现货吗？");
    auto cell = cellOf(*chat, *sent);
    ASSERT_TRUE(cell);
    EXPECT_TRUE(cell->retryButton()->isHidden());
    EXPECT_TRUE(cell->hasRead()->isHidden());

    // The service reads it: the read mark shows.
    peer->sendDisplayed(received[0].messageId, customer);
    ASSERT_TRUE(waitUntil([&] { return sent->message->isReadAcked; }));
    cell = cellOf(*chat, *sent);
    ASSERT_TRUE(cell);
    EXPECT_FALSE(cell->hasRead()->isHidden());
    EXPECT_EQ(cell->hasRead()->text(), "已读");

    // The answer is appended and, shown on a visible screen, acknowledged and marked read at once.
    ASSERT_TRUE(peer->sendText(customer, "您好，有现货的"));
    ASSERT_TRUE(waitUntil([&] { return models(*chat).size() == 2; }));
    EXPECT_EQ(texts(*chat).back(), "您好，有现货的");
    EXPECT_FALSE(models(*chat).back()->isSender);
    EXPECT_EQ(peer->waitForDisplayed(1), (std::vector<std::string>{service + "-1"}));
    ASSERT_TRUE(waitUntil([&] { return chat->conversation()->unreadMessagesCount() == 0; }));
}

TEST_F(ChatScreenFlowTest, APullDownLoadsTwentyEarlierMessagesAtATimeAndKeepsThePlace) {
    signIn();
    receiveTexts(45);
    auto chat = openChat();
    ASSERT_TRUE(chat);
    ASSERT_TRUE(waitUntil([&] { return models(*chat).size() == 20; }));
    EXPECT_EQ(texts(*chat).front(), "第26条");
    EXPECT_EQ(texts(*chat).back(), "第45条");

    const auto pullDown = [&] {
        auto table = chat->tableView();
        table->setContentOffset({0, 0});
        driver.settle();
        driver.drag(table, {0, ui::RefreshHeader::kTriggerDistance + 40});
    };
    for (const std::size_t expected : {40u, 45u}) {
        const auto firstBefore = models(*chat).front();
        pullDown();
        ASSERT_TRUE(waitUntil([&] { return models(*chat).size() == expected; })) << "after " << expected;
        EXPECT_EQ(texts(*chat).front(), expected == 40 ? "第6条" : "第1条");
        // The row that was on top before is just under the new page, still in view.
        const auto index = chat->rows().indexOfModel(*firstBefore);
        ASSERT_TRUE(index);
        const ui::Rect row = chat->tableView()->rectForRow({0, static_cast<int>(*index)});
        const double top = chat->tableView()->contentOffset().y;
        EXPECT_GE(row.y(), top);
        EXPECT_LE(row.y(), top + chat->tableView()->bounds().height());
    }
    // Nothing before the first message: the rows stay as they are.
    pullDown();
    chat->waitForMessageQueueForTesting();
    driver.settle();
    EXPECT_EQ(models(*chat).size(), 45u);
}

// Messages that arrive within one millisecond share their time: a pull-down pages back from the oldest message shown,
// not from its time, and so skips none of them.
TEST_F(ChatScreenFlowTest, APullDownSkipsNoneOfTheMessagesThatShareATime) {
    signIn();
    receiveTexts(25, 0);
    auto chat = openChat();
    ASSERT_TRUE(chat);
    ASSERT_TRUE(waitUntil([&] { return models(*chat).size() == 20; }));
    EXPECT_EQ(texts(*chat).front(), "第6条");
    auto table = chat->tableView();
    table->setContentOffset({0, 0});
    driver.settle();
    driver.drag(table, {0, ui::RefreshHeader::kTriggerDistance + 40});
    ASSERT_TRUE(waitUntil([&] { return models(*chat).size() == 25; }));
    const auto shown = texts(*chat);
    for (int i = 0; i < 25; ++i) EXPECT_EQ(shown[i], "第" + std::to_string(i + 1) + "条");
}

TEST_F(ChatScreenFlowTest, APictureFromTheLibraryGoesOutAndAnUnreadableOneShowsAFailure) {
    signIn();
    auto chat = openChat();
    ASSERT_TRUE(chat);
    const auto picked = ui::Image::solid(ui::Color::fromRGB255(20, 120, 200), {640, 480});
    media::ImagePicker::setNextPick(picked);
    chat->moreViewPhotoAction();
    driver.advance(ui::ViewController::kTransitionDuration); // the picker comes up and answers
    ASSERT_TRUE(waitUntil([&] { return models(*chat).size() == 1; }));
    driver.advance(ui::ViewController::kTransitionDuration);
    EXPECT_EQ(visibleChat(), chat) << "the picker has gone";
    const auto picture = models(*chat).front();
    EXPECT_EQ(picture->type, MessageModel::kTypePicture);
    // The picture goes as a JPEG of quality 0.6.
    const auto* sentBody = std::get_if<sdk::im::ImageBody>(&picture->message->bodies.front());
    ASSERT_TRUE(sentBody);
    const auto written = base::AtomicFile::read(sentBody->image.localPath);
    ASSERT_TRUE(written);
    EXPECT_EQ(written, picked->jpegData(0.6));
    EXPECT_NE(written, picked->jpegData(0.9));
    ASSERT_TRUE(waitUntil([&] { return picture->status() == MessageModel::kStatusDelivered; }));
    const auto received = peer->waitForMessages(1);
    ASSERT_EQ(received.size(), 1u);
    const auto& body = std::get<sdk::im::ImageBody>(received[0].bodies.front());
    EXPECT_EQ(body.image.displayName, "image.jpg");
    EXPECT_FALSE(body.image.remotePath.empty());
    EXPECT_EQ(body.width, 640);
    EXPECT_EQ(body.height, 480);

    // A tap shows it full-screen in the browser once it is read (off the main thread); closing the browser keeps the
    // chat where it was.
    auto cell = cellOf(*chat, *picture);
    ASSERT_TRUE(cell && cell->bubbleView());
    const double offset = chat->tableView()->contentOffset().y;
    routerEventWithName(*cell->bubbleView(), kRouterEventImageBubbleTapEventName, {{kRouterUserInfoMessageKey, picture}});
    ASSERT_TRUE(waitUntil([&] { return chat->navigationController()->presentedViewController() != nullptr; }));
    driver.advance(ui::ViewController::kTransitionDuration);
    const auto browser = MessageReadManager::defaultManager().photoNavigationController();
    EXPECT_EQ(chat->navigationController()->presentedViewController(), browser);
    ASSERT_EQ(MessageReadManager::defaultManager().photos().size(), 1u);
    browser->dismissViewController(false);
    driver.advance(ui::ViewController::kTransitionDuration);
    EXPECT_EQ(visibleChat(), chat);
    EXPECT_EQ(chat->tableView()->contentOffset().y, offset);

    chat->sendImageMessage(ui::Image::fromDataDecodedLater("no picture at all"));
    driver.settle();
    EXPECT_TRUE(driver.showsTransientText("图片获取失败")) << testing::PrintToString(driver.transientTexts());
    EXPECT_EQ(models(*chat).size(), 1u) << "nothing was sent";
}

TEST_F(ChatScreenFlowTest, ACameraMovieGoesOutAsMpeg4WithItsFirstFrameAndAVideoPlaysWhenTapped) {
    signIn();
    auto chat = openChat();
    ASSERT_TRUE(chat);
    const auto movie = driver.home().path() / "recorded.mov";
    ASSERT_TRUE(testmovies::write(movie, 160, 120, 20));
    media::ImagePicker::setNextPickMovie(movie);
    chat->moreViewTakePicAction();
    driver.advance(ui::ViewController::kTransitionDuration); // the camera comes up and answers
    ASSERT_TRUE(waitUntil([&] { return models(*chat).size() == 1; }));
    driver.advance(ui::ViewController::kTransitionDuration);
    const auto sent = models(*chat).front();
    EXPECT_EQ(sent->type, MessageModel::kTypeVideo);
    EXPECT_TRUE(waitUntil([&] { return sent->thumbnailImage != nullptr; })) << "the first frame shows";
    ASSERT_TRUE(waitUntil([&] { return sent->status() == MessageModel::kStatusDelivered; }));

    // What the service gets: an MPEG-4 file with its length, size and first frame to fetch.
    const auto received = peer->waitForMessages(1);
    ASSERT_EQ(received.size(), 1u);
    const auto& video = std::get<sdk::im::VideoBody>(received[0].bodies.front());
    EXPECT_EQ(video.video.displayName, "video.mp4");
    EXPECT_FALSE(video.video.remotePath.empty());
    EXPECT_FALSE(video.thumbnail.remotePath.empty());
    EXPECT_EQ(video.duration, 2);
    EXPECT_EQ(video.width, 160);
    // The picked copy is gone once sent.
    for (const auto& entry : std::filesystem::directory_iterator(driver.home().path() / "tmp")) {
        EXPECT_NE(entry.path().extension(), ".MOV") << entry.path();
    }

    // The service sends the same video back: fetched on the tap, then played.
    sdk::im::Message answer;
    answer.messageId = service + "-video";
    answer.to = customer;
    answer.bodies.push_back(video);
    ASSERT_FALSE(peer->send(answer));
    ASSERT_TRUE(waitUntil([&] { return models(*chat).size() == 2; }));
    const auto incoming = models(*chat).back();
    ASSERT_TRUE(waitUntil([&] {
        const auto* body = std::get_if<sdk::im::VideoBody>(&incoming->message->bodies.front());
        return body && body->thumbnail.downloadStatus == sdk::im::AttachmentDownloadStatus::Succeeded;
    })) << "the thumbnail is fetched as the message comes in";
    auto cell = cellOf(*chat, *incoming);
    ASSERT_TRUE(cell && cell->bubbleView());
    routerEventWithName(*cell->bubbleView(), kRouterEventChatCellVideoTapEventName,
                        {{kRouterUserInfoMessageKey, incoming}});
    std::shared_ptr<media::MoviePlayerViewController> player;
    ASSERT_TRUE(waitUntil([&] {
        player = std::dynamic_pointer_cast<media::MoviePlayerViewController>(driver.visibleViewController());
        return player != nullptr && player->isPreparedToPlay();
    }));
    ASSERT_TRUE(player->info());
    EXPECT_NEAR(player->info()->duration, 2.0, 0.15);
    EXPECT_TRUE(player->firstFrame());
    EXPECT_EQ(peer->waitForDisplayed(1), (std::vector<std::string>{answer.messageId})) << "opened, so acknowledged";
    const double offset = chat->tableView()->contentOffset().y;
    ASSERT_TRUE(driver.tapById("doneButton"));
    driver.advance(ui::ViewController::kTransitionDuration);
    EXPECT_EQ(visibleChat(), chat);
    EXPECT_EQ(chat->tableView()->contentOffset().y, offset) << "back where it was";
}

// Without the movie module (FFmpeg's libraries missing) no MPEG-4 file can be made of a recorded movie: nothing is
// sent, and the recorded copy is removed all the same.
TEST_F(ChatScreenFlowTest, WithoutTheMovieModuleACameraMovieIsNotSent) {
    signIn();
    auto chat = openChat();
    ASSERT_TRUE(chat);
    const auto movie = driver.home().path() / "recorded.mov";
    ASSERT_TRUE(testmovies::write(movie, 160, 120, 20));
    const auto missing = driver.home().path() / "no-module" / "libkelvora_movie.so";
    const testmovies::ModuleAt module(missing);
    media::ImagePicker::setNextPickMovie(movie);
    chat->moreViewTakePicAction();
    driver.advance(ui::ViewController::kTransitionDuration); // the camera comes up and answers
    driver.advance(ui::ViewController::kTransitionDuration);
    EXPECT_EQ(visibleChat(), chat) << "the camera has gone";
    EXPECT_THAT(media::MovieModuleLoader::shared().lastError(), testing::HasSubstr(missing.string()))
        << "the movie was taken and could not be read";
    chat->waitForMessageQueueForTesting();
    driver.settle();
    EXPECT_TRUE(models(*chat).empty()) << "nothing was sent";
    auto conversation = sdk::im::Client::shared().conversationForChatter(service);
    EXPECT_TRUE(!conversation ||
                conversation->loadMessagesBefore(std::numeric_limits<std::int64_t>::max(), 10).empty());
    for (const auto& entry : std::filesystem::directory_iterator(driver.home().path() / "tmp")) {
        EXPECT_NE(entry.path().extension(), ".MOV") << entry.path();
        EXPECT_NE(entry.path().extension(), ".mp4") << entry.path();
    }
}

TEST_F(ChatScreenFlowTest, AVoiceHeldOnTheTalkButtonGoesOutAndPlaysBackAndAShortOneIsRefused) {
    signIn();
    auto chat = openChat();
    ASSERT_TRUE(chat);
    media::AudioDevices::setMicrophoneFile(
        tonefiles::writeWav(driver.home().path() / "hello.wav", tonefiles::sine(440, 4, 6000)));
    auto toolbar = chat->chatToolBar();
    ASSERT_TRUE(driver.tap(toolbar->styleChangeButton())) << "to voice";
    ASSERT_FALSE(toolbar->recordButton()->isHidden());

    ASSERT_TRUE(driver.pressAndHold(toolbar->recordButton()));
    EXPECT_EQ(toolbar->recordView()->superview(), chat->view()) << "the recording overlay shows over the chat";
    driver.advance(2.5);
    ASSERT_TRUE(driver.liftFinger());
    ASSERT_TRUE(waitUntil([&] { return models(*chat).size() == 1; }));
    const auto voice = models(*chat).front();
    EXPECT_EQ(voice->type, MessageModel::kTypeVoice);
    EXPECT_EQ(voice->time, 2);
    ASSERT_TRUE(voice->localPath);
    EXPECT_EQ(std::filesystem::path(*voice->localPath).extension(), ".amr");
    std::ifstream amr(*voice->localPath, std::ios::binary);
    std::string magic(6, '\0');
    amr.read(magic.data(), 6);
    EXPECT_EQ(magic, "#!AMR\n") << "a real AMR file";
    ASSERT_TRUE(waitUntil([&] { return voice->status() == MessageModel::kStatusDelivered; }));
    const auto received = peer->waitForMessages(1);
    ASSERT_EQ(received.size(), 1u);
    const auto& body = std::get<sdk::im::VoiceBody>(received[0].bodies.front());
    EXPECT_EQ(body.audio.displayName, "audio");
    EXPECT_EQ(body.duration, 2);
    EXPECT_FALSE(body.audio.remotePath.empty());

    // Played back on a tap; near the ear the earpiece takes over, away from it the loudspeaker.
    auto cell = cellOf(*chat, *voice);
    ASSERT_TRUE(cell && cell->bubbleView());
    routerEventWithName(*cell->bubbleView(), kRouterEventAudioBubbleTapEventName, {{kRouterUserInfoMessageKey, voice}});
    EXPECT_TRUE(chat->isPlayingAudio());
    ASSERT_TRUE(waitUntil([] { return EMCDDeviceManager::sharedInstance().isPlaying(); })) << "once decoded";
    EXPECT_TRUE(media::ProximitySensor::shared().isMonitoringEnabled());
    media::ProximitySensor::shared().simulateProximity(true);
    EXPECT_EQ(media::AudioSession::shared().category(), media::AudioSessionCategory::PlayAndRecord);
    media::ProximitySensor::shared().simulateProximity(false);
    EXPECT_EQ(media::AudioSession::shared().category(), media::AudioSessionCategory::Playback);
    driver.advance(3);
    ASSERT_TRUE(waitUntil([&] { return !chat->isPlayingAudio(); })) << "the playback ended";
    EXPECT_FALSE(media::ProximitySensor::shared().isMonitoringEnabled());

    // Let go under a second: the hint, the talk button blocked for a second, nothing sent.
    ASSERT_TRUE(driver.pressAndHold(toolbar->recordButton()));
    driver.advance(0.5);
    ASSERT_TRUE(driver.liftFinger());
    ASSERT_TRUE(waitUntil([&] { return driver.showsTransientText("录音时间太短"); }));
    EXPECT_FALSE(toolbar->recordButton()->isEnabled());
    driver.advance(1.1);
    EXPECT_TRUE(toolbar->recordButton()->isEnabled());
    EXPECT_FALSE(driver.showsTransientText("录音时间太短"));
    EXPECT_EQ(models(*chat).size(), 1u);
}

TEST_F(ChatScreenFlowTest, ALocationFromTheMapScreenGoesOutAndAReceivedOneShowsOnTheMap) {
    signIn();
    auto chat = openChat();
    ASSERT_TRUE(chat);
    chat->sendLocationLatitude(31.2304, 121.4737, std::string("上海市黄浦区南京东路"));
    ASSERT_EQ(models(*chat).size(), 1u);
    const auto received = peer->waitForMessages(1);
    ASSERT_EQ(received.size(), 1u);
    const auto& place = std::get<sdk::im::LocationBody>(received[0].bodies.front());
    EXPECT_EQ(place.address, "上海市黄浦区南京东路");
    EXPECT_DOUBLE_EQ(place.latitude, 31.2304);

    // The more panel's location button opens the map in send mode.
    ASSERT_TRUE(driver.tap(chat->chatToolBar()->moreButton()));
    auto more = std::dynamic_pointer_cast<DXChatBarMoreView>(chat->chatToolBar()->moreView());
    ASSERT_TRUE(more);
    driver.advance(1); // the panel's animation ends
    ASSERT_TRUE(driver.tap(more->locationButton()));
    driver.advance(ui::ViewController::kTransitionDuration);
    auto map = std::dynamic_pointer_cast<LocationViewController>(driver.visibleViewController());
    ASSERT_TRUE(map) << driver.dumpViewTree();
    EXPECT_TRUE(map->isSendLocation());
    ASSERT_TRUE(driver.tapById("backButton"));
    driver.advance(ui::ViewController::kTransitionDuration);

    // A received place opens the map centred on it.
    sdk::im::Message answer;
    answer.messageId = service + "-place";
    answer.to = customer;
    answer.bodies.push_back(sdk::im::LocationBody{39.9042, 116.4074, "北京市东城区"});
    ASSERT_FALSE(peer->send(answer));
    // More messages follow, so the place is shown above the bottom of the chat.
    for (int i = 1; i <= 12; ++i) ASSERT_TRUE(peer->sendText(customer, "第" + std::to_string(i) + "条"));
    ASSERT_TRUE(waitUntil([&] { return models(*chat).size() == 14; }));
    const auto shown = models(*chat)[1];
    ASSERT_EQ(shown->type, MessageModel::kTypeLocation);
    auto cell = cellOf(*chat, *shown);
    ASSERT_TRUE(cell && cell->bubbleView());
    const auto table = chat->tableView();
    const double offset = table->contentOffset().y;
    ASSERT_LT(offset + table->bounds().height(), table->contentSize().height) << "not at the bottom";
    routerEventWithName(*cell->bubbleView(), kRouterEventLocationBubbleTapEventName,
                        {{kRouterUserInfoMessageKey, shown}});
    driver.advance(ui::ViewController::kTransitionDuration);
    map = std::dynamic_pointer_cast<LocationViewController>(driver.visibleViewController());
    ASSERT_TRUE(map);
    EXPECT_FALSE(map->isSendLocation());
    EXPECT_DOUBLE_EQ(map->currentLocationCoordinate().latitude, 39.9042);

    // Back from the map, the chat is where it was.
    ASSERT_TRUE(driver.tapById("backButton"));
    driver.advance(ui::ViewController::kTransitionDuration);
    EXPECT_EQ(visibleChat(), chat);
    EXPECT_EQ(table->contentOffset().y, offset);
}

TEST_F(ChatScreenFlowTest, AnEmptyTextIsNotSentAnyOtherGoesAsTypedAndEmojiTravelAsCodes) {
    signIn();
    auto chat = openChat();
    ASSERT_TRUE(chat);
    chat->didSendText("");
    EXPECT_TRUE(chat->rows().empty());

    // Blanks are a text like any other; the same words twice in a row are two messages.
    chat->didSendText("  ");
    chat->didSendText("好的");
    chat->didSendText("好的");
    EXPECT_EQ(texts(*chat), (std::vector<std::string>{"  ", "好的", "好的"}));

    // Sending empties the input, so a second press of Send has nothing to send.
    ASSERT_TRUE(driver.typeText(chat->chatToolBar()->inputTextView(), "谢谢😊👍"));
    ASSERT_TRUE(driver.pressReturn());
    driver.pressReturn();
    EXPECT_EQ(texts(*chat), (std::vector<std::string>{"  ", "好的", "好的", "谢谢😊👍"})) << "the emoji show as emoji";

    // On the wire the emoji are their text codes.
    const auto received = peer->waitForMessages(4);
    ASSERT_EQ(received.size(), 4u);
    std::vector<std::string> wire;
    for (const auto& message : received) wire.push_back(std::get<sdk::im::TextBody>(message.bodies.front()).text);
    EXPECT_EQ(wire, (std::vector<std::string>{"  ", "好的", "好的", "谢谢[):][(D)]"}));
}

TEST_F(ChatScreenFlowTest, TheLongPressMenuCopiesATextAndDeletesAMessageWithItsTimeRow) {
    signIn();
    auto chat = openChat();
    ASSERT_TRUE(chat);
    chat->didSendText("第一句");
    driver.advance(120);
    chat->didSendText("第二句");
    ASSERT_EQ(chat->rows().size(), 4u) << "two time rows, two messages";

    const auto pressAndChoose = [&](const std::shared_ptr<MessageModel>& model, const std::string& item) {
        auto cell = cellOf(*chat, *model);
        ASSERT_TRUE(cell);
        ASSERT_TRUE(driver.longPress(cell->bubbleView()));
        auto menu = ui::MenuController::shared().menuView();
        ASSERT_TRUE(menu) << "the menu shows";
        std::vector<std::string> items;
        for (const auto& button : menu->subviews()) items.push_back(driver.visibleText(*button));
        EXPECT_EQ(items, (std::vector<std::string>{"复制", "删除"}));
        ASSERT_TRUE(driver.tap(item));
        EXPECT_FALSE(ui::MenuController::shared().isMenuVisible());
    };
    pressAndChoose(models(*chat).front(), "复制");
    EXPECT_EQ(ui::Pasteboard::general().string(), "第一句");
    EXPECT_EQ(chat->rows().size(), 4u);

    pressAndChoose(models(*chat).back(), "删除");
    EXPECT_EQ(texts(*chat), (std::vector<std::string>{"第一句"}));
    EXPECT_EQ(chat->rows().size(), 2u) << "the second time row went with its only message";
    // Deleted from the store too.
    const auto stored = chat->conversation()->loadMessagesBefore(std::numeric_limits<std::int64_t>::max(), 10);
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(std::get<sdk::im::TextBody>(stored[0]->bodies.front()).text, "第一句");

    // A press on a time row shows no menu.
    ASSERT_TRUE(chat->rows().timeTextAt(0));
    auto timeCell = chat->tableView()->cellForRow({0, 0});
    ASSERT_TRUE(timeCell);
    driver.longPress(timeCell);
    EXPECT_FALSE(ui::MenuController::shared().isMenuVisible());
}

// The menu acts on the message it was opened on, even when an earlier page came in before an item was chosen and
// moved that message's row: the row where it stood then holds another message.
TEST_F(ChatScreenFlowTest, TheMenuDeletesThePressedMessageAfterAnEarlierPageMovedItsRow) {
    signIn();
    receiveTexts(25);
    auto chat = openChat();
    ASSERT_TRUE(chat);
    ASSERT_TRUE(waitUntil([&] { return models(*chat).size() == 20; }));
    const auto pressed = models(*chat).back();
    ASSERT_EQ(pressed->content, "第25条");
    auto cell = cellOf(*chat, *pressed);
    ASSERT_TRUE(cell);
    ASSERT_TRUE(driver.longPress(cell->bubbleView()));
    ASSERT_TRUE(ui::MenuController::shared().isMenuVisible());

    chat->loadEarlierMessages();
    ASSERT_TRUE(waitUntil([&] { return models(*chat).size() == 25; }));
    ASSERT_TRUE(driver.tap("删除"));
    std::vector<std::string> left;
    for (int i = 1; i <= 24; ++i) left.push_back("第" + std::to_string(i) + "条");
    EXPECT_EQ(texts(*chat), left);
    EXPECT_EQ(chat->conversation()->loadMessagesBefore(std::numeric_limits<std::int64_t>::max(), 30).size(), 24u);
}

TEST_F(ChatScreenFlowTest, ASendThatFailsWhileTheServerIsDownShowsRetryAndTheResendDelivers) {
    signIn();
    auto chat = openChat();
    ASSERT_TRUE(chat);
    server_->stop();
    ASSERT_TRUE(waitUntil([] { return !sdk::im::Client::shared().isConnected(); }));

    chat->didSendText("在吗？");
    const auto sent = models(*chat).front();
    ASSERT_TRUE(waitUntil([&] { return sent->status() == MessageModel::kStatusFailed; }));
    auto cell = cellOf(*chat, *sent);
    ASSERT_TRUE(cell);
    EXPECT_FALSE(cell->retryButton()->isHidden());

    ASSERT_TRUE(server_->start()) << server_->error();
    // The client tries again after waits that double up to their longest, however long the server was away; on a
    // loaded machine the server's restart itself can take a while.
    ASSERT_TRUE(waitUntil([] { return sdk::im::Client::shared().isConnected(); },
                          4 * sdk::im::XmppTransport::kMaxReconnectDelaySeconds + kNetworkSeconds))
        << [] {
               // What the connection went through, to tell a slow server from a client that stopped trying.
               std::string events;
               for (const auto& entry : sdk::EventLog::shared().entriesFor("im")) {
                   if (entry.operation.rfind("xmpp", 0) == 0 || entry.operation == "didConnectionStateChanged") {
                       events += std::to_string(entry.time) + " " + entry.operation + " " + entry.args().dump() + "\n";
                   }
               }
               return events;
           }();
    ASSERT_TRUE(driver.tap(cell->retryButton()));
    ASSERT_TRUE(waitUntil([&] { return sent->status() == MessageModel::kStatusDelivered; }));
    const auto received = peer->waitForMessages(1);
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0].messageId, sent->messageId()) << "the same message, sent again";
    cell = cellOf(*chat, *sent);
    ASSERT_TRUE(cell);
    EXPECT_TRUE(cell->retryButton()->isHidden());

    // Resending a delivered message does nothing: the next message is the next the service gets.
    routerEventWithName(*cell, kResendButtonTapEventName, {{kShouldResendCell, cell}});
    chat->didSendText("收到了吗");
    const auto after = peer->waitForMessages(2);
    ASSERT_EQ(after.size(), 2u);
    EXPECT_EQ(std::get<sdk::im::TextBody>(after[1].bodies.front()).text, "收到了吗");
}

TEST_F(ChatScreenFlowTest, ClearingAsksFirstAndAnEmptyChatOnlyHints) {
    signIn();
    auto chat = openChat();
    ASSERT_TRUE(chat);
    ASSERT_TRUE(driver.tapById("removeAllMessages"));
    EXPECT_TRUE(driver.alerts().empty());
    EXPECT_TRUE(driver.showsTransientText("没有聊天记录"));

    chat->didSendText("一");
    chat->didSendText("二");
    ASSERT_TRUE(driver.tapById("removeAllMessages"));
    ASSERT_EQ(driver.alerts().size(), 1u);
    ASSERT_TRUE(driver.tapAlertButton("取消"));
    EXPECT_EQ(models(*chat).size(), 2u);

    ASSERT_TRUE(driver.tapById("removeAllMessages"));
    ASSERT_TRUE(driver.tapAlertButton("确定"));
    EXPECT_TRUE(chat->rows().empty());
    EXPECT_TRUE(chat->conversation()->loadMessagesBefore(std::numeric_limits<std::int64_t>::max(), 10).empty());
}

TEST_F(ChatScreenFlowTest, ALinkIsHandedToTheSystemAndTheChatStaysOpen) {
    signIn();
    auto chat = openChat();
    ASSERT_TRUE(chat);
    ASSERT_TRUE(peer->sendText(customer, "帮助页：https://m.kelvora.example/help.html 电话 4008001234"));
    ASSERT_TRUE(waitUntil([&] { return models(*chat).size() == 1; }));
    const auto model = models(*chat).front();
    auto cell = cellOf(*chat, *model);
    ASSERT_TRUE(cell && cell->bubbleView());
    const double offset = chat->tableView()->contentOffset().y;

    // Every link leaves the app as it is, web pages included; an empty one opens nothing.
    const std::pair<std::string, bool> taps[] = {
        {"https://m.kelvora.example/help.html", true},
        {"http://m.kelvora.example/notice.html", true},
        {"tel:4008001234", true},
        {"", false},
    };
    auto& application = ui::Application::shared();
    for (const auto& [url, opened] : taps) {
        const auto before = application.openedURLs().size();
        routerEventWithName(*cell->bubbleView(), kRouterEventTextURLTapEventName,
                            {{kRouterUserInfoMessageKey, model}, {kRouterUserInfoURLKey, url}});
        driver.advance(ui::ViewController::kTransitionDuration);
        ASSERT_EQ(application.openedURLs().size(), before + (opened ? 1 : 0)) << url;
        if (opened) {
            EXPECT_EQ(application.openedURLs().back(), url);
        }
        EXPECT_EQ(visibleChat(), chat) << url << " opened " << driver.visibleViewController()->typeName();
        EXPECT_EQ(chat->navigationController()->viewControllers().size(), 1u) << url;
        EXPECT_EQ(chat->tableView()->contentOffset().y, offset) << url;
    }
}

TEST_F(ChatScreenFlowTest, BackClosesTheChatAndAnEmptyConversationLeavesNothingBehind) {
    signIn();
    std::weak_ptr<ChatViewController> weakChat;
    {
        auto chat = openChat();
        ASSERT_TRUE(chat);
        weakChat = chat;
    }
    ASSERT_TRUE(driver.tapById("back"));
    driver.advance(ui::ViewController::kTransitionDuration);
    EXPECT_EQ(driver.visibleViewController(), app->home);
    EXPECT_TRUE(sdk::im::Client::shared().conversations().empty()) << "the empty conversation went";
    EXPECT_TRUE(weakChat.expired()) << "the closed chat is released";

    // An answer for the closed chat changes nothing and the next chat shows it.
    ASSERT_TRUE(peer->sendText(customer, "还在吗？"));
    ASSERT_TRUE(waitUntil([] { return sdk::im::Client::shared().unreadMessagesCount() == 1; }));
    auto again = openChat();
    ASSERT_TRUE(again);
    ASSERT_TRUE(waitUntil([&] { return models(*again).size() == 1; }));
    EXPECT_EQ(again->conversation()->unreadMessagesCount(), 0);
    ASSERT_TRUE(driver.tapById("back"));
    driver.advance(ui::ViewController::kTransitionDuration);
    EXPECT_EQ(sdk::im::Client::shared().conversations().size(), 1u) << "a chat with messages stays listed";
}

TEST_F(ChatScreenFlowTest, InTheBackgroundNothingIsAcknowledgedUntilTheAppComesBack) {
    signIn();
    auto chat = openChat();
    ASSERT_TRUE(chat);
    ui::Application::shared().enterBackground();
    ASSERT_TRUE(peer->sendText(customer, "订单已发货"));
    ASSERT_TRUE(waitUntil([&] { return models(*chat).size() == 1; }));
    chat->waitForMessageQueueForTesting();
    driver.settle();
    EXPECT_FALSE(models(*chat).front()->message->isReadAcked);
    EXPECT_TRUE(peer->displayed().empty());
    EXPECT_EQ(chat->conversation()->unreadMessagesCount(), 1);

    ui::Application::shared().enterForeground();
    EXPECT_EQ(peer->waitForDisplayed(1).size(), 1u);
    ASSERT_TRUE(waitUntil([&] { return chat->conversation()->unreadMessagesCount() == 0; }));
}

// Puts `count` pictures from the service into the customer's store, each with its thumbnail, before the app signs in;
// the thumbnail files of the first `unreadable` are overwritten with bytes that are no picture.
void storePictures(const std::filesystem::path& home, const std::string& customer, const std::string& service,
                   int count, int unreadable) {
    const auto folder = home / "Library" / "IM" / "kelvora_test";
    std::optional<sdk::im::Error> migration;
    sdk::im::Error error;
    auto mailbox = sdk::im::Mailbox::open(folder / customer / "messages.sqlite",
                                          sdk::im::AttachmentFiles(folder / "files"), {}, migration, error);
    ASSERT_TRUE(mailbox) << error.description;
    const sdk::im::AttachmentFiles files(folder / "files");
    for (int i = 0; i < count; ++i) {
        auto body = files.writeImage(*ui::Image::solid(ui::Color::fromRGB255(i * 4, 80, 160), {320, 240}), "image.jpg",
                                     {0.6});
        ASSERT_TRUE(body);
        sdk::im::Message message;
        message.messageId = "p" + std::to_string(i);
        message.from = service;
        message.to = customer;
        message.conversationChatter = service;
        message.isRead = true;
        message.timestamp = 1'700'000'000'000 + static_cast<std::int64_t>(i) * 1000;
        body->thumbnail.downloadStatus = sdk::im::AttachmentDownloadStatus::Succeeded;
        if (i < unreadable) std::ofstream(body->thumbnail.localPath, std::ios::binary | std::ios::trunc) << "no picture";
        message.bodies.push_back(*body);
        ASSERT_TRUE(mailbox->add(std::move(message)));
    }
}

// The picture bubbles of the rows on screen, with the model each shows.
std::vector<std::shared_ptr<EMChatImageBubbleView>> shownPictureBubbles(ui::TableView& table) {
    std::vector<std::shared_ptr<EMChatImageBubbleView>> bubbles;
    for (const auto& cell : table.visibleCells()) {
        const auto row = std::dynamic_pointer_cast<EMChatViewCell>(cell);
        auto bubble = row ? std::dynamic_pointer_cast<EMChatImageBubbleView>(row->bubbleView()) : nullptr;
        if (bubble && bubble->model()) bubbles.push_back(std::move(bubble));
    }
    return bubbles;
}

// A long chat of pictures scrolled through from the top: every row shows its picture when it comes into sight, also
// scrolled back to, while only the rows shown last keep theirs read, however many rows the chat has shown.
TEST_F(ChatScreenFlowTest, ALongChatOfPicturesKeepsOnlyThePicturesOfTheRowsShownLast) {
    constexpr int kPictures = 40;
    auto chat = openChatOfPictures(kPictures);
    ASSERT_TRUE(chat);

    const auto table = chat->tableView();
    const auto shownPictures = [&] {
        std::size_t shown = 0;
        for (const auto& bubble : shownPictureBubbles(*table)) {
            const auto model = bubble->model();
            EXPECT_TRUE(model->thumbnailImage) << model->messageId() << " shows without its picture";
            if (model->thumbnailImage) {
                EXPECT_EQ(bubble->imageView()->image(), model->thumbnailImage);
            }
            ++shown;
        }
        return shown;
    };
    const auto readPictures = [&] {
        std::size_t read = 0;
        for (const auto& model : models(*chat)) read += model->thumbnailImage ? 1 : 0;
        return read;
    };
    std::size_t shown = 0;
    for (double y = 0; y < table->contentSize().height; y += table->bounds().height() / 2) {
        table->setContentOffset({0, y}, false);
        settlePictures();
        shown += shownPictures();
        EXPECT_LE(readPictures(), ChatViewController::kRowsWithPictures);
    }
    EXPECT_GE(shown, static_cast<std::size_t>(kPictures)) << "every row came into sight";
    table->setContentOffset({0, 0}, false);
    settlePictures();
    EXPECT_GT(shownPictures(), 0u) << "the first rows show their pictures again";
    EXPECT_LE(readPictures(), ChatViewController::kRowsWithPictures);
}

// A thumbnail comes from outside and is decoded on the background pool, never on the main run loop: while its
// decoding is held there, the chat goes on (it scrolls, a timer falls due) with the rows coming into sight showing
// no picture yet, nor a failed one. Let go, each row on screen shows its own picture, also where its cell was reused
// for another row while the decoding of the row it showed before waited.
TEST_F(ChatScreenFlowTest, ThumbnailsAreDecodedOffTheMainLoopAndReachOnlyTheirOwnRows) {
    constexpr int kPictures = 24;
    auto chat = openChatOfPictures(kPictures);
    ASSERT_TRUE(chat);
    const auto table = chat->tableView();
    table->setContentOffset({0, 0}, false);
    settlePictures();
    const auto failed = ui::Image::named("imageDownloadFail.png");

    std::set<std::string> waiting; // rows that came into sight while the pool was held
    {
        testing::BackgroundHold hold;
        ASSERT_TRUE(hold.holding());
        bool timerFired = false;
        base::dispatch::after(0.5, [&] { timerFired = true; });
        // Two screens down: the cells of the first screen are reused for rows whose pictures were never read.
        for (int screen = 1; screen <= 2; ++screen) {
            table->setContentOffset({0, table->bounds().height() * screen}, false);
            driver.settle();
            for (const auto& bubble : shownPictureBubbles(*table)) {
                const auto model = bubble->model();
                if (model->thumbnailImage) continue; // read before the hold
                waiting.insert(model->messageId());
                EXPECT_FALSE(bubble->imageView()->image()) << model->messageId();
            }
        }
        driver.advance(1);
        EXPECT_TRUE(timerFired) << "the main loop went on";
        EXPECT_GT(waiting.size(), 0u) << "rows came into sight whose pictures wait";
        for (const auto& model : models(*chat)) {
            if (waiting.count(model->messageId())) {
                EXPECT_FALSE(model->thumbnailImage) << model->messageId();
            }
        }
    }
    base::dispatch::waitForBackgroundIdle();
    driver.settle();
    std::size_t shown = 0;
    for (const auto& cell : table->visibleCells()) {
        const auto row = std::dynamic_pointer_cast<EMChatViewCell>(cell);
        const auto bubble = row ? std::dynamic_pointer_cast<EMChatImageBubbleView>(row->bubbleView()) : nullptr;
        const auto path = table->indexPathForCell(*cell);
        if (!bubble || !path) continue;
        const auto model = chat->rows().modelAt(static_cast<std::size_t>(path->row));
        ASSERT_TRUE(model);
        EXPECT_EQ(bubble->model(), model) << "the cell shows another row";
        ASSERT_TRUE(model->thumbnailImage) << model->messageId();
        EXPECT_EQ(bubble->imageView()->image(), model->thumbnailImage) << model->messageId();
        EXPECT_NE(bubble->imageView()->image(), failed);
        ++shown;
    }
    EXPECT_GT(shown, 0u);
}

// A thumbnail file that holds no picture shows as failed once its reading ends, also when its row is shown again,
// while the readable pictures beside it show their own.
TEST_F(ChatScreenFlowTest, AnUnreadableThumbnailShowsAsFailedOnceItsReadingEnds) {
    auto chat = openChatOfPictures(2, 1);
    ASSERT_TRUE(chat);
    const auto failed = ui::Image::named("imageDownloadFail.png");
    const auto check = [&] {
        const auto bubbles = shownPictureBubbles(*chat->tableView());
        ASSERT_EQ(bubbles.size(), 2u);
        for (const auto& bubble : bubbles) {
            const auto model = bubble->model();
            if (model->messageId() == "p0") {
                EXPECT_FALSE(model->thumbnailImage);
                EXPECT_EQ(bubble->imageView()->image(), failed);
            } else {
                ASSERT_TRUE(model->thumbnailImage);
                EXPECT_EQ(bubble->imageView()->image(), model->thumbnailImage);
            }
        }
    };
    settlePictures();
    check();
    chat->tableView()->reloadData();
    settlePictures();
    check();
}

// The server returns a message: for forbidden words the row fails and the hint says why; for any other reason the
// row only fails.
TEST_F(ChatScreenFlowTest, ARefusedMessageFailsAndForbiddenWordsAlsoShowTheirHint) {
    signIn();
    auto chat = openChat();
    ASSERT_TRUE(chat);
    chat->didSendText(std::string("这是") + kRefusedWord);
    const auto refused = models(*chat).front();
    ASSERT_TRUE(waitUntil([&] { return driver.showsTransientText("您的消息包含违禁词"); }))
        << testing::PrintToString(driver.transientTexts());
    EXPECT_EQ(models(*chat).front()->status(), MessageModel::kStatusFailed);
    auto cell = cellOf(*chat, *models(*chat).front());
    ASSERT_TRUE(cell);
    EXPECT_FALSE(cell->retryButton()->isHidden());
    EXPECT_EQ(models(*chat).front()->messageId(), refused->messageId());
    ASSERT_TRUE(driver.tapById("back"));
    driver.advance(ui::ViewController::kTransitionDuration + 3); // the hint has gone

    // A chatter the server does not know: the message comes back without a hint.
    TTInstantMessage::sharedInstantMessage().chatWithChatter("nobody" + customer, std::string("无人"), app->home);
    std::shared_ptr<ChatViewController> nobody;
    ASSERT_TRUE(waitUntil([&] {
        nobody = visibleChat();
        return nobody != nullptr;
    }));
    driver.advance(ui::ViewController::kTransitionDuration);
    nobody->didSendText("有人吗");
    const auto lost = models(*nobody).front();
    ASSERT_TRUE(waitUntil([&] { return lost->status() == MessageModel::kStatusFailed; }));
    nobody->waitForMessageQueueForTesting();
    driver.settle();
    EXPECT_FALSE(driver.showsTransientText("您的消息包含违禁词")) << testing::PrintToString(driver.transientTexts());
}

TEST_F(ChatScreenFlowTest, ACommandOfThisChatterShowsTheCommandHintAndAddsNoRow) {
    signIn();
    auto chat = openChat();
    ASSERT_TRUE(chat);
    sdk::im::Message command;
    command.messageId = service + "-cmd";
    command.to = customer;
    command.bodies.push_back(sdk::im::CommandBody{"refresh_order"});
    ASSERT_FALSE(peer->send(command));
    ASSERT_TRUE(waitUntil([&] { return driver.showsTransientText("收到一条命令消息"); }))
        << testing::PrintToString(driver.transientTexts());
    EXPECT_TRUE(chat->rows().empty());
}

TEST_F(ChatScreenFlowTest, MessagesKeptWhileTheConnectionWasDownComeIntoTheOpenChatRead) {
    // The server stamps what it kept with its own clock, and the chat reloads what lies before the device's now:
    // the device's clock follows the server's.
    const auto followServerClock = [&](double ahead) {
        const double serverNow = static_cast<double>(std::time(nullptr)) + ahead;
        if (serverNow > driver.clock().now()) driver.advance(serverNow - driver.clock().now());
    };
    followServerClock(-1);
    signIn();
    auto chat = openChat();
    ASSERT_TRUE(chat);
    ASSERT_TRUE(peer->sendText(customer, "在线时的消息"));
    ASSERT_TRUE(waitUntil([&] { return models(*chat).size() == 1; }));

    // The connection drops; the server keeps what the service sends meanwhile. (The connection answers on its own
    // thread.)
    std::atomic<bool> down = false;
    transport->logout([&](std::optional<sdk::im::Error>) { down = true; });
    ASSERT_TRUE(waitUntil([&] { return down.load(); }));
    ASSERT_TRUE(peer->sendText(customer, "离线时的第一条"));
    ASSERT_TRUE(peer->sendText(customer, "离线时的第二条"));
    EXPECT_EQ(models(*chat).size(), 1u);
    followServerClock(1);

    // Back on line they arrive together and show in order, read, in the chat that stayed open.
    std::atomic<bool> up = false;
    std::atomic<bool> failed = false;
    transport->login(customer, "pw", [&](std::optional<std::string>, std::optional<sdk::im::Error> error) {
        failed = error.has_value();
        up = true;
    });
    ASSERT_TRUE(waitUntil([&] { return up.load() && models(*chat).size() == 3; }))
        << testing::PrintToString(texts(*chat)) << [] {
               std::string events;
               for (const auto& entry : sdk::EventLog::shared().entriesFor("im")) {
                   events += std::to_string(entry.time) + " " + entry.operation + " " + entry.args().dump() + "\n";
               }
               return events;
           }();
    EXPECT_FALSE(failed);
    EXPECT_EQ(texts(*chat), (std::vector<std::string>{"在线时的消息", "离线时的第一条", "离线时的第二条"}));
    ASSERT_TRUE(waitUntil([&] { return chat->conversation()->unreadMessagesCount() == 0; }));
    EXPECT_EQ(peer->waitForDisplayed(3).size(), 3u) << "shown, so acknowledged";
}

// The server stamps what it kept with its own clock, which a phone's clock may trail. A kept greeting still shows
// when the chat opens, and what the user sends after reading it stays below it, also when the chat is opened again.
TEST_F(ChatScreenFlowTest, AKeptMessageStampedAheadOfTheDevicesClockShowsAndStaysAboveWhatIsSentAfterIt) {
    const double serverNow = static_cast<double>(std::time(nullptr));
    constexpr double kBehind = 3600;
    ASSERT_LT(driver.clock().now(), serverNow - kBehind) << "the device's clock starts behind the server's";
    driver.advance(serverNow - kBehind - driver.clock().now());

    ASSERT_TRUE(peer->sendText(customer, "您好，有什么可以帮您？"));
    signIn();
    ASSERT_TRUE(waitUntil([] { return sdk::im::Client::shared().unreadMessagesCount() == 1; }));
    auto chat = openChat();
    ASSERT_TRUE(chat);
    ASSERT_TRUE(waitUntil([&] { return models(*chat).size() == 1; })) << "the kept greeting shows";
    EXPECT_EQ(texts(*chat), (std::vector<std::string>{"您好，有什么可以帮您？"}));

    driver.advance(5);
    ASSERT_TRUE(driver.typeText(chat->chatToolBar()->inputTextView(), "😊"));
    ASSERT_TRUE(driver.pressReturn());
    const std::vector<std::string> expected{"您好，有什么可以帮您？", "😊"};
    EXPECT_EQ(texts(*chat), expected);
    ASSERT_TRUE(waitUntil([&] { return models(*chat).back()->status() == MessageModel::kStatusDelivered; }));

    // Opened again, the chat reads its newest page from the store: the same order.
    ASSERT_TRUE(driver.tapById("back"));
    driver.advance(ui::ViewController::kTransitionDuration);
    chat.reset();
    auto again = openChat();
    ASSERT_TRUE(again);
    ASSERT_TRUE(waitUntil([&] { return models(*again).size() == 2; })) << testing::PrintToString(texts(*again));
    EXPECT_EQ(texts(*again), expected);
}

TEST_F(ChatScreenFlowTest, AMessageOfAnotherChatterStaysOutOfThisChat) {
    signIn();
    auto chat = openChat();
    ASSERT_TRUE(chat);
    const std::string other = "o" + customer;
    ASSERT_TRUE(server_->createAccount(other, "pw")) << server_->error();
    Peer otherShop(server_->settings(), other);
    ASSERT_TRUE(otherShop.login());

    ASSERT_TRUE(otherShop.sendText(customer, "别家店铺的消息"));
    ASSERT_TRUE(peer->sendText(customer, "本店的消息"));
    ASSERT_TRUE(waitUntil([&] { return models(*chat).size() == 1; }));
    auto elsewhere = sdk::im::Client::shared().conversationForChatter(other);
    ASSERT_TRUE(elsewhere);
    ASSERT_TRUE(waitUntil([&] { return elsewhere->unreadMessagesCount() == 1; }));
    chat->waitForMessageQueueForTesting();
    driver.settle();
    EXPECT_EQ(texts(*chat), (std::vector<std::string>{"本店的消息"}));
    EXPECT_EQ(elsewhere->unreadMessagesCount(), 1) << "neither shown nor read here";
    EXPECT_TRUE(otherShop.displayed().empty());
}

TEST_F(ChatScreenFlowTest, TappingAProductOrAnOrderCardDoesNothing) {
    signIn();
    auto chat = openChat();
    ASSERT_TRUE(chat);
    const base::Json cards[] = {
        {{ChatCard::kMsgTypeKey,
          {{ChatCard::kProductKey,
            {{"title", "我正在看"}, {"desc", "Kelvora旗舰店 经典板材镜框"}, {"price", "￥:199.0元"},
             {"item_url", "https://m.kelvora.example/product/1001"}}}}}},
        {{ChatCard::kMsgTypeKey,
          {{ChatCard::kOrderKey,
            {{"title", "订单详情"}, {"order_title", "KV2025121200001"}, {"price", "￥:199.0元"}, {"status", "待收货"},
             {"time", "2025-12-12  08:40:00"}, {"item_url", "https://m.kelvora.example/order"}}}}}},
    };
    for (const auto& card : cards) ASSERT_TRUE(peer->sendText(customer, ChatCard::kPlaceholderText, card));
    ASSERT_TRUE(waitUntil([&] { return models(*chat).size() == 2; }));
    const auto opened = ui::Application::shared().openedURLs().size();
    for (const auto& model : models(*chat)) {
        auto cell = cellOf(*chat, *model);
        ASSERT_TRUE(cell && cell->bubbleView());
        const double offset = chat->tableView()->contentOffset().y;
        ASSERT_TRUE(driver.tap(cell->bubbleView()));
        driver.advance(ui::ViewController::kTransitionDuration);
        EXPECT_EQ(visibleChat(), chat);
        EXPECT_EQ(chat->navigationController()->viewControllers().size(), 1u);
        EXPECT_FALSE(chat->navigationController()->presentedViewController());
        EXPECT_EQ(ui::Application::shared().openedURLs().size(), opened);
        EXPECT_EQ(chat->tableView()->contentOffset().y, offset);
    }
}

} // namespace
} // namespace chatscreen
