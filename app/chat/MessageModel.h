#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/sdk/im/Message.h"
#include "platform/ui/Geometry.h"

namespace ui {
class Image;
}

// One chat message as the chat's cells and bubbles show it: the fields they need next to the library's own live
// message, whose delivery state and id are read from it on every access. A view model only: never stored or sent.
class MessageModel {
public:
    // `type`: the kind of the message's first body.
    static constexpr std::int64_t kTypeText = 1; // also every card message (a text whose "ext" carries the card)
    static constexpr std::int64_t kTypePicture = 2;
    static constexpr std::int64_t kTypeVideo = 3;
    static constexpr std::int64_t kTypeLocation = 4;
    static constexpr std::int64_t kTypeVoice = 5;

    // `status`: the delivery state.
    static constexpr std::int64_t kStatusPending = 0;
    static constexpr std::int64_t kStatusDelivering = 1;
    static constexpr std::int64_t kStatusDelivered = 2;
    static constexpr std::int64_t kStatusFailed = 3;

    // The message's "ext" key of a voice message's played mark.
    static constexpr const char* kIsPlayedKey = "isPlayed";

    std::int64_t type = 0;
    // The library message's delivery state now (pending without a message).
    std::int64_t status() const;
    bool isSender = false;
    bool isRead = false;
    std::int64_t messageType = 0; // chat type: 0 one-to-one, other values group kinds
    // The library message's id now ("" without a message).
    std::string messageId() const;
    std::optional<std::string> headImageURL;
    std::optional<std::string> nickName;
    std::string username; // account id of the sender
    std::string content;  // text: what the bubble shows, emoji codes turned into emoji
    ui::Size size;          // picture: the picture's size; video: the video's
    ui::Size thumbnailSize; // picture: the thumbnail's size; video: the video's
    std::optional<std::string> imageRemoteURL; // received picture: the full picture
    std::optional<std::string> thumbnailRemoteURL;
    std::shared_ptr<ui::Image> image;          // own picture, and video: the thumbnail file's picture
    std::shared_ptr<ui::Image> thumbnailImage; // picture and video: the thumbnail file's picture
    std::optional<std::string> thumbnailLocalPath; // picture and video: the file those two pictures are read from
    // Picture and video: those pictures are being read (off the main thread), and which reading counts: one that
    // ends after the pictures were let go (MessageModelManager::releasePictures) is dropped.
    bool picturesReading = false;
    std::uint64_t picturesReadings = 0;
    std::optional<std::string> localPath;      // picture: full picture; video: thumbnail; voice: the voice file
    std::optional<std::string> remotePath;     // voice: the voice file on the service
    std::int64_t time = 0;                     // voice: duration in seconds
    std::optional<sdk::im::VoiceBody> chatVoice; // voice: what plays and downloads it
    bool isPlaying = false;
    bool isPlayed = false; // voice: the message's played mark when the model was made
    std::string address;
    double latitude = 0;
    double longitude = 0;
    std::optional<sdk::im::MessageBody> messageBody; // the message's first body
    sdk::im::MessagePtr message;                     // the message itself, with its "ext" (cards, played mark)
};
