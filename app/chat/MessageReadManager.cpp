/*
 * Shows pictures in a full-screen browser and keeps track of which voice message is marked as
 * playing. The two jobs share one instance but no state. For pictures, showBrowserWithImages fills
 * the photo list, and the browser, made on first use and then reused, reads it back through the
 * delegate methods. For voices, prepareMessageAudioModel switches the current model on or off and
 * stopMessageAudioModel clears it.
 */
#include "app/chat/MessageReadManager.h"

#include <nlohmann/json.hpp>

#include "app/chat/EMCDDeviceManager.h"
#include "app/chat/MessageModel.h"
#include "platform/media/ImagePicker.h"
#include "platform/sdk/im/Client.h"
#include "platform/ui/Image.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/ViewController.h"

namespace {

// The "isPlayed" mark counts as set when it is true or a number other than 0.
bool isMarkedPlayed(const base::Json& ext) {
    if (!ext.is_object()) return false;
    auto it = ext.find(MessageReadManager::kIsPlayedKey);
    if (it == ext.end()) return false;
    // A value of another type, such as the string "1" or null, falls through and counts as not
    // played.
    if (it->is_boolean()) return it->get<bool>();
    if (it->is_number()) return it->get<double>() != 0;
    return false;
}

} // namespace

// The instance is held by a shared_ptr because photoBrowser() passes weak_from_this() as the
// delegate, which would be empty for an object that no shared_ptr owns.
MessageReadManager& MessageReadManager::defaultManager() {
    // Made once, whichever thread asks first.
    static const std::shared_ptr<MessageReadManager> manager = std::make_shared<MessageReadManager>();
    return *manager;
}

std::shared_ptr<ui::PhotoBrowser> MessageReadManager::photoBrowser() {
    if (!photoBrowser_) {
        photoBrowser_ = ui::PhotoBrowser::initWithDelegate(weak_from_this());
        photoBrowser_->displayActionButton = true;
        photoBrowser_->displayNavArrows = true;
        photoBrowser_->displaySelectionButtons = false;
        photoBrowser_->alwaysShowControls = false;
        photoBrowser_->zoomPhotosToFill = true;
        photoBrowser_->enableGrid = false;
        photoBrowser_->startOnGrid = false;
        photoBrowser_->setCurrentPhotoIndex(0);
        // The action button saves the picture in the photo album.
        ui::PhotoBrowser::setSaveHandler([](const ui::Image& image) {
            return media::ImagePicker::saveImageToPhotosAlbum(image);
        });
    }
    return photoBrowser_;
}

std::shared_ptr<ui::NavigationController> MessageReadManager::photoNavigationController() {
    if (!photoNavigationController_) {
        photoNavigationController_ = ui::NavigationController::create(photoBrowser());
        photoNavigationController_->setModalTransitionStyle(ui::ModalTransitionStyle::CrossDissolve);
    }
    // The browser outlives a single showing, so it has to read the photo list again each time.
    // Callers must therefore fill photos_ before they ask for the controller.
    photoBrowser()->reloadData();
    return photoNavigationController_;
}

// A non-empty list replaces the photos, leaving out null pictures and empty URLs: a picture, a
// null picture and "" give one photo. An empty list keeps the photos of the previous call.
void MessageReadManager::showBrowserWithImages(const std::vector<BrowserItem>& images,
                                               ui::ViewController& viewController) {
    if (!images.empty()) {
        photos_.clear();
        for (const auto& item : images) {
            if (const auto* image = std::get_if<std::shared_ptr<ui::Image>>(&item)) {
                if (*image) photos_.push_back(ui::PhotoBrowserPhoto::photoWithImage(*image));
            } else if (const auto* url = std::get_if<std::string>(&item); url && !url->empty()) {
                photos_.push_back(ui::PhotoBrowserPhoto::photoWithURL(*url));
            }
        }
    }
    auto navigation = photoNavigationController();
    // The reused browser may still stand at the photo viewed last, so it goes back to the first.
    photoBrowser()->setCurrentPhotoIndex(0);
    viewController.presentViewController(navigation, true);
}

std::size_t MessageReadManager::numberOfPhotosInPhotoBrowser(ui::PhotoBrowser&) {
    return photos_.size();
}

std::shared_ptr<ui::PhotoBrowserPhoto> MessageReadManager::photoAtIndex(ui::PhotoBrowser&, std::size_t index) {
    // An index past the end gives nullptr instead of reading outside the list.
    return index < photos_.size() ? photos_[index] : nullptr;
}

// Works as a toggle and returns true when the caller is to start playback, which this method does
// not do itself. With A playing, a tap on B clears A's flag, sets B's, reports (A, B) and returns
// true; a second tap on B stops the device, reports (B, nullptr) and returns false. Models that
// are not voice messages change nothing and get no callback.
bool MessageReadManager::prepareMessageAudioModel(const std::shared_ptr<MessageModel>& model,
                                                  const AudioUpdate& updateViewCompletion) {
    if (!model || model->type != MessageModel::kTypeVoice) return false;
    // Kept before the member is overwritten, since the callback needs the earlier model to update
    // its row.
    const std::shared_ptr<MessageModel> previous = audioMessageModel_;
    audioMessageModel_ = model;
    std::shared_ptr<MessageModel> current;
    bool startsPlaying = false;
    if (model->isPlaying) {
        // The playing voice tapped again: it stops.
        model->isPlaying = false;
        audioMessageModel_.reset();
        EMCDDeviceManager::sharedInstance().stopPlaying();
    } else {
        model->isPlaying = true;
        if (previous && previous != model) previous->isPlaying = false;
        if (!model->isPlayed) {
            model->isPlayed = true;
            const auto& message = model->message;
            // The model's flag dates from when it was made, so the live "ext" is checked again and
            // a mark already there causes no second write. An "ext" that is not an object is left
            // alone.
            if (message && message->ext().is_object() && !isMarkedPlayed(message->ext())) {
                // The mark goes into a copy of the whole "ext", so its other keys survive when
                // setExt replaces it.
                base::Json ext = message->ext();
                ext[kIsPlayedKey] = true;
                message->setExt(std::move(ext));
                sdk::im::Client::shared().updateMessageExt(message);
            }
        }
        current = model;
        startsPlaying = true;
    }
    if (updateViewCompletion) updateViewCompletion(previous, current);
    return startsPlaying;
}

// Forgets the current voice and returns its model only if it was marked as playing, so a caller
// can tell whether a row changed. Only the flag is cleared here; the audio device is not touched.
std::shared_ptr<MessageModel> MessageReadManager::stopMessageAudioModel() {
    if (!audioMessageModel_ || audioMessageModel_->type != MessageModel::kTypeVoice) return nullptr;
    std::shared_ptr<MessageModel> model = std::move(audioMessageModel_);
    audioMessageModel_.reset();
    // Read before the flag is cleared, as the return value depends on it.
    const bool wasPlaying = model->isPlaying;
    model->isPlaying = false;
    return wasPlaying ? model : nullptr;
}

// The next use builds a new browser and navigation controller; the save handler, set on the class
// and not on one browser, stays.
void MessageReadManager::resetForTesting() {
    photos_.clear();
    photoBrowser_.reset();
    photoNavigationController_.reset();
    audioMessageModel_.reset();
}
