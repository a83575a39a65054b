#pragma once

#include <cstdint>
#include <string>
#include <variant>

namespace sdk::im {

enum class MessageBodyType { Text, Image, Voice, Video, Location };

enum class AttachmentDownloadStatus { Pending, Downloading, Succeeded, Failed };

// A file carried by a message: known locally, remotely or both.
struct Attachment {
    std::string displayName;
    std::string localPath;
    std::string remotePath;
    std::int64_t fileLength = 0; // bytes
    AttachmentDownloadStatus downloadStatus = AttachmentDownloadStatus::Pending;

    friend bool operator==(const Attachment&, const Attachment&) = default;
};

struct TextBody {
    std::string text;

    friend bool operator==(const TextBody&, const TextBody&) = default;
};

struct ImageBody {
    Attachment image;
    Attachment thumbnail;
    double width = 0; // pixels of the full picture
    double height = 0;
    double thumbnailWidth = 0;
    double thumbnailHeight = 0;

    friend bool operator==(const ImageBody&, const ImageBody&) = default;
};

struct VoiceBody {
    Attachment audio;
    int duration = 0; // seconds

    friend bool operator==(const VoiceBody&, const VoiceBody&) = default;
};

struct VideoBody {
    Attachment video;
    Attachment thumbnail;
    int duration = 0; // seconds
    double width = 0;
    double height = 0;

    friend bool operator==(const VideoBody&, const VideoBody&) = default;
};

struct LocationBody {
    double latitude = 0;
    double longitude = 0;
    std::string address;

    friend bool operator==(const LocationBody&, const LocationBody&) = default;
};

// One part of a message. New kinds are added at the end, so stored type numbers stay valid.
using MessageBody = std::variant<TextBody, ImageBody, VoiceBody, VideoBody, LocationBody>;

inline MessageBodyType bodyType(const MessageBody& body) {
    return static_cast<MessageBodyType>(body.index());
}

} // namespace sdk::im
