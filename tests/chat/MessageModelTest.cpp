// Library messages made into the chat's row models.

#include "tests/chat/ChatRowsTestSupport.h"

#include <nlohmann/json.hpp>

#include "platform/base/AtomicFile.h"
#include "platform/base/Dispatch.h"
#include "platform/base/RunLoop.h"
#include "platform/sdk/EventLog.h"

namespace chattest {
namespace {

// Turns messages into models through model() and compares the fields. Conversion itself reads no
// picture file; readPictures() does that step afterwards, as a visible row would. The helpers
// build bodies with distinct numbers and paths, so a mixed-up field shows in the comparison.
class MessageModelTest : public ChatRowsTest {
protected:
    void SetUp() override {
        ChatRowsTest::SetUp();
        // Whether a message is the user's own depends on the account signed in, so this comes
        // before any conversion.
        signIn();
        thumbnail = (home.path() / "thumb.jpg").string();
        // The file is really 40 by 30 while picture() declares a thumbnail of 160 by 120. That
        // tells a size taken from the decoded file from one taken from the message.
        const auto jpeg = ui::Image::solid(ui::Color::red(), {40, 30})->jpegData(0.8);
        ASSERT_TRUE(jpeg && base::AtomicFile::write(thumbnail, *jpeg));
    }

    // The thumbnail path is a parameter so that a case can point to a missing or unsuitable file.
    // The full picture is just named here and not written to disk.
    sdk::im::ImageBody picture(const std::string& thumbnailPath) const {
        sdk::im::ImageBody body;
        body.image = {"image.jpg", (home.path() / "full.jpg").string(), "https://im.example/full.jpg", 1000, {}};
        body.thumbnail = {"thumb.jpg", thumbnailPath, "https://im.example/thumb.jpg", 100, {}};
        body.width = 800;
        body.height = 600;
        body.thumbnailWidth = 160;
        body.thumbnailHeight = 120;
        return body;
    }
    static sdk::im::VoiceBody voice() {
        sdk::im::VoiceBody body;
        body.audio = {"v.amr", "/sandbox/v.amr", "https://im.example/v.amr", 2000, {}};
        body.duration = 7;
        return body;
    }

    // Reads the model's pictures as its row does, and waits for them.
    static void readPictures(const std::shared_ptr<MessageModel>& made) {
        MessageModelManager::restorePictures(made);
        // Both waits are needed, in this order: the file is read in the background, and its result
        // is then handed to the main loop, which sets it on the model.
        base::dispatch::waitForBackgroundIdle();
        base::RunLoop::main().runUntilIdle();
    }

    std::string thumbnail;
};

TEST_F(MessageModelTest, EachKindFromEachSide) {
    // The thumbnail gets a path but no size of its own; the model then uses the video's 640 by 360
    // for both sizes.
    sdk::im::VideoBody video;
    video.thumbnail.localPath = thumbnail;
    video.width = 640;
    video.height = 360;
    sdk::im::LocationBody location{31.23, 121.47, "上海市黄浦区南京东路"};

    struct Case {
        const char* name;
        sdk::im::MessagePtr message;
        std::function<void(const MessageModel&)> check;
    };
    // Each check runs after the pictures were read. The device /dev/zero has no end, so a reader
    // that did not insist on a plain file would not come back from it. The played mark need not be
    // a boolean: the string "1" counts as played.
    const Case cases[] = {
        {"own text", text(kMe, "hi [):]"),
         [](const MessageModel& m) {
             EXPECT_EQ(m.type, MessageModel::kTypeText);
             EXPECT_TRUE(m.isSender);
             EXPECT_EQ(m.username, kMe);
             EXPECT_EQ(m.content, "hi 😊");
         }},
        {"received text", text(kMerchant, "[(D)] ok"),
         [](const MessageModel& m) {
             EXPECT_FALSE(m.isSender);
             EXPECT_EQ(m.username, kMerchant);
             EXPECT_EQ(m.content, "👍 ok");
         }},
        {"card", text(kMerchant, "客服图文混排消息", base::Json{{"msgtype", {{"track", {{"title", "我正在看"}}}}}}),
         [](const MessageModel& m) {
             EXPECT_EQ(m.type, MessageModel::kTypeText);
             EXPECT_EQ(m.content, "客服图文混排消息");
             EXPECT_EQ(m.message->ext()["msgtype"]["track"]["title"], "我正在看");
         }},
        {"own picture", message(kMe, kMerchant, picture(thumbnail)),
         [this](const MessageModel& m) {
             EXPECT_EQ(m.type, MessageModel::kTypePicture);
             EXPECT_EQ(m.size, (ui::Size{800, 600}));
             EXPECT_EQ(m.thumbnailSize, (ui::Size{160, 120}));
             EXPECT_EQ(m.localPath, (home.path() / "full.jpg").string());
             ASSERT_TRUE(m.thumbnailImage);
             EXPECT_EQ(m.thumbnailImage->size(), (ui::Size{40, 30}));
             // For the user's own picture the thumbnail serves as the image and no address is set.
             // A received one leaves the image empty and gives the address of the full picture
             // instead.
             EXPECT_EQ(m.image, m.thumbnailImage);
             EXPECT_FALSE(m.imageRemoteURL);
         }},
        {"received picture", message(kMerchant, kMe, picture(thumbnail)),
         [](const MessageModel& m) {
             EXPECT_TRUE(m.thumbnailImage);
             EXPECT_FALSE(m.image);
             EXPECT_EQ(m.imageRemoteURL, "https://im.example/full.jpg");
         }},
        {"received picture whose thumbnail is not there yet", message(kMerchant, kMe, picture("/no/such/file.jpg")),
         [](const MessageModel& m) {
             EXPECT_FALSE(m.thumbnailImage);
             EXPECT_FALSE(m.image);
         }},
        {"received picture whose thumbnail is no plain file", message(kMerchant, kMe, picture("/dev/zero")),
         [](const MessageModel& m) { EXPECT_FALSE(m.thumbnailImage); }},
        {"video", message(kMerchant, kMe, video),
         [this](const MessageModel& m) {
             EXPECT_EQ(m.type, MessageModel::kTypeVideo);
             EXPECT_EQ(m.size, (ui::Size{640, 360}));
             EXPECT_EQ(m.thumbnailSize, (ui::Size{640, 360}));
             // The body has no local path for the video itself, and the model's path is that of
             // the thumbnail.
             EXPECT_EQ(m.localPath, thumbnail);
             EXPECT_TRUE(m.thumbnailImage);
             EXPECT_EQ(m.image, m.thumbnailImage);
         }},
        {"location", message(kMe, kMerchant, location),
         [](const MessageModel& m) {
             EXPECT_EQ(m.type, MessageModel::kTypeLocation);
             EXPECT_EQ(m.address, "上海市黄浦区南京东路");
             EXPECT_EQ(m.latitude, 31.23);
             EXPECT_EQ(m.longitude, 121.47);
         }},
        {"voice played", message(kMerchant, kMe, voice(), base::Json{{"isPlayed", true}}),
         [](const MessageModel& m) {
             EXPECT_EQ(m.type, MessageModel::kTypeVoice);
             EXPECT_EQ(m.time, 7);
             ASSERT_TRUE(m.chatVoice);
             EXPECT_EQ(m.chatVoice->audio.remotePath, "https://im.example/v.amr");
             EXPECT_EQ(m.localPath, "/sandbox/v.amr");
             EXPECT_EQ(m.remotePath, "https://im.example/v.amr");
             EXPECT_TRUE(m.isPlayed);
             EXPECT_FALSE(m.isPlaying);
         }},
        {"voice with an ext of its own but no mark", message(kMerchant, kMe, voice(), base::Json{{"tag", 1}}),
         [](const MessageModel& m) {
             // A missing mark means not played. As the message already has an ext, the conversion
             // does not write the mark into it.
             EXPECT_FALSE(m.isPlayed);
             EXPECT_EQ(m.message->ext(), (base::Json{{"tag", 1}})) << "an ext is never replaced";
         }},
        {"voice with a mark of another kind", message(kMerchant, kMe, voice(), base::Json{{"isPlayed", "1"}}),
         [](const MessageModel& m) { EXPECT_TRUE(m.isPlayed); }},
        {"message without bodies", std::make_shared<sdk::im::Message>(),
         [](const MessageModel& m) {
             // With no body to look at, the type stays 0, but a model is still made, unlike for a
             // null message.
             EXPECT_EQ(m.type, 0);
             EXPECT_FALSE(m.messageBody);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto made = model(c.message);
        ASSERT_TRUE(made);
        // Checked for each case before the pictures are read, so a conversion that loads files by
        // itself would fail here.
        EXPECT_FALSE(made->thumbnailImage) << "read only once its row shows";
        readPictures(made);
        // The model holds the very same message, not a copy; later changes to the message are
        // visible through it.
        EXPECT_EQ(made->message, c.message);
        EXPECT_EQ(made->isRead, c.message->isRead);
        EXPECT_EQ(made->messageType, 0);
        EXPECT_FALSE(made->nickName);
        EXPECT_FALSE(made->headImageURL);
        c.check(*made);
    }
    EXPECT_FALSE(MessageModelManager::modelWithMessage(nullptr));
}

// A thumbnail is read in the background, once at a time; pictures let go before their reading ends are not set by
// it, and the reading's completion is not called, while a reading asked for again later sets them.
TEST_F(MessageModelTest, ThumbnailsAreReadInTheBackgroundAndALetGoReadingIsDropped) {
    const auto made = model(message(kMerchant, kMe, picture(thumbnail)));
    // One counter for all three readings, so a completion that arrives late would also show in the
    // final count.
    int restored = 0;
    MessageModelManager::restorePictures(made, [&] { ++restored; });
    // The flag is set within the call, before the background has done anything. The second request
    // finds it and starts no other reading.
    EXPECT_TRUE(made->picturesReading);
    MessageModelManager::restorePictures(made, [&] { ++restored; }); // already being read
    // Let go while the reading is still under way, so its result has no pictures to fill when it
    // arrives.
    MessageModelManager::releasePictures(*made);
    // The background and then the main loop are emptied, so the missing picture and the count of 0
    // mean that the result was dropped, not that it is still to come.
    base::dispatch::waitForBackgroundIdle();
    base::RunLoop::main().runUntilIdle();
    EXPECT_FALSE(made->thumbnailImage);
    EXPECT_EQ(restored, 0);

    MessageModelManager::restorePictures(made, [&] { ++restored; });
    base::dispatch::waitForBackgroundIdle();
    base::RunLoop::main().runUntilIdle();
    ASSERT_TRUE(made->thumbnailImage);
    EXPECT_EQ(made->thumbnailImage->size(), (ui::Size{40, 30}));
    EXPECT_FALSE(made->picturesReading);
    // One call in all: the last reading reported once, and the two dropped requests stayed silent
    // even after it.
    EXPECT_EQ(restored, 1);
}

TEST_F(MessageModelTest, TheSideIsToldByTheSignedInAccount) {
    // Sent from this account on another device: still the user's own.
    auto fromOtherDevice = text(kMe, "hello");
    fromOtherDevice->isOutgoing = false;
    // The direction flag says incoming, yet the sender is the signed-in account, and the account
    // decides.
    EXPECT_TRUE(model(fromOtherDevice)->isSender);
    // In a group the group sender counts, not the group.
    auto group = text("group-1", "hi all");
    group->chatType = sdk::im::ChatType::GroupChat;
    // The message comes from "group-1", so the comparison has to use this name; the model also
    // gives it as its username.
    group->groupSenderName = kMe;
    const auto groupModel = model(group);
    EXPECT_TRUE(groupModel->isSender);
    EXPECT_EQ(groupModel->username, kMe);
    EXPECT_EQ(groupModel->messageType, 1);
    group->groupSenderName = "someone";
    // The same message is converted again with another group sender, and only that name differs,
    // so it alone changes the side.
    EXPECT_FALSE(model(group)->isSender);
    // Signed out, no message is the user's.
    sdk::im::Client::shared().logout(false);
    EXPECT_FALSE(model(text(kMe, "hello"))->isSender);
}

TEST_F(MessageModelTest, DeliveryStateAndIdAreReadFromTheLiveMessage) {
    sdk::im::Message outgoing;
    outgoing.to = kMerchant;
    outgoing.bodies.push_back(sdk::im::TextBody{"在吗"});
    const auto live = sdk::im::Client::shared().sendMessage(outgoing);
    // Made once, while the message is still being sent. The checks below change the message and
    // ask this same model, so an id or state copied at conversion would show as stale.
    const auto made = model(live);
    EXPECT_EQ(made->messageId(), live->messageId);
    // The loop has not run since the send, so delivery cannot have finished yet.
    EXPECT_EQ(made->status(), MessageModel::kStatusDelivering);
    ASSERT_TRUE(waitForSent(1, {live}));
    EXPECT_EQ(made->status(), MessageModel::kStatusDelivered);
    // The state is set by hand, because a normal send does not end as failed or pending here.
    live->deliveryState = sdk::im::DeliveryState::Failed;
    EXPECT_EQ(made->status(), MessageModel::kStatusFailed);
    live->deliveryState = sdk::im::DeliveryState::Pending;
    EXPECT_EQ(made->status(), MessageModel::kStatusPending);
    live->messageId = "changed-by-the-service";
    EXPECT_EQ(made->messageId(), "changed-by-the-service");
    // A model without a message answers with pending and an empty id instead of following a null
    // pointer.
    MessageModel detached;
    EXPECT_EQ(detached.status(), MessageModel::kStatusPending);
    EXPECT_EQ(detached.messageId(), "");
}

TEST_F(MessageModelTest, AVoiceWithoutExtGetsItsPlayedMarkStoredOnce) {
    sdk::im::Message outgoing;
    outgoing.to = kMerchant;
    outgoing.bodies.push_back(voice());
    const auto live = sdk::im::Client::shared().sendMessage(outgoing);
    // Cleared after the send, so the entries counted below come from the conversions alone.
    sdk::EventLog::shared().clear();

    const auto first = model(live);
    EXPECT_FALSE(first->isPlayed);
    // The message had no ext, so the conversion wrote the mark as false into the live message and
    // stored it through the client once.
    EXPECT_EQ(live->ext(), (base::Json{{"isPlayed", false}}));
    auto writes = sdk::EventLog::shared().entriesFor("im", "updateMessageExt");
    ASSERT_EQ(writes.size(), 1u);
    EXPECT_EQ(writes[0].args()["messageId"], live->messageId);
    EXPECT_EQ(writes[0].args()["known"], true);

    // A second conversion reads the stored mark and writes nothing.
    EXPECT_FALSE(model(live)->isPlayed);
    // The log was not cleared in between, so a count that is still 1 proves that the second
    // conversion did not write.
    EXPECT_EQ(sdk::EventLog::shared().entriesFor("im", "updateMessageExt").size(), 1u);
    // Once the voice was played, the models made after show it.
    live->setExt({{"isPlayed", true}});
    // A new model is made because the mark is read during conversion; the stored true must not be
    // reset to false.
    EXPECT_TRUE(model(live)->isPlayed);
}

} // namespace
} // namespace chattest
