#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "platform/sdk/im/Message.h"

namespace {

using namespace sdk::im;

TEST(ImMessageTest, EveryBodyKindAndTheExtSurviveAJsonRoundTrip) {
    Message message;
    message.messageId = "m1";
    message.conversationChatter = "g1";
    message.from = "u2";
    message.to = "g1";
    message.groupSenderName = "u2";
    message.chatType = ChatType::GroupChat;
    message.timestamp = 1'765'500'000'123;
    message.isRead = true;
    message.deliveryState = DeliveryState::Delivered;
    message.bodies = {
        TextBody{"你好 😀"},
        ImageBody{{"a.jpg", "/tmp/a.jpg", "https://im.example/a", 2048, AttachmentDownloadStatus::Succeeded},
                  {"a_t.jpg", "", "https://im.example/a_t", 0, AttachmentDownloadStatus::Pending},
                  640,
                  480},
        VoiceBody{{"v.amr", "/tmp/v.amr", "", 900, AttachmentDownloadStatus::Succeeded}, 3},
        VideoBody{{"v.mp4", "", "https://im.example/v", 1 << 20, AttachmentDownloadStatus::Pending}, {}, 12, 320, 240},
        LocationBody{39.9074, 116.3742, "北京市西城区"},
    };
    message.setExt({{"type", "order"}, {"order", {{"id", 42}}}});

    const auto copy = Message::fromJson(message.toJson());

    ASSERT_TRUE(copy);
    EXPECT_EQ(*copy, message);
    EXPECT_EQ(bodyType(copy->bodies[4]), MessageBodyType::Location);
    EXPECT_EQ(copy->ext()["order"]["id"], 42);
}

TEST(ImMessageTest, MalformedJsonGivesNothingOrKeepsDefaults) {
    EXPECT_FALSE(Message::fromJson(base::Json::array()));
    EXPECT_FALSE(Message::fromJson({{"from", "u2"}})) << "a message needs an id";

    const auto message = Message::fromJson({
        {"messageId", "m9"},
        {"chatType", 7},
        {"timestamp", "yesterday"},
        {"isRead", 1},
        {"bodies", {{{"type", "txt"}, {"text", 5}}, {{"type", "sticker"}}, "not a body",
                    {{"type", "audio"}, {"duration", -3}}, {{"type", "img"}, {"width", -640}, {"thumbnailHeight", -1.5}}}},
        {"ext", "not an object"},
    });
    ASSERT_TRUE(message);
    EXPECT_EQ(message->chatType, ChatType::Chat);
    EXPECT_EQ(message->timestamp, 0);
    EXPECT_FALSE(message->isRead);
    ASSERT_EQ(message->bodies.size(), 3u);
    EXPECT_EQ(std::get<TextBody>(message->bodies[0]).text, "");
    EXPECT_EQ(std::get<sdk::im::VoiceBody>(message->bodies[1]).duration, 0) << "no negative lengths";
    EXPECT_EQ(std::get<sdk::im::ImageBody>(message->bodies[2]).width, 0);
    EXPECT_EQ(std::get<sdk::im::ImageBody>(message->bodies[2]).thumbnailHeight, 0);
    EXPECT_TRUE(message->ext().is_object());
    EXPECT_TRUE(message->ext().empty());
}

TEST(ImMessageTest, CopiesDoNotShareExtChanges) {
    Message original;
    original.setExt({{"a", 1}});
    Message copy = original;
    copy.setExt({{"a", 2}});
    EXPECT_EQ(original.ext()["a"], 1);
}

} // namespace
