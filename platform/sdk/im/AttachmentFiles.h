#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "platform/sdk/im/MessageBody.h"

namespace ui {
class Image;
}

namespace sdk::im {

// How a picture is written for sending.
struct ImageOptions {
    double compressionQuality = 0.6; // JPEG quality 0-1 of the picture and its thumbnail
};

// The folder where the library keeps the files it makes (pictures to send, their thumbnails) and fetches
// (received attachments). File names are made here, never taken from a sender.
class AttachmentFiles {
public:
    // Longest side of a thumbnail, in pixels.
    static constexpr int kThumbnailSide = 240;

    explicit AttachmentFiles(std::filesystem::path folder) : folder_(std::move(folder)) {}
    const std::filesystem::path& folder() const { return folder_; }

    // Writes the picture upright as a JPEG and a thumbnail of it; nothing when the picture has no pixels or a
    // file cannot be written.
    std::optional<ImageBody> writeImage(const ui::Image& image, const std::string& displayName,
                                        const ImageOptions& options) const;

    // A voice message's body for a recording the app made (the file stays where it is).
    static VoiceBody voiceBody(const std::string& path, const std::string& displayName, int durationSeconds);
    // A video message's body for a video file; there is no thumbnail until one is fetched from a sender.
    static VideoBody videoBody(const std::string& path, const std::string& displayName);

    // Where a fetched attachment of a message goes: a name made of the message's conversation and id (one name per
    // message, whatever characters they hold) and what the file is, with the extension of `displayName` or of
    // `remotePath` when it is a plain short one.
    std::filesystem::path downloadPath(const std::string& chatter, const std::string& messageId, bool thumbnail,
                                       const std::string& displayName, const std::string& remotePath) const;

    // Whether `path` lies inside the folder (only such files are deleted with their messages).
    bool owns(const std::string& path) const;
    // Removes the body's files that lie inside the folder.
    void removeFilesOf(const MessageBody& body) const;

    // The type an upload of the attachment declares.
    static std::string contentType(const MessageBody& body, bool thumbnail);

private:
    std::filesystem::path uniquePath(const std::string& extension) const;

    std::filesystem::path folder_;
};

} // namespace sdk::im
