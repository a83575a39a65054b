/*
 * Checks that chat messages and their bodies come through JSON unchanged, and that damaged JSON
 * costs no more than the parts it touches. Whole messages go through toJson() and fromJson() and
 * are compared as values. Bodies also have a second reader, bodiesFromJsonText(), which works
 * straight from text; the last test holds it to the result of parseJson() followed by
 * bodiesFromJson(), for both the stored and the wire fields. The tests share no state and can run
 * in any order.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "platform/base/Json.h"
#include "platform/sdk/im/Message.h"
#include "platform/sdk/im/MessageBodyCoding.h"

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
    // FileBody and CommandBody are not in this list; they join in the test of the text reader
    // below. A new kind of body belongs in both lists.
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

    // Has to be an ASSERT: fromJson() gives an empty result on failure, and the lines below
    // dereference it.
    ASSERT_TRUE(copy);
    EXPECT_EQ(*copy, message);
    EXPECT_EQ(bodyType(copy->bodies[4]), MessageBodyType::Location);
    EXPECT_EQ(copy->ext()["order"]["id"], 42);
}

TEST(ImMessageTest, MalformedJsonGivesNothingOrKeepsDefaults) {
    // An array is refused because a message has to be an object; the next input is an object but
    // lacks the id.
    EXPECT_FALSE(Message::fromJson(base::Json::array()));
    EXPECT_FALSE(Message::fromJson({{"from", "u2"}})) << "a message needs an id";

    // Of these fields the id alone is usable. The others have a wrong type or an unknown value,
    // and each must fall back by itself without costing the whole message.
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
    // The number 1 is not taken for true; the flag needs a JSON boolean.
    EXPECT_FALSE(message->isRead);
    // Five entries go in. The unknown type "sticker" and the bare string are dropped, while the
    // text, audio and image bodies stay with defaults for their bad fields. The audio body thus
    // moves from index 3 to 1.
    ASSERT_EQ(message->bodies.size(), 3u);
    EXPECT_EQ(std::get<TextBody>(message->bodies[0]).text, "");
    EXPECT_EQ(std::get<sdk::im::VoiceBody>(message->bodies[1]).duration, 0) << "no negative lengths";
    EXPECT_EQ(std::get<sdk::im::ImageBody>(message->bodies[2]).width, 0);
    EXPECT_EQ(std::get<sdk::im::ImageBody>(message->bodies[2]).thumbnailHeight, 0);
    EXPECT_TRUE(message->ext().is_object());
    // An unusable ext becomes an empty object, not null or the string, so callers can look up keys
    // without checking its type first.
    EXPECT_TRUE(message->ext().empty());
}

TEST(ImMessageTest, CopiesDoNotShareExtChanges) {
    Message original;
    original.setExt({{"a", 1}});
    // Copied after the ext was set, so both start with a = 1. Replacing it in the copy must not
    // reach the original, whatever the two share inside.
    Message copy = original;
    copy.setExt({{"a", 2}});
    EXPECT_EQ(original.ext()["a"], 1);
}

// The store reads bodies as their text is parsed, without building the JSON value: it must make of every text the
// very bodies the reader of the parsed value makes, the text's oddities included.
TEST(ImMessageTest, BodiesReadAsTheirTextIsParsedAreThoseOfTheParsedText) {
    // The values are picked to strain the coding: a line break, quotes, a backslash and a control
    // character in the text, fractional sizes, a negative latitude and different download states.
    // 640.5 and 180.25 are exact in binary, so comparing them with == is sound.
    const std::vector<MessageBody> everyKind = {
        TextBody{"消息 1：镜框有现货吗？\n\"引号\" \\ \u0001"},
        ImageBody{{"a.jpg", "/tmp/a.jpg", "https://im.example/a", 2048, AttachmentDownloadStatus::Succeeded},
                  {"a_t.jpg", "", "https://im.example/a_t", 0, AttachmentDownloadStatus::Failed},
                  640.5,
                  480,
                  240,
                  180.25},
        VoiceBody{{"v.amr", "/tmp/v.amr", "", 900, AttachmentDownloadStatus::Downloading}, 3},
        VideoBody{{"v.mp4", "", "https://im.example/v", 1 << 20, AttachmentDownloadStatus::Pending},
                  {"v.jpg", "/tmp/v.jpg", "https://im.example/vt", 77, AttachmentDownloadStatus::Succeeded},
                  12,
                  320,
                  240},
        LocationBody{-39.9074, 116.3742, "北京市西城区"},
        FileBody{{"f.pdf", "/tmp/f.pdf", "http://127.0.0.1/f", 5, AttachmentDownloadStatus::Succeeded}},
        CommandBody{"refresh"},
    };
    // The comparison covers local paths and download states, so the stored form has to carry them.
    const std::string stored = base::writeJson(bodiesToJson(everyKind, BodyFields::Stored));
    EXPECT_EQ(bodiesFromJsonText(stored, BodyFields::Stored), everyKind) << "what the store wrote comes back";
    // Written by hand, so the reader is also checked against a fixed text and not just against
    // what the writer happens to produce.
    EXPECT_EQ(bodiesFromJsonText(R"([{"text":"镜框","type":"txt"}])", BodyFields::Stored),
              (std::vector<MessageBody>{TextBody{"镜框"}}));

    // No expected results stand here; the parsing reader supplies them, so a new oddity needs just
    // its text. Some numbers sit at a limit: 2147483648 is one more than a 32-bit int holds, and
    // 1e400 is too large for a double. The text with a NUL gives its length, 38, because a string
    // built from a bare literal would end at that NUL.
    const std::vector<std::string> texts = {
        stored,
        base::writeJson(bodiesToJson(everyKind, BodyFields::Wire)),
        // Not an array, or nothing in it that is a body.
        R"({"type":"txt","text":"alone"})", R"("txt")", "3", "null", "[]",
        R"([1,"a",null,true,[{"type":"txt","text":"nested"}],{"type":"txt","text":"kept"}])",
        R"([{"type":"sticker"},{"text":"no type"},{"type":7,"text":"x"},{"type":null}])",
        // A field met twice counts with its last value, whatever the kinds.
        R"([{"type":"txt","text":"first","text":"second"},{"text":"a","type":"loc","type":"txt","text":5}])",
        R"([{"type":"img","image":{"remotePath":"https://a/1","fileLength":3},"image":5,"thumbnail":"t",)"
        R"("thumbnail":{"displayName":"t.jpg"}}])",
        R"([{"type":"file","file":{"displayName":"a","displayName":["x"],"localPath":"/p","localPath":"/q"}}])",
        // Fields of the wrong kind, out of range, negative, fractional where whole numbers belong.
        R"([{"type":"audio","audio":{"fileLength":18446744073709551615,"downloadStatus":9},"duration":2147483648}])",
        R"([{"type":"audio","audio":{"fileLength":-3,"downloadStatus":-1},"duration":3.0},{"type":"audio","duration":-5}])",
        R"([{"type":"video","video":{"fileLength":9223372036854775807,"downloadStatus":3},"width":-1,"height":1e400}])",
        R"([{"type":"img","width":"640","height":true,"thumbnailWidth":null,"thumbnailHeight":{"a":1},"image":[1]}])",
        R"([{"type":"loc","latitude":-0.0,"longitude":1E2,"address":{"city":"北京"}},{"type":"cmd","action":[]}])",
        // Junk nested inside a body or an attachment is passed over.
        R"([{"type":"file","file":{"displayName":{"x":[1,{"y":2}]},"remotePath":"https://f/x","localPath":"/p",)"
        R"("downloadStatus":2,"extra":[[[]]]},"junk":{"image":{"remotePath":"https://no"}}}])",
        R"([{"type":"img","image":{"remotePath":"file:///etc/passwd","localPath":"/etc/passwd"}}])",
        // One text body as the store writes it, and texts that only look like one.
        R"([{"text":"","type":"txt"}])",
        "[{\"text\":\"\xe9\x95\x9c\xe6\xa1\x86 \x7f" " ok\",\"type\":\"txt\"}]",
        R"([{"text":"a","type":"txt"},{"text":"b","type":"txt"}])",
        R"([{"text":"a\"b","type":"txt"}])",
        R"([{"text":"\u00e9\n","type":"txt"}])",
        "[{\"text\":\"tab\tinside\",\"type\":\"txt\"}]",
        "[{\"text\":\"bad \xff" " byte\",\"type\":\"txt\"}]",
        "[{\"text\":\"surrogate \xed\xa0\x80\",\"type\":\"txt\"}]",
        "[{\"text\":\"overlong \xc0\xaf\",\"type\":\"txt\"}]",
        "[{\"text\":\"cut \xe9\x95\",\"type\":\"txt\"}]",
        std::string("[{\"text\":\"nul \0 inside\",\"type\":\"txt\"}]", 38),
        R"([{"text":"x","type":"txt"}] )",
        R"( [{"text":"x","type":"txt"}])",
        // Not JSON, or too deep for the app's reader.
        R"([{"type":"txt","text":"a"})", R"([] x)", R"([{"type":"txt","text":"\ud800"}])", "",
        std::string(600, '[') + std::string(600, ']'),
    };
    for (const auto& text : texts) {
        for (const auto fields : {BodyFields::Stored, BodyFields::Wire}) {
            // Cut to 120 characters because the deeply nested text alone is 1,200 brackets long.
            SCOPED_TRACE(text.substr(0, 120) + (fields == BodyFields::Stored ? " (stored)" : " (wire)"));
            const auto parsed = base::parseJson(text);
            // Text that parseJson() refuses must give no bodies at all. For the array that lacks
            // its closing bracket, the text reader has already met the complete body "a" when the
            // text ends, and still has to return an empty list.
            const auto expected = parsed ? bodiesFromJson(*parsed, fields) : std::vector<MessageBody>{};
            EXPECT_EQ(bodiesFromJsonText(text, fields), expected);
        }
    }
}

} // namespace
