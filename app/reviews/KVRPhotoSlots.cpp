/*
 * Carries a tap on a slot through the sheet and the album or camera to a changed photo list. The
 * slot's index waits in pickingIndex_ from the moment a picker is presented until it finishes, so
 * only one picker may be open at a time. Both pickers' results end in place, which applies the
 * slot rules and reports the change. A shared_ptr must own the object, since the sheet's actions
 * and the pickers' delegates refer to it weakly.
 */
#include "app/reviews/KVRPhotoSlots.h"

#include "platform/ui/AlertAction.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/Image.h"
#include "platform/ui/View.h"
#include "platform/ui/ViewController.h"

void KVRPhotoSlots::tapSlot(std::size_t index) {
    auto presenter = presenter_.lock();
    if (!presenter || index >= slotCount_) return;
    presenter->view()->endEditing(true);
    auto sheet = ui::AlertController::create("", "", ui::AlertControllerStyle::ActionSheet);
    std::weak_ptr<KVRPhotoSlots> weak = weak_from_this();
    sheet->addAction(ui::AlertAction::create(kAlbumTitle, ui::AlertActionStyle::Default, [weak, index](ui::AlertAction&) {
        auto self = weak.lock();
        if (!self) return;
        // The allowance is worked out when the album is chosen, so it fits the photos held then,
        // not those held when the sheet opened.
        if (const std::size_t allowed = self->albumAllowance(index)) self->pickPhotos(allowed, index);
    }));
    sheet->addAction(ui::AlertAction::create(kCameraTitle, ui::AlertActionStyle::Default, [weak, index](ui::AlertAction&) {
        if (auto self = weak.lock()) self->takePhoto(index);
    }));
    sheet->addAction(ui::AlertAction::create(kCancelTitle, ui::AlertActionStyle::Cancel));
    presenter->presentViewController(sheet, true);
}

// With two photos in six slots, index 1 gives 1, index 2 gives 4 and index 3 gives 0. With six
// photos, index 6 equals the size but fails the second test and gives 0.
std::size_t KVRPhotoSlots::albumAllowance(std::size_t index) const {
    if (index < photos_.size()) return 1;
    if (index == photos_.size() && photos_.size() < slotCount_) return slotCount_ - photos_.size();
    return 0;
}

void KVRPhotoSlots::pickPhotos(std::size_t count, std::size_t index) {
    auto presenter = presenter_.lock();
    if (!presenter || count == 0) return;
    // Set only after the checks, so a refused call leaves the index of an earlier picker as it
    // was.
    pickingIndex_ = index;
    auto picker = media::MultiPhotoPicker::create();
    picker->setMaximumNumberOfSelection(count);
    picker->setFilter(media::PhotoPickerFilter::Pictures);
    picker->setDelegate(std::weak_ptr<media::MultiPhotoPickerDelegate>(shared_from_this()));
    presenter->presentViewController(picker, true);
}

void KVRPhotoSlots::takePhoto(std::size_t index) {
    auto presenter = presenter_.lock();
    if (!presenter) return;
    pickingIndex_ = index;
    auto camera = media::ImagePicker::create();
    camera->setSourceType(media::ImagePickerSourceType::Camera);
    camera->setDelegate(std::weak_ptr<media::ImagePickerDelegate>(shared_from_this()));
    presenter->presentViewController(camera, true);
}

// Judges the index against the photos held when the picker finishes. Null images never enter the
// list.
void KVRPhotoSlots::place(const std::vector<std::shared_ptr<ui::Image>>& images, std::size_t index) {
    bool changed = false;
    if (index < photos_.size()) {
        // A replacement looks at the first image alone; if that is null, nothing changes, even
        // when later ones are usable.
        if (!images.empty() && images.front()) {
            photos_[index] = images.front();
            changed = true;
        }
    } else if (index == photos_.size()) {
        for (const auto& image : images) {
            // Images beyond the limit are passed over: with five of six slots filled, three new
            // images add one.
            if (!image || photos_.size() >= slotCount_) continue;
            photos_.push_back(image);
            changed = true;
        }
    }
    // A photo for an inactive slot is dropped.
    if (changed && onChange_) onChange_();
}

void KVRPhotoSlots::didFinishPickingPhotos(media::MultiPhotoPicker& picker,
                                           const std::vector<media::PickedPhoto>& picked) {
    picker.dismissViewController(true);
    std::vector<std::shared_ptr<ui::Image>> images;
    for (const auto& photo : picked) {
        // Items without an image are left out here, so a replacement gets the first usable photo.
        if (photo.image) images.push_back(photo.image);
    }
    place(images, pickingIndex_);
}

void KVRPhotoSlots::didCancel(media::MultiPhotoPicker& picker) { picker.dismissViewController(true); }

void KVRPhotoSlots::didFinishPickingMedia(media::ImagePicker& picker, const media::ImagePickerInfo& info) {
    picker.dismissViewController(true);
    // A missing original image arrives as null, which place ignores.
    place({info.originalImage}, pickingIndex_);
}

void KVRPhotoSlots::didCancel(media::ImagePicker& picker) { picker.dismissViewController(true); }
