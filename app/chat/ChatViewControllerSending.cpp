// What the chat screen sends: texts, pictures from the library or the camera, locations, and failed messages again.

#include "app/chat/ChatViewController.h"

#include "app/chat/ChatSendHelper.h"

#include <nlohmann/json.hpp>
#include "app/chat/EMChatViewCell.h"
#include "app/chat/MessageModel.h"
#include "app/kit/KVRLocalizedStrings.h"
#include "platform/base/Clock.h"
#include "platform/base/Utf16Text.h"
#include "platform/sdk/im/Client.h"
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
    if (!presentViewController(imagePicker_, true)) return;
    setIsInvisible(true);
}

void ChatViewController::didFinishPickingMedia(media::ImagePicker& picker, const media::ImagePickerInfo& info) {
    picker.dismissViewController(true);
    sendImageMessage(info.originalImage);
    setIsInvisible(false);
}

void ChatViewController::didCancel(media::ImagePicker& picker) {
    picker.dismissViewController(true);
    setIsInvisible(false);
}
