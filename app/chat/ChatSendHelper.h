#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/base/Json.h"
#include "platform/sdk/im/Message.h"

namespace ui {
class Image;
}

// How a picture is written for sending: the JPEG quality of the picture and of the thumbnail the library makes.
struct ChatImageOptions {
    double compressionQuality = 0.6;
};

// Turns what the user composed in the chat into a message of the chat library and hands it over for sending. Each
// method returns the live message the send started (the chat shows it and follows its delivery state), or nullptr
// when no message could be made (a picture without pixels). `messageType` is the chat type: 0 one-to-one, 1 group,
// 2 chat room. Main thread.
class ChatSendHelper {
public:
    static constexpr const char* kImageDisplayName = "image.jpg";
    static constexpr double kImageCompressionQuality = 0.6;

    // Emoji in the text travel as their text codes.
    static sdk::im::MessagePtr sendTextMessageWithString(const std::string& text, const std::string& toUsername,
                                                         std::int64_t messageType, bool requireEncryption,
                                                         const std::optional<base::Json>& ext);
    // The picture as "image.jpg" at quality 0.6; the library makes the thumbnail.
    static sdk::im::MessagePtr sendImageMessageWithImage(const ui::Image& image, const std::string& toUsername,
                                                         std::int64_t messageType, bool requireEncryption,
                                                         const std::optional<base::Json>& ext);
    static sdk::im::MessagePtr sendVoice(const sdk::im::VoiceBody& voice, const std::string& toUsername,
                                         std::int64_t messageType, bool requireEncryption,
                                         const std::optional<base::Json>& ext);
    static sdk::im::MessagePtr sendVideo(const sdk::im::VideoBody& video, const std::string& toUsername,
                                         std::int64_t messageType, bool requireEncryption,
                                         const std::optional<base::Json>& ext);
    static sdk::im::MessagePtr sendLocationLatitude(double latitude, double longitude, const std::string& address,
                                                    const std::string& toUsername, std::int64_t messageType,
                                                    bool requireEncryption, const std::optional<base::Json>& ext);
    // The same five with a group flag in place of the chat type: false sends one-to-one (0), true to a group (1).
    static sdk::im::MessagePtr sendTextMessageWithStringIsChatGroup(const std::string& text,
                                                                    const std::string& toUsername, bool isChatGroup,
                                                                    bool requireEncryption,
                                                                    const std::optional<base::Json>& ext);
    static sdk::im::MessagePtr sendImageMessageWithImageIsChatGroup(const ui::Image& image,
                                                                    const std::string& toUsername, bool isChatGroup,
                                                                    bool requireEncryption,
                                                                    const std::optional<base::Json>& ext);
    static sdk::im::MessagePtr sendVoiceIsChatGroup(const sdk::im::VoiceBody& voice, const std::string& toUsername,
                                                    bool isChatGroup, bool requireEncryption,
                                                    const std::optional<base::Json>& ext);
    static sdk::im::MessagePtr sendVideoIsChatGroup(const sdk::im::VideoBody& video, const std::string& toUsername,
                                                    bool isChatGroup, bool requireEncryption,
                                                    const std::optional<base::Json>& ext);
    static sdk::im::MessagePtr sendLocationLatitudeIsChatGroup(double latitude, double longitude,
                                                               const std::string& address,
                                                               const std::string& toUsername, bool isChatGroup,
                                                               bool requireEncryption,
                                                               const std::optional<base::Json>& ext);
    // The common step: one message to `toUsername` with the one body, the flag, the chat type and the ext (none
    // leaves the message without one), sent without a progress observer.
    static sdk::im::MessagePtr sendMessage(const std::string& toUsername, sdk::im::MessageBody messageBody,
                                           std::int64_t messageType, bool requireEncryption,
                                           const std::optional<base::Json>& ext);
};
