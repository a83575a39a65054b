#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <vector>

#include "platform/media/ImagePicker.h"
#include "platform/media/MultiPhotoPicker.h"

namespace ui {
class Image;
class ViewController;
} // namespace ui

// The photos of a form's photo grid (the review's six slots, the after-sales application's three tiles) and how a
// tap on a slot changes them. With n photos, slots below n hold them, slot n adds one and the slots after it are
// inactive. A tap asks "相册" (the multi-photo picker), "拍照" (the camera) or "取消": from the album the add slot
// takes up to the free places (appended in pick order) and a photo slot one photo that replaces it; the camera's
// photo is appended or replaces likewise. An inactive slot opens no album, and a camera photo taken from it is
// dropped. Photos are never removed, only replaced.
class KVRPhotoSlots : public media::MultiPhotoPickerDelegate,
                      public media::ImagePickerDelegate,
                      public std::enable_shared_from_this<KVRPhotoSlots> {
public:
    static constexpr const char* kAlbumTitle = "相册";
    static constexpr const char* kCameraTitle = "拍照";
    static constexpr const char* kCancelTitle = "取消";

    explicit KVRPhotoSlots(std::size_t slotCount) : slotCount_(slotCount) {}

    std::size_t slotCount() const { return slotCount_; }
    const std::vector<std::shared_ptr<ui::Image>>& photos() const { return photos_; }
    std::vector<std::shared_ptr<ui::Image>>& photos() { return photos_; }

    // The screen that presents the sheet and the pickers (not owned).
    void setPresenter(std::weak_ptr<ui::ViewController> presenter) { presenter_ = std::move(presenter); }
    // Called after every change of the photos.
    void setOnChange(std::function<void()> onChange) { onChange_ = std::move(onChange); }

    // A tap on slot `index`: ends editing on the presenting screen and shows the sheet there.
    void tapSlot(std::size_t index);
    // "相册" for a slot: the picker allows `count` photos.
    void pickPhotos(std::size_t count, std::size_t index);
    // "拍照" for a slot.
    void takePhoto(std::size_t index);
    // How many photos the album may give a slot (0: it opens no album).
    std::size_t albumAllowance(std::size_t index) const;

    void didFinishPickingPhotos(media::MultiPhotoPicker& picker, const std::vector<media::PickedPhoto>& photos) override;
    void didCancel(media::MultiPhotoPicker& picker) override;
    void didFinishPickingMedia(media::ImagePicker& picker, const media::ImagePickerInfo& info) override;
    void didCancel(media::ImagePicker& picker) override;

private:
    void place(const std::vector<std::shared_ptr<ui::Image>>& images, std::size_t index);

    std::size_t slotCount_;
    std::vector<std::shared_ptr<ui::Image>> photos_;
    std::weak_ptr<ui::ViewController> presenter_;
    std::function<void()> onChange_;
    std::size_t pickingIndex_ = 0;
};
