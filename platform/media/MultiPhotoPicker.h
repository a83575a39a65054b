#pragma once

#include <cstddef>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/CollectionView.h"
#include "platform/ui/CollectionViewDataSource.h"
#include "platform/ui/CollectionViewDelegate.h"
#include "platform/ui/Image.h"
#include "platform/ui/ViewController.h"

namespace ui {
class Button;
class Label;
} // namespace ui

namespace media {

// One item the user picked from the photo library: its picture (nothing for a video) and its library file.
struct PickedPhoto {
    std::shared_ptr<ui::Image> image;
    std::filesystem::path referencePath;
    bool isVideo = false;
};

// What the library offers in the picker.
enum class PhotoPickerFilter { Pictures, PicturesAndVideos };

class MultiPhotoPicker;

// Hears how picking ended. Both methods are optional; by default the picker is dismissed (animated).
class MultiPhotoPickerDelegate {
public:
    virtual ~MultiPhotoPickerDelegate() = default;
    // The items in the order the user picked them (never more than the maximum).
    virtual void didFinishPickingPhotos(MultiPhotoPicker& picker, const std::vector<PickedPhoto>& photos);
    virtual void didCancel(MultiPhotoPicker& picker);
};

// The photo-library picker that takes several photos at once, presented modally: a grid of the library (the same
// folder ImagePicker reads, "<home>/Media/PhotoLibrary", in name order) where a tap picks a photo (its tile shows
// its place in the pick order) or puts it back, up to a maximum; "完成" hands the photos over in pick order,
// "取消" closes without any. Tiles are named "photo<N>" (N the library index), the buttons "photoPickerDone" and
// "photoPickerCancel", so a script can tap them as a person would.
//
// Tests and scripts may also answer for the user, as with ImagePicker: a scripted answer (setNextPicks /
// setNextPickImages / setNextCancel) is given on the next run-loop turn after a picker has appeared; more photos
// than the maximum are cut to the maximum. A picker answers once per appearance. Main-thread use.
class MultiPhotoPicker : public ui::ViewController,
                         public ui::CollectionViewDataSource,
                         public ui::CollectionViewDelegate {
public:
    static constexpr const char* kTitle = "照片";
    static constexpr const char* kCancelTitle = "取消";
    static constexpr const char* kDoneTitle = "完成";
    static constexpr const char* kEmptyText = "相册里没有照片";
    static constexpr const char* kTooManyFormat = "最多只能选择%zu张照片";
    static constexpr int kColumns = 4;

    MultiPhotoPicker() = default;
    static std::shared_ptr<MultiPhotoPicker> create();
    std::string typeName() const override { return "MultiPhotoPicker"; }

    // The library items offered under a filter, in name order: pictures, and with videos also ".mp4" and ".mov"
    // files.
    static std::vector<std::filesystem::path> libraryItems(PhotoPickerFilter filter);

    // --- Settings (before the picker appears).
    std::size_t maximumNumberOfSelection() const { return maximum_; }
    // At least 1.
    void setMaximumNumberOfSelection(std::size_t maximum) { maximum_ = maximum == 0 ? 1 : maximum; }
    PhotoPickerFilter filter() const { return filter_; }
    void setFilter(PhotoPickerFilter filter) { filter_ = filter; }
    void setDelegate(std::weak_ptr<MultiPhotoPickerDelegate> delegate) { delegate_ = std::move(delegate); }
    std::shared_ptr<MultiPhotoPickerDelegate> delegate() const { return delegate_.lock(); }

    // --- The user's actions; false (and nothing happens) once the picker has answered.
    // Picks the library item at `index`, or puts it back when already picked. Refused at the maximum and for an
    // index out of range or an unreadable picture.
    bool togglePhotoAt(std::size_t index);
    // Hands the picked items over (also none); the done button does this.
    bool finish();
    bool cancel();
    bool hasAnswered() const { return answered_; }
    // Library indexes in pick order.
    const std::vector<std::size_t>& pickedIndexes() const { return picked_; }

    // --- Scripted answers for the next picker that appears.
    static void setNextPicks(std::vector<std::size_t> libraryIndexes);
    static void setNextPickImages(std::vector<std::shared_ptr<ui::Image>> images);
    static void setNextCancel();
    // No scripted answer.
    static void resetForTesting();

    void loadView() override;
    void viewDidAppear(bool animated) override;

    int numberOfItems(ui::CollectionView& collectionView, int section) override;
    std::shared_ptr<ui::CollectionViewCell> cellForItem(ui::CollectionView& collectionView,
                                                        const ui::IndexPath& indexPath) override;
    void didSelectItem(ui::CollectionView& collectionView, const ui::IndexPath& indexPath) override;

private:
    void answer(std::vector<PickedPhoto> photos);
    void refreshDoneButton();

    std::size_t maximum_ = 1;
    PhotoPickerFilter filter_ = PhotoPickerFilter::Pictures;
    std::weak_ptr<MultiPhotoPickerDelegate> delegate_;
    std::vector<std::filesystem::path> items_;
    std::vector<std::size_t> picked_;
    bool answered_ = false;
    std::shared_ptr<ui::CollectionView> grid_;
    std::shared_ptr<ui::Button> doneButton_;
    std::shared_ptr<ui::Label> emptyLabel_;
};

} // namespace media
