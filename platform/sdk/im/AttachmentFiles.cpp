/*
 * Makes, names and deletes the attachment files of chat messages. writeImage turns a picture into
 * two JPEG files with fresh names from uniquePath, while downloadPath derives a repeatable name
 * from the message, so the same attachment maps to the same file. voiceBody and videoBody only
 * describe a file that is already there. removeFilesOf asks owns about each path first, so files
 * outside the folder stay.
 */
#include "platform/sdk/im/AttachmentFiles.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <cmath>
#include <random>

#include "platform/base/AtomicFile.h"
#include "platform/base/PrivateFiles.h"
#include "platform/base/Crypto.h"
#include "platform/ui/Image.h"

namespace sdk::im {

namespace {

// A lower-case extension of at most eight letters and digits, or nothing.
std::string plainExtension(const std::string& name) {
    // Takes the last path component, drops a query or fragment, then reads what follows the last
    // dot: "a/Photo.JPG?x=1" gives "jpg". No dot, or a dot at the very end, gives nothing.
    const auto slash = name.find_last_of('/');
    const std::string last = slash == std::string::npos ? name : name.substr(slash + 1);
    const auto cut = last.find_first_of("?#");
    const std::string bare = last.substr(0, cut);
    const auto dot = bare.find_last_of('.');
    if (dot == std::string::npos || dot + 1 >= bare.size()) return {};
    std::string extension = bare.substr(dot + 1);
    if (extension.size() > 8) return {};
    for (char& c : extension) {
        // One character that is not a letter or digit rejects the whole extension, so nothing else
        // from the given name reaches a path. The cast is needed because isalnum is undefined for
        // negative char values.
        if (!std::isalnum(static_cast<unsigned char>(c))) return {};
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return extension;
}

// Uses the overload that reports errors instead of throwing; a missing or unreadable file counts
// as 0 bytes.
std::int64_t fileSize(const std::filesystem::path& path) {
    std::error_code error;
    const auto size = std::filesystem::file_size(path, error);
    return error ? 0 : static_cast<std::int64_t>(size);
}

} // namespace

// The counter keeps names apart within one run, even for two calls at the same clock tick. The
// random seed, drawn once per process, makes a clash with names of an earlier run unlikely, since
// the steady clock may start over. Only a path is returned; no file is created.
std::filesystem::path AttachmentFiles::uniquePath(const std::string& extension) const {
    static std::atomic<std::uint64_t> counter{0};
    static const std::uint64_t seed = std::random_device{}();
    const auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
    const std::string name = std::to_string(static_cast<std::uint64_t>(stamp) ^ seed) + "-" +
                             std::to_string(++counter) + "." + extension;
    return folder_ / name;
}

std::optional<ImageBody> AttachmentFiles::writeImage(const ui::Image& image, const std::string& displayName,
                                                     const ImageOptions& options) const {
    if (image.pixelWidth() <= 0 || image.pixelHeight() <= 0) return std::nullopt;
    const double quality = std::clamp(options.compressionQuality, 0.0, 1.0);
    // Sizes below are read from the upright copy, not from `image`, because turning a picture on
    // its side swaps width and height.
    auto upright = image.withOrientationFixed();
    auto full = upright->jpegData(quality);
    if (!full) return std::nullopt;

    const double width = upright->pixelWidth();
    const double height = upright->pixelHeight();
    // Scales the longer side down to kThumbnailSide and never enlarges: 4000x3000 gives 0.06 and a
    // 240x180 thumbnail, 200x100 stays as it is. The lower bound of 1 matters for thin pictures:
    // 10000x10 would otherwise round to a height of 0.
    const double shrink = std::min(1.0, kThumbnailSide / std::max(width, height));
    const double thumbWidth = std::max(1.0, std::round(width * shrink));
    const double thumbHeight = std::max(1.0, std::round(height * shrink));
    auto small = upright->scaledToSize({thumbWidth, thumbHeight}, 1.0);
    auto thumb = small ? small->jpegData(quality) : std::nullopt;
    if (!thumb) return std::nullopt;

    // Both JPEGs are encoded by now, so a picture that cannot be encoded leaves no file behind. An
    // error from making the folders is not examined here; the writes decide the outcome.
    std::error_code error;
    base::PrivateFiles::makeFolders(folder_, &error);
    const auto fullPath = uniquePath("jpg");
    const auto thumbPath = uniquePath("jpg");
    // The thumbnail is not tried when the picture fails. When only the thumbnail fails, the
    // picture is removed again, so no file is left that no message refers to.
    if (!base::AtomicFile::write(fullPath, *full) || !base::AtomicFile::write(thumbPath, *thumb)) {
        base::PrivateFiles::remove(fullPath);
        return std::nullopt;
    }
    ImageBody body;
    body.image = {displayName, fullPath.string(), {}, static_cast<std::int64_t>(full->size()),
                  AttachmentDownloadStatus::Succeeded};
    body.thumbnail = {displayName, thumbPath.string(), {}, static_cast<std::int64_t>(thumb->size()),
                      AttachmentDownloadStatus::Succeeded};
    body.width = width;
    body.height = height;
    body.thumbnailWidth = thumbWidth;
    body.thumbnailHeight = thumbHeight;
    return body;
}

VoiceBody AttachmentFiles::voiceBody(const std::string& path, const std::string& displayName, int durationSeconds) {
    VoiceBody body;
    body.audio = {displayName, path, {}, fileSize(path), AttachmentDownloadStatus::Succeeded};
    body.duration = std::max(0, durationSeconds);
    return body;
}

VideoBody AttachmentFiles::videoBody(const std::string& path, const std::string& displayName) {
    VideoBody body;
    body.video = {displayName, path, {}, fileSize(path), AttachmentDownloadStatus::Succeeded};
    return body;
}

std::filesystem::path AttachmentFiles::downloadPath(const std::string& chatter, const std::string& messageId,
                                                    bool thumbnail, const std::string& displayName,
                                                    const std::string& remotePath) const {
    // The display name's extension wins over the remote path's, and "bin" stands in when neither
    // has a plain one.
    std::string extension = plainExtension(displayName);
    if (extension.empty()) extension = plainExtension(remotePath);
    if (extension.empty()) extension = "bin";
    // The chatter's length first, so that no two (chatter, id) pairs give the same text.
    const std::string key = std::to_string(chatter.size()) + ":" + chatter + messageId;
    // Chatter "ab" with id "c1" hashes "2:abc1", while "abc" with "1" hashes "3:abc1". The suffix
    // keeps a message's thumbnail and its file apart.
    return folder_ / (base::crypto::hexUpper(base::crypto::md5(key)) + (thumbnail ? "-thumb." : "-file.") + extension);
}

bool AttachmentFiles::owns(const std::string& path) const {
    if (path.empty()) return false;
    // Both paths are normalized as text, so the file need not exist. For the folder /d/files,
    // "/d/files/../x" becomes "/d/x" and is refused.
    const auto normal = std::filesystem::path(path).lexically_normal();
    const auto base = folder_.lexically_normal();
    // Compares whole path components, so "/d/files2/a" does not count as inside "/d/files". The
    // path is inside when every component of the folder matched and something follows.
    auto [end, unused] = std::mismatch(base.begin(), base.end(), normal.begin(), normal.end());
    (void)unused;
    return end == base.end() && normal != base;
}

void AttachmentFiles::removeFilesOf(const MessageBody& body) const {
    // Either pointer may be null for a body without that attachment. A recording that the app
    // keeps elsewhere fails owns and survives its message.
    for (const Attachment* attachment : {mainAttachment(body), thumbnailAttachment(body)}) {
        if (attachment && owns(attachment->localPath)) base::PrivateFiles::remove(attachment->localPath);
    }
}

std::string AttachmentFiles::contentType(const MessageBody& body, bool thumbnail) {
    switch (bodyType(body)) {
    case MessageBodyType::Image: return "image/jpeg";
    case MessageBodyType::Voice: return "audio/amr";
    case MessageBodyType::Video: return thumbnail ? "image/jpeg" : "video/mp4";
    default: return "application/octet-stream";
    }
}

} // namespace sdk::im
