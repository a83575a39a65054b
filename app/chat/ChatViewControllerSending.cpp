// What the chat screen sends: texts, pictures from the library or the camera, movies, voices held on the talk
// button, locations, and failed messages again.

#include "app/chat/ChatViewController.h"

#include <iostream>
#include <random>

#include <nlohmann/json.hpp>

#include "app/chat/ChatSendHelper.h"
#include "app/chat/EMChatViewCell.h"
#include "app/chat/MessageModel.h"
#include "app/chat/UIViewControllerHUD.h"
#include "app/kit/KVRLocalizedStrings.h"
#include "platform/base/AtomicFile.h"
#include "platform/base/Clock.h"
#include "platform/base/Dispatch.h"
#include "platform/base/LogLine.h"
#include "platform/base/PrivateFiles.h"
#include "platform/base/Utf16Text.h"
#include "platform/media/AudioSession.h"
#include "platform/media/MovieFile.h"
#include "platform/sdk/im/Client.h"
#include "platform/ui/Image.h"
#include "platform/ui/Button.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TableView.h"

// Empty text stops here, because sendTextMessage itself does not check for it. Only a text of zero
// length is dropped; one made of spaces goes on and is sent.
void ChatViewController::didSendText(const std::string& text) {
    if (text.empty()) return;
    sendTextMessage(text);
}

void ChatViewController::sendTextMessage(const std::string& text) {
    // Every text handed over is sent, the same words twice included: the toolbar empties its input on sending, so
    // one tap cannot hand a text over twice.
    if (closed_) return;
    addMessage(ChatSendHelper::sendTextMessageWithString(text, chatter_, messageType(), false, std::nullopt));
}

// A null image and an image from which the helper builds no message end the same way: a hint is
// shown and nothing is added to the chat. didFinishPickingMedia can therefore pass on the picker's
// image unchecked.
void ChatViewController::sendImageMessage(const std::shared_ptr<ui::Image>& image) {
    if (closed_) return;
    auto message = image ? ChatSendHelper::sendImageMessageWithImage(*image, chatter_, messageType(), false,
                                                                     std::nullopt)
                         : nullptr;
    if (!message) {
        UIViewControllerHUD::showHint(*this, KVRLocalizedStrings::text("message.imageFail"));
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

void ChatViewController::sendAudioMessage(const sdk::im::VoiceBody& voice) {
    if (closed_) return;
    addMessage(ChatSendHelper::sendVoice(voice, chatter_, messageType(), false, std::nullopt));
}

void ChatViewController::sendVideoMessage(const sdk::im::VideoBody& video) {
    if (closed_) return;
    addMessage(ChatSendHelper::sendVideo(video, chatter_, messageType(), false, std::nullopt));
}

// Hands the same message object to the client again instead of building a new one, so addMessage
// is not called and no second row appears. Only failed and pending messages qualify; in any other
// state the call does nothing.
void ChatViewController::resendMessageOfCell(const EMChatViewCell& cell) {
    if (closed_) return;
    const auto& model = cell.messageModel();
    if (!model || !model->message) return;
    const auto state = model->status();
    if (state != MessageModel::kStatusFailed && state != MessageModel::kStatusPending) return;
    sdk::im::Client::shared().resendMessage(model->message);
    // The message is already handed over by now; the rest only redraws its row, and is skipped
    // without a table or when the model is not among the rows.
    if (!tableView_) return;
    if (const auto index = rows_.indexOfModel(*model)) reloadRow(*index);
}

// Voice ------------------------------------------------------------------------------------------------------

bool ChatViewController::canRecord() {
    // Asked of the user once; until an answer comes the recording may start (the recorder is refused without one).
    auto answer = std::make_shared<bool>(true);
    // The answer is shared with the callback because the callback may run after this method has
    // returned. A refusal given during the call yields false; a later one leaves the returned
    // value true.
    media::AudioSession::shared().requestRecordPermission([answer](bool granted) { *answer = granted; });
    return *answer;
}

void ChatViewController::didStartRecordingVoiceAction(ui::View& recordView) {
    if (closed_ || !canRecord()) return;
    // shared_from_this works only if a shared_ptr already owns the view, and throws otherwise.
    auto overlay = recordView.shared_from_this();
    const ui::Rect bounds = view()->bounds();
    ui::Rect frame = overlay->frame();
    // Centres the overlay and keeps its size: in bounds 320 wide, an overlay 140 wide starts at x
    // = (320 - 140) / 2 = 90.
    frame.origin = {(bounds.width() - frame.width()) / 2, (bounds.height() - frame.height()) / 2};
    overlay->setFrame(frame);
    view()->addSubview(overlay);
    view()->bringSubviewToFront(overlay);

    // Seconds since 1970 as a 32-bit number, then a random number below 100000: a name no other recording has.
    static std::mt19937 generator{std::random_device{}()};
    const auto seconds = static_cast<std::int32_t>(static_cast<std::int64_t>(base::Clock::current().now()));
    const auto random = std::uniform_int_distribution<int>(0, 99999)(generator);
    // The two numbers are joined without padding: 1700000000 and 42 give "170000000042".
    const std::string fileName = std::to_string(seconds) + std::to_string(random);
    EMCDDeviceManager::sharedInstance().asyncStartRecordingWithFileName(
        fileName, [](const std::optional<ui::Error>& error) {
            if (error) {
                const auto line =
                    base::LogLine("chat: ").ownWords(KVRLocalizedStrings::text("message.startRecordFail"));
                std::cerr << line.str() << "\n";
            }
        });
}

void ChatViewController::didCancelRecordingVoiceAction(ui::View&) {
    EMCDDeviceManager::sharedInstance().cancelCurrentRecording();
}

void ChatViewController::didFinishRecoingVoiceAction(ui::View&) {
    std::weak_ptr<ChatViewController> weakSelf = sharedSelf();
    EMCDDeviceManager::sharedInstance().asyncStopRecordingWithCompletion(
        [weakSelf](const std::optional<std::string>& amrPath, std::int64_t duration,
                   const std::optional<ui::Error>& error) {
            // The recorder may report from its own thread; the screen is changed on the main one.
            base::dispatch::onMain([weakSelf, amrPath, duration, error] {
                // Both checks belong here, on the main thread: the screen may have been closed or
                // destroyed while the recorder was stopping, and a voice finished after that is
                // dropped.
                auto self = weakSelf.lock();
                if (!self || self->closed_) return;
                // A missing path counts as a failure even without an error, since there would be
                // no file to send. The hint is the same whatever the cause.
                if (error || !amrPath) {
                    UIViewControllerHUD::showHudInView(*self, self->view(), KVRLocalizedStrings::text("media.timeShort"));
                    auto record = self->chatToolBar_ ? self->chatToolBar_->recordButton() : nullptr;
                    // The button is locked while the hint is up, so no new recording can start
                    // from it meanwhile; the delayed block below unlocks it after one second.
                    if (record) record->setEnabled(false);
                    base::dispatch::after(1.0, [weakSelf] {
                        // Looked up afresh after the delay: the screen may be gone and its toolbar
                        // or button may have changed, so nothing from the outer block is reused.
                        auto screen = weakSelf.lock();
                        if (!screen) return;
                        UIViewControllerHUD::hideHud(*screen);
                        if (screen->chatToolBar_ && screen->chatToolBar_->recordButton()) {
                            screen->chatToolBar_->recordButton()->setEnabled(true);
                        }
                    });
                    return;
                }
                self->sendAudioMessage(sdk::im::Client::voiceBody(*amrPath, kVoiceDisplayName,
                                                                  static_cast<int>(duration)));
            });
        });
}

// Locations --------------------------------------------------------------------------------------------------

void ChatViewController::moreViewLocationAction() {
    keyBoardHidden();
    auto location = std::make_shared<LocationViewController>();
    location->setDelegate(std::weak_ptr<LocationViewDelegate>(sharedSelf()));
    if (auto navigation = navigationController()) navigation->pushViewController(location, true);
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
    // Only the extension changes, so the export lands in the movie's own folder: "clip.mov" gives
    // "clip.mp4", while "clip.mp4" would give itself and becomes "clip-sent.mp4". The separate
    // name matters to sendPickedMovie, which deletes the source once this returns and would
    // otherwise delete the export with it.
    output.replace_extension("mp4");
    // A movie that is MPEG-4 already is copied beside itself, never over itself.
    if (output == movie) output.replace_filename(movie.stem().string() + "-sent.mp4");
    const bool written = media::MovieFile::exportMp4(movie, output);
    const auto line =
        written ? base::LogLine("chat: movie export completed") : base::LogLine("chat: movie export failed");
    std::cerr << line.str() << "\n";
    if (!written) return std::nullopt;
    return output;
}

// Exports first and removes the picked file afterwards, because the export reads from it. The
// picked file goes even when the export fails, and a failed removal is logged without stopping the
// send.
void ChatViewController::sendPickedMovie(const std::filesystem::path& movie) {
    const auto mp4 = convert2Mp4(movie);
    std::error_code error;
    if (!base::PrivateFiles::remove(movie, &error)) {
        std::cerr << base::LogLine("chat: the picked movie could not be removed:").text(error.message()).str() << "\n";
    }
    if (!mp4) return;
    auto body = sdk::im::Client::videoBody(mp4->string(), kVideoDisplayName);
    if (const auto info = media::MovieFile::probe(*mp4)) {
        // Adding 0.5 before the cast rounds to the nearest whole number: 3.6 becomes 4 and 3.4
        // becomes 3, where the bare cast would cut both to 3. If the probe fails, the body keeps
        // the values videoBody gave it.
        body.duration = static_cast<int>(info->duration + 0.5);
        body.width = info->width;
        body.height = info->height;
    }
    // The first frame goes along as the thumbnail, so both sides can show the video before it is fetched.
    if (const auto frame = media::MovieFile::firstFrame(*mp4)) {
        std::filesystem::path thumbnail = *mp4;
        thumbnail.replace_extension("jpg");
        const auto jpeg = frame->jpegData(ChatSendHelper::kImageCompressionQuality);
        // The path is set only after the file is written, so the body does not point to a
        // thumbnail that failed to be saved. Without a frame, a JPEG or a successful write, the
        // video is sent all the same.
        if (jpeg && base::AtomicFile::write(thumbnail, *jpeg)) {
            body.thumbnail.localPath = thumbnail.string();
            body.thumbnail.displayName = thumbnail.filename().string();
        }
    }
    sendVideoMessage(body);
}

// The library and camera actions both end here. The picker is kept in imagePicker_ and replaced
// once it has answered or while it is still presented; one that was created but never got on
// screen is used again.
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
    // If the picker cannot be presented, the flag must stay as it is: the picker's answers,
    // didFinishPickingMedia and didCancel, clear it, and a picker that never appeared gives none.
    if (!presentViewController(imagePicker_, true)) return;
    setIsInvisible(true);
}

// Every media type other than a movie is treated as a picture. The flag set by presentImagePicker
// is cleared last, so the sending runs with it still set.
void ChatViewController::didFinishPickingMedia(media::ImagePicker& picker, const media::ImagePickerInfo& info) {
    picker.dismissViewController(true);
    if (info.mediaType == media::kMediaTypeMovie) {
        sendPickedMovie(info.mediaURL);
    } else {
        sendImageMessage(info.originalImage);
    }
    setIsInvisible(false);
}

// Has to clear the flag just as a finished pick does, or the screen would go on counting as
// invisible.
void ChatViewController::didCancel(media::ImagePicker& picker) {
    picker.dismissViewController(true);
    setIsInvisible(false);
}
