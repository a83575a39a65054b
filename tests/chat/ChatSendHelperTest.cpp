// What the chat composes goes out as a message of the chat library: every kind with its chat type, the group-flag
// forms among them, emoji as text codes and pictures as "image.jpg" at quality 0.6.

#include "tests/chat/ChatRowsTestSupport.h"

#include "app/chat/ChatSendHelper.h"
#include "platform/base/AtomicFile.h"
#include "platform/sdk/im/AttachmentFiles.h"

namespace chattest {
namespace {

// Sends text, picture, voice, video and location through ChatSendHelper in two ways, by a group
// flag and by a numeric message type, and inspects the message that comes back. SetUp signs in and
// writes two small files, which voice() and video() turn into bodies when a test asks for them.
// The first test looks only at the returned messages. The second also keeps them, waits until they
// are sent, then checks what the transport received and what the picture left on disk.
class ChatSendHelperTest : public ChatRowsTest {
public:
    void SetUp() override {
        ChatRowsTest::SetUp();
        signIn();
        voiceFile = (home.path() / "v.amr").string();
        videoFile = (home.path() / "c.mp4").string();
        // A failed write ends SetUp here, and GoogleTest then skips the test body, so no test runs
        // without its files.
        ASSERT_TRUE(base::AtomicFile::write(voiceFile, "#!AMR\n"));
        ASSERT_TRUE(base::AtomicFile::write(videoFile, "movie"));
    }

    // The members are public because the lambdas below reach them through a ChatSendHelperTest
    // reference; the class that TEST_F derives could not do that with protected members.
    sdk::im::VoiceBody voice() const { return sdk::im::AttachmentFiles::voiceBody(voiceFile, "audio", 3); }
    sdk::im::VideoBody video() const { return sdk::im::AttachmentFiles::videoBody(videoFile, "video.mp4"); }

    std::string voiceFile;
    std::string videoFile;
    const std::shared_ptr<ui::Image> picture = ui::Image::solid(ui::Color::fromRGB255(200, 60, 30), {64, 48});
};

using Send = std::function<sdk::im::MessagePtr(const ChatSendHelperTest&, bool isChatGroup)>;

TEST_F(ChatSendHelperTest, TheGroupFlagFormsSendOneToOneOrToAGroup) {
    // The lambdas capture nothing and take the fixture as a parameter, which gives five helpers
    // with different arguments one signature and lets a single loop check them.
    const std::pair<const char*, Send> forms[] = {
        {"text",
         [](const ChatSendHelperTest&, bool group) {
             return ChatSendHelper::sendTextMessageWithStringIsChatGroup("你好", kMerchant, group, false, std::nullopt);
         }},
        {"picture",
         [](const ChatSendHelperTest& test, bool group) {
             return ChatSendHelper::sendImageMessageWithImageIsChatGroup(*test.picture, kMerchant, group, false,
                                                                         std::nullopt);
         }},
        {"voice",
         [](const ChatSendHelperTest& test, bool group) {
             return ChatSendHelper::sendVoiceIsChatGroup(test.voice(), kMerchant, group, false, std::nullopt);
         }},
        {"video",
         [](const ChatSendHelperTest& test, bool group) {
             return ChatSendHelper::sendVideoIsChatGroup(test.video(), kMerchant, group, false, std::nullopt);
         }},
        {"location",
         [](const ChatSendHelperTest&, bool group) {
             return ChatSendHelper::sendLocationLatitudeIsChatGroup(31.23, 121.47, "上海", kMerchant, group, false,
                                                                    std::nullopt);
         }},
    };
    for (const auto& [kind, send] : forms) {
        for (const bool group : {false, true}) {
            SCOPED_TRACE(std::string(kind) + (group ? " to a group" : " one-to-one"));
            const auto message = send(*this, group);
            ASSERT_TRUE(message);
            EXPECT_EQ(message->chatType, group ? sdk::im::ChatType::GroupChat : sdk::im::ChatType::Chat);
            EXPECT_EQ(message->to, kMerchant);
            EXPECT_FALSE(message->requireEncryption);
            // With std::nullopt passed as ext, both a null value and an empty object count as no
            // ext.
            EXPECT_TRUE(message->ext().is_null() || message->ext().empty()) << message->ext().dump();
            ASSERT_EQ(message->bodies.size(), 1u);
        }
    }
}

TEST_F(ChatSendHelperTest, EachKindGoesWithItsChatTypeFlagAndExt) {
    const base::Json ext = {{"source", "chat"}};
    struct Case {
        const char* kind;
        std::int64_t messageType;
        sdk::im::ChatType chatType;
    };
    // Type 0 stands for Chat, 1 for GroupChat and 2 for ChatRoom, which only the voice row covers.
    // Row order matters as well: sent is indexed by it further down.
    const Case cases[] = {
        {"text", 0, sdk::im::ChatType::Chat},
        {"picture", 1, sdk::im::ChatType::GroupChat},
        {"voice", 2, sdk::im::ChatType::ChatRoom},
        {"video", 0, sdk::im::ChatType::Chat},
        {"location", 1, sdk::im::ChatType::GroupChat},
    };
    std::vector<sdk::im::MessagePtr> sent;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        // A std::string makes the == tests below compare characters; two const char* would compare
        // addresses.
        const std::string kind = c.kind;
        sdk::im::MessagePtr message;
        if (kind == "text") {
            message = ChatSendHelper::sendTextMessageWithString("好的😊", kMerchant, c.messageType, true, ext);
        } else if (kind == "picture") {
            message = ChatSendHelper::sendImageMessageWithImage(*picture, kMerchant, c.messageType, true, ext);
        } else if (kind == "voice") {
            message = ChatSendHelper::sendVoice(voice(), kMerchant, c.messageType, true, ext);
        } else if (kind == "video") {
            message = ChatSendHelper::sendVideo(video(), kMerchant, c.messageType, true, ext);
        } else {
            // The last branch takes whatever kind is left, so a new row in the table needs its own
            // branch before this one.
            message = ChatSendHelper::sendLocationLatitude(31.23, 121.47, "上海", kMerchant, c.messageType, true, ext);
        }
        ASSERT_TRUE(message);
        EXPECT_EQ(message->chatType, c.chatType);
        EXPECT_TRUE(message->requireEncryption);
        EXPECT_EQ(message->ext(), ext);
        sent.push_back(message);
    }
    // The transport's list is read by index right after this, so the test stops here if the
    // messages have not gone out.
    ASSERT_TRUE(waitForSent(sent.size(), sent));

    // The text travels with its emoji as codes.
    EXPECT_EQ(std::get<sdk::im::TextBody>(transport->sentMessages()[0].bodies.front()).text, "好的[):]");
    // The picture is named "image.jpg" and written at quality 0.6, thumbnail included.
    const auto& image = std::get<sdk::im::ImageBody>(sent[1]->bodies.front());
    EXPECT_EQ(image.image.displayName, "image.jpg");
    EXPECT_EQ(base::AtomicFile::read(image.image.localPath), picture->jpegData(0.6));
    // Shows that quality changes the bytes of this picture; if 0.6 and 0.9 gave the same file, the
    // check above would prove nothing about quality.
    EXPECT_NE(base::AtomicFile::read(image.image.localPath), picture->jpegData(0.9));
    const auto& location = std::get<sdk::im::LocationBody>(sent[4]->bodies.front());
    EXPECT_EQ(location.address, "上海");
    EXPECT_DOUBLE_EQ(location.latitude, 31.23);
    EXPECT_DOUBLE_EQ(location.longitude, 121.47);
}

} // namespace
} // namespace chattest
