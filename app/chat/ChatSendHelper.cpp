/*
 * Wraps a text, picture, recording, video or place in a message body and passes it to sendMessage,
 * where the recipient, encryption flag, chat type and ext are filled in before the library's
 * shared client takes over. The variants with a group flag turn the flag into a chat type number
 * and call their counterpart, so both families end in the same step. Two payloads are worked on
 * first: text is converted, and a picture is encoded by the library, which can end the call before
 * a message exists. Nothing is remembered between calls.
 */
#include "app/chat/ChatSendHelper.h"

#include <nlohmann/json.hpp>

#include "app/chat/ConvertToCommonEmoticonsHelper.h"
#include "platform/sdk/im/Client.h"
#include "platform/ui/Image.h"

namespace {

// Any number other than 1 or 2 falls to the default, so -1 or 3 goes out one-to-one instead of
// being refused. A new chat type needs its own case here, or its messages would be addressed as if
// to a single member.
sdk::im::ChatType chatTypeOf(std::int64_t messageType) {
    switch (messageType) {
    case 1: return sdk::im::ChatType::GroupChat;
    case 2: return sdk::im::ChatType::ChatRoom;
    default: return sdk::im::ChatType::Chat;
    }
}

} // namespace

sdk::im::MessagePtr ChatSendHelper::sendTextMessageWithString(const std::string& text, const std::string& toUsername,
                                                              std::int64_t messageType, bool requireEncryption,
                                                              const std::optional<base::Json>& ext) {
    // The conversion comes before the body is built, so the message object itself holds the
    // converted text. Empty text is not filtered out here and goes on like any other.
    sdk::im::TextBody body{ConvertToCommonEmoticonsHelper::convertToCommonEmoticons(text)};
    return sendMessage(toUsername, std::move(body), messageType, requireEncryption, ext);
}

sdk::im::MessagePtr ChatSendHelper::sendImageMessageWithImage(const ui::Image& image, const std::string& toUsername,
                                                              std::int64_t messageType, bool requireEncryption,
                                                              const std::optional<base::Json>& ext) {
    ChatImageOptions options;
    // The constant is written over the struct's own default, so it decides the quality even if
    // that default is changed. Both are 0.6 at present.
    options.compressionQuality = kImageCompressionQuality;
    auto body = sdk::im::Client::shared().imageBody(image, kImageDisplayName,
                                                    sdk::im::ImageOptions{options.compressionQuality});
    // No body means the picture could not be encoded. Leaving here keeps an empty message from
    // reaching the client, and a caller has to test the result before it makes a row of it.
    if (!body) return nullptr;
    return sendMessage(toUsername, std::move(*body), messageType, requireEncryption, ext);
}

sdk::im::MessagePtr ChatSendHelper::sendVoice(const sdk::im::VoiceBody& voice, const std::string& toUsername,
                                              std::int64_t messageType, bool requireEncryption,
                                              const std::optional<base::Json>& ext) {
    // The const recording is converted into sendMessage's by-value parameter, so the caller's own
    // body is left as it was.
    return sendMessage(toUsername, voice, messageType, requireEncryption, ext);
}

sdk::im::MessagePtr ChatSendHelper::sendVideo(const sdk::im::VideoBody& video, const std::string& toUsername,
                                              std::int64_t messageType, bool requireEncryption,
                                              const std::optional<base::Json>& ext) {
    return sendMessage(toUsername, video, messageType, requireEncryption, ext);
}

sdk::im::MessagePtr ChatSendHelper::sendLocationLatitude(double latitude, double longitude, const std::string& address,
                                                         const std::string& toUsername, std::int64_t messageType,
                                                         bool requireEncryption, const std::optional<base::Json>& ext) {
    // Latitude comes first in the body. Both are plain doubles, so swapping them would still
    // compile and would point to another place.
    return sendMessage(toUsername, sdk::im::LocationBody{latitude, longitude, address}, messageType, requireEncryption,
                       ext);
}

namespace {

// A flag can tell just two types apart, so a chat room (2) cannot be reached through the methods
// that take it; use the ones with a messageType for that.
std::int64_t chatTypeOfGroupFlag(bool isChatGroup) { return isChatGroup ? 1 : 0; }

} // namespace

sdk::im::MessagePtr ChatSendHelper::sendTextMessageWithStringIsChatGroup(const std::string& text,
                                                                         const std::string& toUsername,
                                                                         bool isChatGroup, bool requireEncryption,
                                                                         const std::optional<base::Json>& ext) {
    return sendTextMessageWithString(text, toUsername, chatTypeOfGroupFlag(isChatGroup), requireEncryption, ext);
}

sdk::im::MessagePtr ChatSendHelper::sendImageMessageWithImageIsChatGroup(const ui::Image& image,
                                                                         const std::string& toUsername,
                                                                         bool isChatGroup, bool requireEncryption,
                                                                         const std::optional<base::Json>& ext) {
    return sendImageMessageWithImage(image, toUsername, chatTypeOfGroupFlag(isChatGroup), requireEncryption, ext);
}

sdk::im::MessagePtr ChatSendHelper::sendVoiceIsChatGroup(const sdk::im::VoiceBody& voice, const std::string& toUsername,
                                                         bool isChatGroup, bool requireEncryption,
                                                         const std::optional<base::Json>& ext) {
    return sendVoice(voice, toUsername, chatTypeOfGroupFlag(isChatGroup), requireEncryption, ext);
}

sdk::im::MessagePtr ChatSendHelper::sendVideoIsChatGroup(const sdk::im::VideoBody& video, const std::string& toUsername,
                                                         bool isChatGroup, bool requireEncryption,
                                                         const std::optional<base::Json>& ext) {
    return sendVideo(video, toUsername, chatTypeOfGroupFlag(isChatGroup), requireEncryption, ext);
}

sdk::im::MessagePtr ChatSendHelper::sendLocationLatitudeIsChatGroup(double latitude, double longitude,
                                                                    const std::string& address,
                                                                    const std::string& toUsername, bool isChatGroup,
                                                                    bool requireEncryption,
                                                                    const std::optional<base::Json>& ext) {
    return sendLocationLatitude(latitude, longitude, address, toUsername, chatTypeOfGroupFlag(isChatGroup),
                                requireEncryption, ext);
}

sdk::im::MessagePtr ChatSendHelper::sendMessage(const std::string& toUsername, sdk::im::MessageBody messageBody,
                                                std::int64_t messageType, bool requireEncryption,
                                                const std::optional<base::Json>& ext) {
    sdk::im::Message message;
    message.to = toUsername;
    // The conversation is named after the other side, the same value as the recipient. The chat
    // screen compares this field with its own chatter before it refreshes a row, so a different
    // value would make it pass over the message.
    message.conversationChatter = toUsername;
    // One message carries one body. The chat screen looks at the first body when it decides on
    // downloads and read acknowledgements.
    message.bodies.push_back(std::move(messageBody));
    message.requireEncryption = requireEncryption;
    message.chatType = chatTypeOf(messageType);
    // An absent ext leaves the message as constructed, while a present one is set even when it is
    // an empty object.
    if (ext) message.setExt(*ext);
    // The local message is moved away here. The pointer that comes back, not this local, is the
    // one to show and follow.
    return sdk::im::Client::shared().sendMessage(std::move(message));
}
