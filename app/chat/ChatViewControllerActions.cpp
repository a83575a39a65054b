// What the chat screen does with taps and presses on its messages: links, pictures, voices with the earpiece near the
// ear, locations, videos, resending, the long-press menu with copy and delete, and clearing the conversation.

#include "app/chat/ChatViewController.h"

#include <iostream>

#include "app/chat/EMAlertView.h"
#include "app/chat/EMChatBaseBubbleView.h"
#include "app/chat/EMChatViewCell.h"
#include "app/chat/MessageModel.h"
#include "app/chat/MessageReadManager.h"
#include "app/chat/UIResponderRouter.h"
#include "app/chat/UIViewControllerHUD.h"
#include "app/kit/KVRLocalizedStrings.h"
#include "platform/base/Dispatch.h"
#include "platform/base/LogLine.h"
#include "platform/media/AudioSession.h"
#include "platform/media/MoviePlayerViewController.h"
#include "platform/net/DownloadLimits.h"
#include "platform/sdk/im/Client.h"
#include "platform/ui/Application.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/Image.h"
#include "platform/ui/MenuController.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Pasteboard.h"
#include "platform/ui/ProgressHud.h"
#include "platform/ui/TableView.h"
#include "platform/ui/Window.h"

namespace {

// Gives null both when the key is absent and when the stored pointer is null, so the handlers it
// feeds check the model first and a malformed event is simply ignored.
std::shared_ptr<MessageModel> routedModel(const RouterUserInfo& userInfo) {
    const auto* model = routerValue<std::shared_ptr<MessageModel>>(userInfo, kRouterUserInfoMessageKey);
    return model ? *model : nullptr;
}

} // namespace

// Router events arrive here with their details packed in `info`. A payload that isn't router
// information goes to the base class; anything else is consumed, which the true result reports,
// even when no branch matches or the expected key is missing.
bool ChatViewController::handleRoutedEvent(const std::string& name, const std::any& info) {
    const RouterUserInfo* userInfo = routerUserInfo(info);
    if (!userInfo) return ui::ViewController::handleRoutedEvent(name, info);
    if (name == kRouterEventTextURLTapEventName) {
        if (const auto* url = routerValue<std::string>(*userInfo, kRouterUserInfoURLKey)) chatTextCellUrlPressed(*url);
    } else if (name == kRouterEventImageBubbleTapEventName) {
        chatImageCellBubblePressed(routedModel(*userInfo));
    } else if (name == kRouterEventChatCellVideoTapEventName) {
        chatVideoCellPressed(routedModel(*userInfo));
    } else if (name == kRouterEventAudioBubbleTapEventName) {
        chatAudioCellBubblePressed(routedModel(*userInfo));
    } else if (name == kRouterEventLocationBubbleTapEventName) {
        chatLocationCellBubblePressed(routedModel(*userInfo));
    } else if (name == kResendButtonTapEventName) {
        const auto* cell = routerValue<std::shared_ptr<EMChatViewCell>>(*userInfo, kShouldResendCell);
        // The pointer to the cell may be absent or may itself be null, hence the two checks. The
        // cell is handed over by reference, for the length of this call only.
        if (cell && *cell) resendMessageOfCell(**cell);
    }
    // Every other event (the head image, card taps) ends here without effect.
    return true;
}

// Links ------------------------------------------------------------------------------------------------------

void ChatViewController::chatTextCellUrlPressed(const std::string& url) {
    if (url.empty() || closed_) return;
    // Web pages, telephone numbers and mail addresses alike leave the app for the system's own handler.
    ui::Application::shared().openURL(url);
}

// Pictures ---------------------------------------------------------------------------------------------------

void ChatViewController::chatImageCellBubblePressed(const std::shared_ptr<MessageModel>& model) {
    // A closed chat or a message without a body does nothing. The body check has to come before
    // `front()`, which is undefined on an empty list.
    if (closed_ || !model || !model->message || model->message->bodies.empty()) return;
    const auto message = model->message;
    const auto& body = message->bodies.front();
    const auto kind = sdk::im::bodyType(body);
    if (kind != sdk::im::MessageBodyType::Image && kind != sdk::im::MessageBodyType::Video) return;
    // The thumbnail decides what the tap means. Without its file the tap only fetches the
    // thumbnail, for pictures and videos alike, and another tap is needed to open the picture. A
    // video whose thumbnail is present ends two checks below, because playing it is the work of
    // chatVideoCellPressed.
    const bool hasThumbnail = hasLocalFile(sdk::im::thumbnailAttachment(body));
    std::weak_ptr<ChatViewController> weakSelf = sharedSelf();
    auto& client = sdk::im::Client::shared();
    if (!hasThumbnail) {
        fetchThumbnail(message);
        return;
    }
    if (kind != sdk::im::MessageBodyType::Image) return;
    const auto* picture = sdk::im::mainAttachment(body);
    // With the full picture already on the device there is no progress display and no fetch: the
    // read acknowledgement goes out if shouldAckMessage still wants one, then the picture is read
    // and shown.
    if (hasLocalFile(picture)) {
        if (shouldAckMessage(message, true)) sendHasReadResponseForMessages({message});
        showPicture(picture->localPath);
        return;
    }
    UIViewControllerHUD::showHudInView(*this, view(), KVRLocalizedStrings::text("message.downloadingImage"));
    // The callback holds the message itself but the screen only weakly, so a running download does
    // not keep a chat alive. `closed_` is checked as well, since the object can outlive the
    // closing of the chat.
    client.fetchMessageAttachment(message, [weakSelf, message](const sdk::im::MessagePtr& fetched,
                                                               const std::optional<sdk::im::Error>& error) {
        auto self = weakSelf.lock();
        if (!self || self->closed_) return;
        UIViewControllerHUD::hideHud(*self);
        // The fetched message is preferred because it carries the new local path; the one tapped
        // stands in when the callback gets null. A result without a path counts as a failure even
        // when no error is given.
        const auto& source = fetched ? fetched : message;
        const auto* file = source->bodies.empty() ? nullptr : sdk::im::mainAttachment(source->bodies.front());
        if (error || !file || file->localPath.empty()) {
            self->showHint(KVRLocalizedStrings::text("message.imageFail"));
            return;
        }
        // Acknowledged only after the download has succeeded, so a picture that failed to arrive
        // is not reported as read. A later tap then gets another chance to fetch and acknowledge
        // it.
        if (self->shouldAckMessage(message, true)) self->sendHasReadResponseForMessages({message});
        self->showPicture(file->localPath);
    });
}

// Voices -----------------------------------------------------------------------------------------------------

void ChatViewController::chatAudioCellBubblePressed(const std::shared_ptr<MessageModel>& model) {
    if (closed_ || !model || !model->message || model->message->bodies.empty()) return;
    const auto message = model->message;
    const auto* voice = std::get_if<sdk::im::VoiceBody>(&message->bodies.front());
    if (!voice) return;
    const auto state = voice->audio.downloadStatus;
    // A failed download is started again only when there is no file. A voice marked Failed whose
    // file is on the device skips this branch and goes on to play. The retry does not play by
    // itself: the user has to tap again.
    if (!hasLocalFile(&voice->audio) && state == sdk::im::AttachmentDownloadStatus::Failed) {
        showHint(KVRLocalizedStrings::text("message.downloadingAudio"));
        sdk::im::Client::shared().fetchMessageAttachment(message);
        return;
    }
    if (state == sdk::im::AttachmentDownloadStatus::Downloading) {
        showHint(KVRLocalizedStrings::text("message.downloadingAudio"));
        return;
    }
    if (model->type != MessageModel::kTypeVoice) return;
    if (shouldAckMessage(message, true)) sendHasReadResponseForMessages({message});

    std::weak_ptr<ChatViewController> weakSelf = sharedSelf();
    // Handed to the read manager, which calls it with the voice that stops and the one that
    // starts; either may be null, and with both null nothing is redrawn. The whole table is
    // reloaded because the two voices sit in different rows.
    auto reloadRows = [weakSelf](const std::shared_ptr<MessageModel>& previous,
                                 const std::shared_ptr<MessageModel>& current) {
        auto self = weakSelf.lock();
        if (self && !self->closed_ && (previous || current) && self->tableView_) self->tableView_->reloadData();
    };
    auto& device = EMCDDeviceManager::sharedInstance();
    auto& reader = MessageReadManager::defaultManager();
    // The voice body held by the model wins over the one in the message. The same path is used for
    // the check below and for playing, so a second tap is recognised as the same sound.
    const std::string path = model->chatVoice ? model->chatVoice->audio.localPath : voice->audio.localPath;
    // Tapped again while its sound is being decoded: it plays once decoded.
    if (!model->isPlaying && device.isPreparingToPlay(path)) return;
    if (model->isPlaying) {
        // The playing voice tapped again: it stops.
        reader.prepareMessageAudioModel(model, reloadRows);
        // The proximity sensor is left on here. With the flag now false, proximitySensorChanged
        // turns it off the next time the phone is reported away from the ear.
        isPlayingAudio_ = false;
        return;
    }
    // The voice playing before stops now; this one shows as playing once its sound is decoded and starts.
    if (const auto previous = reader.stopMessageAudioModel()) reloadRows(previous, nullptr);
    isPlayingAudio_ = true;
    device.enableProximitySensor();
    // Runs once the sound is ready, which can be after the chat was closed. In that case the sound
    // is stopped at once, since no screen is left to show or control it.
    auto started = [weakSelf, model, reloadRows] {
        auto self = weakSelf.lock();
        if (!self || self->closed_) {
            EMCDDeviceManager::sharedInstance().stopPlaying();
            return;
        }
        MessageReadManager::defaultManager().prepareMessageAudioModel(model, reloadRows);
    };
    device.asyncPlayingWithPath(
        path,
        [weakSelf](const std::optional<ui::Error>&) {
            MessageReadManager::defaultManager().stopMessageAudioModel();
            base::dispatch::onMain([weakSelf] {
                auto self = weakSelf.lock();
                if (!self || self->closed_) return;
                if (self->tableView_) self->tableView_->reloadData();
                self->isPlayingAudio_ = false;
                EMCDDeviceManager::sharedInstance().disableProximitySensor();
            });
        },
        std::move(started));
}

void ChatViewController::proximitySensorChanged(bool isCloseToUser) {
    auto& session = media::AudioSession::shared();
    if (isCloseToUser) {
        // At the ear the sound comes from the earpiece.
        session.setCategory(media::AudioSessionCategory::PlayAndRecord);
    } else {
        session.setCategory(media::AudioSessionCategory::Playback);
        // The sensor stays on while a voice plays, so that the sound can move between earpiece and
        // speaker repeatedly. It is turned off only when the phone is away from the ear and
        // nothing is playing.
        if (!isPlayingAudio_) EMCDDeviceManager::sharedInstance().disableProximitySensor();
    }
    session.setActive(true);
}

// Locations --------------------------------------------------------------------------------------------------

void ChatViewController::chatLocationCellBubblePressed(const std::shared_ptr<MessageModel>& model) {
    if (closed_ || !model) return;
    isScrollToBottom_ = false;
    // The coordinates come from the row's model, not from the message body, so this handler needs
    // no message check as the others do.
    auto location = LocationViewController::initWithLocation({model->latitude, model->longitude});
    if (auto navigation = navigationController()) navigation->pushViewController(location, true);
}

// Videos -----------------------------------------------------------------------------------------------------

void ChatViewController::chatVideoCellPressed(const std::shared_ptr<MessageModel>& model) {
    if (closed_ || !model || !model->message || model->message->bodies.empty()) return;
    const auto message = model->message;
    const auto* video = std::get_if<sdk::im::VideoBody>(&message->bodies.front());
    if (!video) return;
    // A video follows the same path as a picture: a local file is acknowledged and played at once,
    // otherwise it is fetched first and acknowledged only when the fetch reports no error.
    if (hasLocalFile(&video->video)) {
        if (shouldAckMessage(message, true)) sendHasReadResponseForMessages({message});
        playVideoWithVideoPath(video->video.localPath);
        return;
    }
    UIViewControllerHUD::showHudInView(*this, view(), KVRLocalizedStrings::text("message.downloadingVideo"));
    std::weak_ptr<ChatViewController> weakSelf = sharedSelf();
    sdk::im::Client::shared().fetchMessageAttachment(
        message, [weakSelf, message](const sdk::im::MessagePtr& fetched, const std::optional<sdk::im::Error>& error) {
            auto self = weakSelf.lock();
            if (!self || self->closed_) return;
            UIViewControllerHUD::hideHud(*self);
            if (error) {
                self->showHint(KVRLocalizedStrings::text("message.videoFail"));
                return;
            }
            if (self->shouldAckMessage(message, true)) self->sendHasReadResponseForMessages({message});
            const auto& source = fetched ? fetched : message;
            const auto* file = source->bodies.empty() ? nullptr : sdk::im::mainAttachment(source->bodies.front());
            if (file && !file->localPath.empty()) self->playVideoWithVideoPath(file->localPath);
        });
}

void ChatViewController::playVideoWithVideoPath(const std::string& path) {
    if (closed_ || path.empty()) return;
    isScrollToBottom_ = false;
    auto player = media::MoviePlayerViewController::create(path);
    player->prepareToPlay();
    player->setMovieSourceType(media::MovieSourceType::File);
    presentViewController(player, true);
}

// Clearing the conversation -----------------------------------------------------------------------------------

void ChatViewController::removeAllMessages() {
    if (closed_) return;
    // An empty list gets a hint instead of a question, as there would be nothing to confirm.
    if (rows_.empty()) {
        showHint(KVRLocalizedStrings::text("message.noMessage"));
        return;
    }
    std::weak_ptr<ChatViewController> weakSelf = sharedSelf();
    EMAlertView::showAlertWithTitle(
        KVRLocalizedStrings::text("prompt"), KVRLocalizedStrings::text("sureToDelete"),
        [weakSelf](int buttonIndex, EMAlertView&) {
            auto self = weakSelf.lock();
            // Index 1 is the "ok" button, the first after "cancel"; any other index leaves the
            // conversation as it is. The chat may have been closed while the question was showing,
            // so that is checked again here.
            if (!self || self->closed_ || buttonIndex != 1) return;
            // The stored messages go first, then the rows, then the table is reloaded from the
            // emptied rows. Clearing the rows alone would let the messages come back with the next
            // page read from the store.
            if (self->conversation_) self->conversation_->removeAllMessages();
            self->rows_.removeAll();
            if (self->tableView_) self->tableView_->reloadData();
        },
        KVRLocalizedStrings::text("cancel"), {KVRLocalizedStrings::text("ok")});
}

// Long-press menu ---------------------------------------------------------------------------------------------

void ChatViewController::handleLongPress(ui::GestureRecognizer& recognizer) {
    // One press goes through several recognizer states. Acting on Began alone opens the menu once,
    // while the finger is still down, and not again when it moves or lifts.
    if (closed_ || recognizer.state() != ui::GestureRecognizerState::Began || rows_.empty() || !tableView_) return;
    const auto indexPath = tableView_->indexPathForRowAtPoint(recognizer.locationInView(tableView_.get()));
    // The negative check must precede the cast: -1 turned into an unsigned index would become a
    // huge number.
    if (!indexPath || indexPath->row < 0) return;
    const auto row = static_cast<std::size_t>(indexPath->row);
    const auto model = rows_.modelAt(row);
    // A row without a message model gets no menu.
    if (!model) return;
    showMenu(row, model);
}

void ChatViewController::showMenu(std::size_t row, const std::shared_ptr<MessageModel>& model) {
    // The cast yields null for a row that has no cell at the moment or whose cell is not a message
    // cell. Returning here leaves `longPressModel_` as it was.
    auto cell = std::dynamic_pointer_cast<EMChatViewCell>(tableView_->cellForRow({0, static_cast<int>(row)}));
    if (!cell) return;
    cell->becomeFirstResponder();
    longPressModel_ = model;
    std::weak_ptr<ChatViewController> weakSelf = sharedSelf();
    std::vector<ui::MenuItem> items;
    // Copy is offered for texts only, so a text gets two items, copy and delete, and any other
    // message just delete.
    if (model->type == MessageModel::kTypeText) {
        items.push_back({KVRLocalizedStrings::text("copy"), [weakSelf] {
                             if (auto self = weakSelf.lock()) self->copyMenuAction();
                         }});
    }
    items.push_back({KVRLocalizedStrings::text("delete"), [weakSelf] {
                         if (auto self = weakSelf.lock()) self->deleteMenuAction();
                     }});
    auto& menu = ui::MenuController::shared();
    menu.setMenuItems(std::move(items));
    const auto bubble = cell->bubbleView();
    // The rectangle must be given in the coordinates of the view passed with it. A bubble's frame
    // is relative to its superview, while the cell's bounds are relative to the cell itself, which
    // serves when there is no placed bubble.
    if (bubble && bubble->superview()) {
        menu.setTargetRect(bubble->frame(), bubble->superview());
    } else {
        menu.setTargetRect(cell->bounds(), cell);
    }
    menu.setMenuVisible(true, true);
}

void ChatViewController::inputTextViewWillBeginEditing(XHMessageTextView&) {
    // The text input's own edit menu shows without the message menu's items.
    longPressModel_.reset();
    auto& menu = ui::MenuController::shared();
    // The menu controller is shared across the application, so items left in it would still be
    // there when the text input uses it.
    menu.setMenuItems({});
    menu.setMenuVisible(false, false);
}

void ChatViewController::hideMenu() {
    // Without a remembered row the shared menu may belong to something else, such as the text
    // input, and is left alone. The same holds once the remembered model has been destroyed.
    if (longPressModel_.expired()) return;
    longPressModel_.reset();
    ui::MenuController::shared().setMenuVisible(false, true);
}

void ChatViewController::copyMenuAction() {
    // The model is locked before the reset, so it stays alive through this call while the screen
    // already forgets it; one press thus leads to at most one action.
    const auto model = longPressModel_.lock();
    longPressModel_.reset();
    if (!model || closed_) return;
    // The row is looked up now: rows that came in since the press may have moved it.
    const auto row = rows_.indexOfModel(*model);
    if (row && *row > 0) ui::Pasteboard::general().setString(model->content);
}

void ChatViewController::deleteMenuAction() {
    const auto model = longPressModel_.lock();
    longPressModel_.reset();
    if (!model || closed_) return;
    const auto row = rows_.indexOfModel(*model);
    // Nothing is deleted when the message has left the list since the press, or when it sits in
    // row 0.
    if (!row || *row == 0) return;
    if (conversation_ && model->message) conversation_->removeMessage(model->message->messageId);
    // The rows change before the table is told, because the table's row count after the update has
    // to agree with them. More than one index can come back: for 3 and 4, both rows fade out in
    // the same update.
    const auto removed = rows_.removeMessageRow(*row);
    if (!tableView_ || removed.empty()) return;
    std::vector<ui::IndexPath> paths;
    for (const auto index : removed) paths.push_back({0, static_cast<int>(index)});
    tableView_->beginUpdates();
    tableView_->deleteRows(paths, ui::TableViewRowAnimation::Fade);
    tableView_->endUpdates();
}

// Hints ------------------------------------------------------------------------------------------------------

void ChatViewController::showHint(const std::string& text) { UIViewControllerHUD::showHint(*this, text); }

void ChatViewController::showPicture(const std::string& path) {
    // Numbers each request on the screen's side before the work leaves for the background. If two
    // taps get 5 and 6, the result of 5 finds the counter at 6 and is dropped, even when it
    // finishes last.
    const std::uint64_t request = ++pictureRequests_;
    std::weak_ptr<ChatViewController> weakSelf = sharedSelf();
    // A photo of the chat (sent or downloaded) comes from outside: read within the chat photos' cap and decoded off
    // the main thread, whatever its pixels cost.
    base::dispatch::background([weakSelf, request, path] {
        auto picture = ui::Image::fromFile(path, 1.0, net::DownloadLimits::kChatPhotoBytes);
        if (picture) picture->bitmap().prepareForDrawing(); // still in this thread's hands alone
        base::dispatch::onMain([weakSelf, request, path, picture = std::move(picture)] {
            const auto self = weakSelf.lock();
            if (!self || self->closed_ || request != self->pictureRequests_) return;
            if (!picture) {
                // Only the length of the path is logged, not the path itself, and the user sees no
                // hint for it.
                std::cerr << base::LogLine("chat: a picture that cannot be read, its path of")
                                 .count(static_cast<std::int64_t>(path.size()))
                                 .words(" characters")
                                 .str()
                          << "\n";
                return;
            }
            // Cleared just before another screen covers the chat, as is done when a location or a
            // video is opened.
            self->isScrollToBottom_ = false;
            MessageReadManager::defaultManager().showBrowserWithImages({picture}, *self);
        });
    });
}
