#pragma once

#include <cstdint>
#include <string>
#include <variant>

namespace sdk::im {

enum class MessageBodyType { Text, Image, Voice, Video, Location, File, Command };

// Pending: not fetched yet (a received attachment before anyone asked for it).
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

// Any other file.
struct FileBody {
    Attachment file;

    friend bool operator==(const FileBody&, const FileBody&) = default;
};

// An instruction to the receiving app; never stored, never shown.
struct CommandBody {
    std::string action;

    friend bool operator==(const CommandBody&, const CommandBody&) = default;
};

// One part of a message. New kinds are added at the end, so stored type numbers stay valid.
using MessageBody = std::variant<TextBody, ImageBody, VoiceBody, VideoBody, LocationBody, FileBody, CommandBody>;

inline MessageBodyType bodyType(const MessageBody& body) {
    return static_cast<MessageBodyType>(body.index());
}

// The file a body carries (the full picture of an image, the recording of a voice, …); nullptr for text,
// location and command bodies.
inline Attachment* mainAttachment(MessageBody& body) {
    if (auto* image = std::get_if<ImageBody>(&body)) return &image->image;
    if (auto* voice = std::get_if<VoiceBody>(&body)) return &voice->audio;
    if (auto* video = std::get_if<VideoBody>(&body)) return &video->video;
    if (auto* file = std::get_if<FileBody>(&body)) return &file->file;
    return nullptr;
}
inline const Attachment* mainAttachment(const MessageBody& body) {
    return mainAttachment(const_cast<MessageBody&>(body));
}

// The thumbnail of an image or video body; nullptr for every other kind.
inline Attachment* thumbnailAttachment(MessageBody& body) {
    if (auto* image = std::get_if<ImageBody>(&body)) return &image->thumbnail;
    if (auto* video = std::get_if<VideoBody>(&body)) return &video->thumbnail;
    return nullptr;
}
inline const Attachment* thumbnailAttachment(const MessageBody& body) {
    return thumbnailAttachment(const_cast<MessageBody&>(body));
}

} // namespace sdk::im
