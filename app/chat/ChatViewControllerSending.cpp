// What the chat screen sends: texts, pictures from the library or the camera, movies, locations, and failed
// messages again.

#include "app/chat/ChatViewController.h"

#include <iostream>

#include <nlohmann/json.hpp>

#include "app/chat/ChatSendHelper.h"
#include "app/chat/EMChatViewCell.h"
#include "app/chat/MessageModel.h"
#include "app/kit/KVRLocalizedStrings.h"
#include "platform/base/AtomicFile.h"
#include "platform/base/Clock.h"
#include "platform/base/Utf16Text.h"
#include "platform/media/MovieFile.h"
#include "platform/sdk/im/Client.h"
#include "platform/ui/Image.h"
#include "platform/ui/TableView.h"

namespace {

// The same text sent again within this time is the same tap twice.
constexpr double kRepeatedSendSeconds = 1.0;

} // namespace

void ChatViewController::didSendText(const std::string& text) {
    if (base::trimWhitespaceAndNewlines(text).empty()) return;
    sendTextMessage(text);
}

void ChatViewController::sendTextMessage(const std::string& text) {
    if (closed_) return;
    const double now = base::Clock::current().now();
    if (lastSentText_ && lastSentText_->first == text && now - lastSentText_->second < kRepeatedSendSeconds) return;
    lastSentText_ = std::make_pair(text, now);
    addMessage(ChatSendHelper::sendTextMessageWithString(text, chatter_, messageType(), false, std::nullopt));
}

void ChatViewController::sendImageMessage(const std::shared_ptr<ui::Image>& image) {
    if (closed_) return;
    auto message = image ? ChatSendHelper::sendImageMessageWithImage(*image, chatter_, messageType(), false,
                                                                     std::nullopt)
                         : nullptr;
    if (!message) {
        showHint(KVRLocalizedStrings::text("message.imageFail"));
        return;
    }
    addMessage(message);
}

void ChatViewController::sendLocationLatitude(double latitude, double longitude,
                                              const std::optional<std::string>& address) {
    if (closed_) return;
    addMessage(ChatSendHelper::sendLocationLatitude(latitude, longitude, address.value_or(""), chatter_, messageType(),
                                                    false, std::nullopt));
}

void ChatViewController::sendVideoMessage(const sdk::im::VideoBody& video) {
    if (closed_) return;
    addMessage(ChatSendHelper::sendVideo(video, chatter_, messageType(), false, std::nullopt));
}

void ChatViewController::resendMessageOfCell(const EMChatViewCell& cell) {
    if (closed_) return;
    const auto& model = cell.messageModel();
    if (!model || !model->message) return;
    const auto state = model->status();
    if (state != MessageModel::kStatusFailed && state != MessageModel::kStatusPending) return;
    sdk::im::Client::shared().resendMessage(model->message);
    if (!tableView_) return;
    if (const auto index = rows_.indexOfModel(*model)) reloadRow(*index);
}

// Pictures ---------------------------------------------------------------------------------------------------

void ChatViewController::moreViewPhotoAction() {
    keyBoardHidden();
    presentImagePicker(media::ImagePickerSourceType::PhotoLibrary);
}

void ChatViewController::moreViewTakePicAction() {
    keyBoardHidden();
    presentImagePicker(media::ImagePickerSourceType::Camera);
}

// Movies -----------------------------------------------------------------------------------------------------

std::optional<std::filesystem::path> ChatViewController::convert2Mp4(const std::filesystem::path& movie) {
    std::filesystem::path output = movie;
    output.replace_extension("mp4");
    // A movie that is MPEG-4 already is copied beside itself, never over itself.
    if (output == movie) output.replace_filename(movie.stem().string() + "-sent.mp4");
    const bool written = media::MovieFile::exportMp4(movie, output);
    std::cerr << "chat: movie export " << (written ? "completed" : "failed") << "\n";
    if (!written) return std::nullopt;
    return output;
}

void ChatViewController::sendPickedMovie(const std::filesystem::path& movie) {
    const auto mp4 = convert2Mp4(movie);
    std::error_code error;
    if (std::filesystem::exists(movie, error) && !std::filesystem::remove(movie, error)) {
        std::cerr << "chat: the picked movie could not be removed: " << error.message() << "\n";
    }
    if (!mp4) return;
    auto body = sdk::im::Client::videoBody(mp4->string(), kVideoDisplayName);
    if (const auto info = media::MovieFile::probe(*mp4)) {
        body.duration = static_cast<int>(info->duration + 0.5);
        body.width = info->width;
        body.height = info->height;
    }
    // The first frame goes along as the thumbnail, so both sides can show the video before it is fetched.
    if (const auto frame = media::MovieFile::firstFrame(*mp4)) {
        std::filesystem::path thumbnail = *mp4;
        thumbnail.replace_extension("jpg");
        const auto jpeg = frame->jpegData(ChatSendHelper::kImageCompressionQuality);
        if (jpeg && base::AtomicFile::write(thumbnail, *jpeg)) {
            body.thumbnail.localPath = thumbnail.string();
            body.thumbnail.displayName = thumbnail.filename().string();
        }
    }
    sendVideoMessage(body);
}

void ChatViewController::presentImagePicker(media::ImagePickerSourceType source) {
    if (closed_) return;
    if (!imagePicker_) {
        imagePicker_ = media::ImagePicker::create();
        imagePicker_->setDelegate(std::weak_ptr<media::ImagePickerDelegate>(sharedSelf()));
    }
    // A picker answers once per appearance: a fresh one for every pick.
    if (imagePicker_->hasAnswered() || imagePicker_->presentingViewController()) {
        imagePicker_ = media::ImagePicker::create();
        imagePicker_->setDelegate(std::weak_ptr<media::ImagePickerDelegate>(sharedSelf()));
    }
    imagePicker_->setSourceType(source);
    if (source == media::ImagePickerSourceType::Camera) {
        imagePicker_->setMediaTypes({media::kMediaTypeImage, media::kMediaTypeMovie});
    } else {
        imagePicker_->setMediaTypes({media::kMediaTypeImage});
    }
    if (!presentViewController(imagePicker_, true)) return;
    setIsInvisible(true);
}

void ChatViewController::didFinishPickingMedia(media::ImagePicker& picker, const media::ImagePickerInfo& info) {
    picker.dismissViewController(true);
    if (info.mediaType == media::kMediaTypeMovie) {
        sendPickedMovie(info.mediaURL);
    } else {
        sendImageMessage(info.originalImage);
    }
    setIsInvisible(false);
}

void ChatViewController::didCancel(media::ImagePicker& picker) {
    picker.dismissViewController(true);
    setIsInvisible(false);
}
