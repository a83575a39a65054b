#include "app/chat/MessageModelManager.h"

#include <nlohmann/json.hpp>

#include "app/chat/ConvertToCommonEmoticonsHelper.h"
#include "app/chat/MessageModel.h"
#include "platform/base/AtomicFile.h"
#include "platform/base/Bitmap.h"
#include "platform/base/Dispatch.h"
#include "platform/base/ValueReading.h"
#include "platform/net/DownloadLimits.h"
#include "platform/sdk/im/Client.h"
#include "platform/ui/Image.h"

namespace {

std::optional<std::string> pathOrNone(const std::string& path) {
    return path.empty() ? std::nullopt : std::optional(path);
}

// Thumbnails are small; a larger file is no thumbnail the library made nor one it would download.
constexpr std::size_t kMaxThumbnailBytes = net::DownloadLimits::kChatThumbnailBytes;

// The picture of a thumbnail file; nothing when there is no such file (only plain files count), it is too large or
// it is no picture. Decoded ready to draw, so that a shown thumbnail holds its pixels once, not a second time in the
// form the screen draws.
std::shared_ptr<ui::Image> pictureAt(const std::string& path) {
    if (path.empty()) return nullptr;
    // The read itself refuses what is no regular file or is larger than a thumbnail.
    const auto bytes = base::AtomicFile::read(path, kMaxThumbnailBytes);
    auto bitmap = bytes ? base::Bitmap::decodeForDrawing(*bytes) : std::nullopt;
    if (!bitmap) return nullptr;
    const int exif = bitmap->orientation();
    const auto orientation = exif >= 1 && exif <= 8 ? static_cast<ui::ImageOrientation>(exif) : ui::ImageOrientation::Up;
    return ui::Image::fromBitmap(std::make_shared<const base::Bitmap>(std::move(*bitmap)), 1.0, orientation);
}

std::int64_t typeOf(sdk::im::MessageBodyType kind) {
    switch (kind) {
    case sdk::im::MessageBodyType::Text: return MessageModel::kTypeText;
    case sdk::im::MessageBodyType::Image: return MessageModel::kTypePicture;
    case sdk::im::MessageBodyType::Video: return MessageModel::kTypeVideo;
    case sdk::im::MessageBodyType::Location: return MessageModel::kTypeLocation;
    case sdk::im::MessageBodyType::Voice: return MessageModel::kTypeVoice;
    // Kinds the chat rows do not draw: a row of no known type.
    case sdk::im::MessageBodyType::File:
    case sdk::im::MessageBodyType::Command: return 0;
    }
    return 0;
}

// A voice message's played mark. A message without an "ext" is given {"isPlayed": false} in the store, so the mark
// can be set there later; an "ext" of another kind (from another client) is kept as it is.
bool readPlayedMark(sdk::im::Message& message, const sdk::im::MessagePtr& live) {
    const base::Json& ext = message.ext();
    if (ext.is_object() && ext.empty()) {
        message.setExt({{MessageModel::kIsPlayedKey, false}});
        sdk::im::Client::shared().updateMessageExt(live);
        return false;
    }
    const base::Json* played = base::objectForKeyNotNull(ext, MessageModel::kIsPlayedKey);
    return played && base::boolValue(*played);
}

} // namespace

std::shared_ptr<MessageModel> MessageModelManager::modelWithMessage(const sdk::im::MessagePtr& message) {
    if (!message) return nullptr;
    const bool isGroup = message->chatType != sdk::im::ChatType::Chat;
    const std::string sender = isGroup ? message->groupSenderName : message->from;
    const auto& login = sdk::im::Client::shared().loginInfo();

    auto model = std::make_shared<MessageModel>();
    model->isRead = message->isRead;
    model->message = message;
    model->isSender = login && login->username == sender;
    model->isPlaying = false;
    model->messageType = static_cast<std::int64_t>(message->chatType);
    model->username = sender;
    if (message->bodies.empty()) return model;

    const sdk::im::MessageBody& body = message->bodies.front();
    model->messageBody = body;
    model->type = typeOf(sdk::im::bodyType(body));
    if (const auto* text = std::get_if<sdk::im::TextBody>(&body)) {
        model->content = ConvertToCommonEmoticonsHelper::convertToSystemEmoticons(text->text);
    } else if (const auto* picture = std::get_if<sdk::im::ImageBody>(&body)) {
        model->thumbnailSize = {picture->thumbnailWidth, picture->thumbnailHeight};
        model->size = {picture->width, picture->height};
        model->localPath = pathOrNone(picture->image.localPath);
        model->thumbnailLocalPath = pathOrNone(picture->thumbnail.localPath);
        if (!model->isSender) model->imageRemoteURL = pathOrNone(picture->image.remotePath);
    } else if (const auto* video = std::get_if<sdk::im::VideoBody>(&body)) {
        model->thumbnailSize = {video->width, video->height};
        model->size = {video->width, video->height};
        model->localPath = pathOrNone(video->thumbnail.localPath);
        model->thumbnailLocalPath = pathOrNone(video->thumbnail.localPath);
    } else if (const auto* location = std::get_if<sdk::im::LocationBody>(&body)) {
        model->address = location->address;
        model->latitude = location->latitude;
        model->longitude = location->longitude;
    } else if (const auto* voice = std::get_if<sdk::im::VoiceBody>(&body)) {
        model->time = voice->duration;
        model->chatVoice = *voice;
        model->isPlayed = readPlayedMark(*message, message);
        model->localPath = pathOrNone(voice->audio.localPath);
        model->remotePath = pathOrNone(voice->audio.remotePath);
    }
    return model;
}

void MessageModelManager::restorePictures(const std::shared_ptr<MessageModel>& model, std::function<void()> restored) {
    if (!model || !model->thumbnailLocalPath || model->thumbnailImage || model->picturesReading) return;
    model->picturesReading = true;
    base::dispatch::background([weak = std::weak_ptr<MessageModel>(model), reading = model->picturesReadings,
                                path = *model->thumbnailLocalPath, restored = std::move(restored)]() mutable {
        auto picture = pictureAt(path);
        base::dispatch::onMain([weak, reading, picture = std::move(picture), restored = std::move(restored)] {
            const auto model = weak.lock();
            if (!model || model->picturesReadings != reading) return;
            model->picturesReading = false;
            if (picture) {
                model->thumbnailImage = picture;
                if (model->type == MessageModel::kTypeVideo ||
                    (model->type == MessageModel::kTypePicture && model->isSender)) {
                    model->image = picture;
                }
            }
            // Told either way: a row that showed nothing while the file was read shows it failed when no picture came.
            if (restored) restored();
        });
    });
}

void MessageModelManager::releasePictures(MessageModel& model) {
    ++model.picturesReadings;
    model.picturesReading = false;
    if (!model.thumbnailLocalPath || !model.thumbnailImage) return;
    if (model.image == model.thumbnailImage) model.image.reset();
    model.thumbnailImage.reset();
}
