/*
 * Shows the photo library as a grid and hands the chosen items to a delegate exactly in pick
 * order. loadView reads the library into items_ once, and picked_ holds indexes into that list, so
 * the two must stay in step. Taps reach togglePhotoAt through didSelectItem, and the buttons call
 * finish or cancel. Those, like a scripted answer taken in viewDidAppear, end in one delegate
 * callback, with answered_ blocking a second one until the picker appears again.
 */
#include "platform/media/MultiPhotoPicker.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <optional>
#include <system_error>
#include <variant>

#include "platform/base/RunLoop.h"
#include "platform/media/ImagePicker.h"
#include "platform/ui/Button.h"
#include "platform/ui/CollectionViewCell.h"
#include "platform/ui/CollectionViewFlowLayout.h"
#include "platform/ui/Font.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/Screen.h"
#include "platform/ui/Toast.h"

namespace media {

namespace {

struct ScriptedPicks {
    std::vector<std::size_t> indexes;
};
// Pictures handed over directly, without going through the library or picked_.
struct ScriptedImages {
    std::vector<std::shared_ptr<ui::Image>> images;
};
struct ScriptedCancel {};
using MultiPickerAnswer = std::variant<ScriptedPicks, ScriptedImages, ScriptedCancel>;

// One slot shared by all pickers: setting a new answer replaces one that has not been taken yet.
std::optional<MultiPickerAnswer>& nextMultiPickerAnswer() {
    static std::optional<MultiPickerAnswer> next;
    return next;
}

// Goes by the extension alone, in any letter case: "CLIP.MOV" gives ".mov" and counts as a video.
// The lambda takes an unsigned char because std::tolower is undefined for negative char values.
bool isVideoFile(const std::filesystem::path& path) {
    std::string extension = path.extension().string();
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return extension == ".mp4" || extension == ".mov";
}

constexpr const char* kMultiPickerTileIdentifier = "MultiPhotoPickerTile";
ui::Color pickRed() { return ui::Color::fromRGB255(253, 98, 98); }

// A library tile: the picture filling it and, once picked, a badge with its place in the pick order.
class MultiPhotoPickerTile : public ui::CollectionViewCell {
public:
    MultiPhotoPickerTile() {
        picture = ui::ImageView::create();
        picture->setContentMode(ui::ContentMode::ScaleAspectFill);
        picture->setClipsToBounds(true);
        picture->setBackgroundColor(ui::Color::fromRGB255(235, 235, 235));
        contentView()->addSubview(picture);
        badge = ui::Label::create();
        badge->setFont(ui::Font::boldSystemFont(13));
        badge->setTextColor(ui::Color::white());
        badge->setTextAlignment(ui::TextAlignment::Center);
        badge->setBackgroundColor(pickRed());
        // Half of the badge's 22-point side, which makes it a circle.
        badge->setCornerRadius(11);
        badge->setClipsToBounds(true);
        badge->setHidden(true);
        contentView()->addSubview(badge);
    }
    std::string typeName() const override { return "MultiPhotoPickerTile"; }
    void layoutSubviews() override {
        ui::CollectionViewCell::layoutSubviews();
        picture->setFrame(contentView()->bounds());
        const double width = contentView()->bounds().width();
        // 26 is the 22-point badge plus a 4-point margin: in a tile 91 wide it starts at 65 and
        // ends at 87.
        badge->setFrame({width - 26, 4, 22, 22});
    }

    std::shared_ptr<ui::ImageView> picture;
    std::shared_ptr<ui::Label> badge;
};

} // namespace

// Used when there is no delegate or it does not override this. An override replaces the dismissal,
// so it has to close the picker itself.
void MultiPhotoPickerDelegate::didFinishPickingPhotos(MultiPhotoPicker& picker, const std::vector<PickedPhoto>&) {
    picker.dismissViewController(true);
}

void MultiPhotoPickerDelegate::didCancel(MultiPhotoPicker& picker) { picker.dismissViewController(true); }

std::shared_ptr<MultiPhotoPicker> MultiPhotoPicker::create() { return std::make_shared<MultiPhotoPicker>(); }

std::vector<std::filesystem::path> MultiPhotoPicker::libraryItems(PhotoPickerFilter filter) {
    std::vector<std::filesystem::path> items = ImagePicker::photoLibraryPhotos();
    if (filter == PhotoPickerFilter::PicturesAndVideos) {
        // The error_code overloads keep an unreadable folder from throwing: the loop then ends and
        // the items found so far are returned.
        std::error_code error;
        std::filesystem::directory_iterator it(ImagePicker::photoLibraryFolder(), error);
        for (; !error && it != std::filesystem::directory_iterator(); it.increment(error)) {
            std::error_code fileError;
            if (it->is_regular_file(fileError) && isVideoFile(it->path())) items.push_back(it->path());
        }
        // Videos were appended after the pictures, so the whole list is sorted again to mix both
        // by path.
        std::sort(items.begin(), items.end());
    }
    return items;
}

void MultiPhotoPicker::loadView() {
    const ui::Rect screen = ui::Screen::main().bounds();
    const double W = screen.width();
    auto root = ui::View::create(screen);
    root->setBackgroundColor(ui::Color::white());
    setView(root);
    // Read once per view load. Before this items_ is empty, so togglePhotoAt refuses every index.
    items_ = libraryItems(filter_);

    auto bar = ui::View::create({0, 0, W, 64});
    bar->setBackgroundColor(ui::Color::fromRGB255(248, 248, 248));
    root->addSubview(bar);
    auto title = ui::Label::create({W / 2 - 80, 20, 160, 44});
    title->setText(kTitle);
    title->setFont(ui::Font::boldSystemFont(17));
    title->setTextAlignment(ui::TextAlignment::Center);
    bar->addSubview(title);
    // The picker owns its views and they own these actions, so a strong capture would be a cycle
    // that keeps the picker alive. shared_from_this needs the picker to be held by a shared_ptr,
    // as create() does.
    std::weak_ptr<MultiPhotoPicker> weak = std::static_pointer_cast<MultiPhotoPicker>(shared_from_this());
    auto cancelButton = ui::Button::create(ui::ButtonType::Custom, {8, 20, 60, 44});
    cancelButton->setTitle(std::string(kCancelTitle));
    cancelButton->setTitleColor(ui::Color::fromRGB255(56, 49, 49));
    cancelButton->setAccessibilityIdentifier("photoPickerCancel");
    cancelButton->addAction(ui::ControlEvent::TouchUpInside, [weak](ui::Control&) {
        if (auto self = weak.lock()) self->cancel();
    });
    bar->addSubview(cancelButton);
    doneButton_ = ui::Button::create(ui::ButtonType::Custom, {W - 98, 20, 90, 44});
    doneButton_->setTitleColor(pickRed());
    doneButton_->setTitleColor(ui::Color::fromRGB255(180, 180, 180), ui::ControlState::Disabled);
    doneButton_->setAccessibilityIdentifier("photoPickerDone");
    doneButton_->addAction(ui::ControlEvent::TouchUpInside, [weak](ui::Control&) {
        if (auto self = weak.lock()) self->finish();
    });
    bar->addSubview(doneButton_);
    auto line = ui::View::create({0, 63.5, W, 0.5});
    line->setBackgroundColor(ui::Color::fromRGB255(210, 210, 210));
    bar->addSubview(line);

    constexpr double kGap = 2;
    // Four tiles have five gaps, counting both edges. At a width of 375 this is (375 - 10) / 4 =
    // 91.25, floored to 91, so a row takes 374 and the fourth tile still fits.
    const double side = std::floor((W - kGap * (kColumns + 1)) / kColumns);
    auto layout = std::make_shared<ui::CollectionViewFlowLayout>();
    layout->setItemSize({side, side});
    layout->setMinimumInteritemSpacing(kGap);
    layout->setMinimumLineSpacing(kGap);
    layout->setSectionInset({kGap, kGap, kGap, kGap});
    grid_ = ui::CollectionView::create({0, 64, W, screen.height() - 64}, layout);
    grid_->setBackgroundColor(ui::Color::white());
    grid_->setAccessibilityIdentifier("photoPickerGrid");
    grid_->registerCell(kMultiPickerTileIdentifier, [](const std::string&) { return std::make_shared<MultiPhotoPickerTile>(); });
    grid_->setDataSource(std::weak_ptr<ui::CollectionViewDataSource>(weak.lock()));
    grid_->setDelegate(std::weak_ptr<ui::CollectionViewDelegate>(weak.lock()));
    root->addSubview(grid_);

    emptyLabel_ = ui::Label::create({0, 200, W, 30});
    emptyLabel_->setText(kEmptyText);
    emptyLabel_->setFont(ui::Font::systemFont(15));
    emptyLabel_->setTextColor(ui::Color::fromRGB255(160, 160, 160));
    emptyLabel_->setTextAlignment(ui::TextAlignment::Center);
    emptyLabel_->setHidden(!items_.empty());
    root->addSubview(emptyLabel_);
    refreshDoneButton();
}

// Shows the count against the maximum, "完成(2/9)" for two picks of nine, and disables the button
// while nothing is picked. It has to run after each change to picked_.
void MultiPhotoPicker::refreshDoneButton() {
    if (!doneButton_) return;
    char title[64];
    std::snprintf(title, sizeof title, "%s(%zu/%zu)", kDoneTitle, picked_.size(), maximum_);
    doneButton_->setTitle(std::string(title));
    doneButton_->setEnabled(!picked_.empty());
}

int MultiPhotoPicker::numberOfItems(ui::CollectionView&, int) {
    // The cap keeps the conversion to int in range.
    return static_cast<int>(std::min<std::size_t>(items_.size(), 100000));
}

// Sets up a tile from items_ and picked_ alone. Tiles are reused, so the picture, the badge and
// the identifier are each set again here, whatever the tile showed before.
std::shared_ptr<ui::CollectionViewCell> MultiPhotoPicker::cellForItem(ui::CollectionView& collectionView,
                                                                      const ui::IndexPath& indexPath) {
    auto tile = std::dynamic_pointer_cast<MultiPhotoPickerTile>(
        collectionView.dequeueReusableCell(kMultiPickerTileIdentifier, indexPath));
    if (!tile) tile = std::make_shared<MultiPhotoPickerTile>();
    const auto index = static_cast<std::size_t>(indexPath.item());
    tile->setAccessibilityIdentifier("photo" + std::to_string(index));
    // Clears the previous item's picture; a video or an unreadable file then shows just the grey
    // background.
    tile->picture->setImage(nullptr);
    if (index < items_.size() && !isVideoFile(items_[index])) {
        // Thumbnails are drawn small: a library holds camera-sized pictures.
        if (auto image = ui::Image::fromFile(items_[index])) {
            const ui::Size size = image->size();
            // The longer side is brought down to 240 with the proportions kept: 4000 x 3000
            // becomes 240 x 180. Smaller pictures are used as they are.
            const double longest = std::max(size.width, size.height);
            tile->picture->setImage(longest > 240 ? image->scaledToSize({size.width * 240 / longest,
                                                                         size.height * 240 / longest})
                                                  : image);
        }
    }
    const auto at = std::find(picked_.begin(), picked_.end(), index);
    tile->badge->setHidden(at == picked_.end());
    // The offset counts from 0 and the badge from 1, so the first pick shows "1".
    if (at != picked_.end()) tile->badge->setText(std::to_string(at - picked_.begin() + 1));
    return tile;
}

void MultiPhotoPicker::didSelectItem(ui::CollectionView& collectionView, const ui::IndexPath& indexPath) {
    // What is picked is kept in picked_, not in the grid's own selection, so that selection is
    // dropped at once.
    collectionView.deselectItem(indexPath, false);
    // A negative item would turn into a huge index in the cast below.
    if (indexPath.item() < 0) return;
    const auto index = static_cast<std::size_t>(indexPath.item());
    // Has to be read before togglePhotoAt, which changes picked_.
    const bool wasPicked = std::find(picked_.begin(), picked_.end(), index) != picked_.end();
    // The message is for a refusal at the maximum. An unreadable picture tapped below the maximum
    // is refused silently.
    if (!togglePhotoAt(index) && !wasPicked && picked_.size() >= maximum_ && !answered_) {
        char text[96];
        std::snprintf(text, sizeof text, kTooManyFormat, maximum_);
        ui::Toast::show(view(), text, 1.5, "center");
    }
}

bool MultiPhotoPicker::togglePhotoAt(std::size_t index) {
    if (answered_ || index >= items_.size()) return false;
    // Looked up before the maximum is checked, so a full picker can still put a photo back.
    // Erasing moves later picks up: with 5, 2, 8 picked, putting 2 back turns the badge of 8 from
    // "3" into "2".
    if (auto at = std::find(picked_.begin(), picked_.end(), index); at != picked_.end()) {
        picked_.erase(at);
    } else {
        if (picked_.size() >= maximum_) return false;
        // A picture is decoded here just to see that it can be read; finish loads it again, so
        // picked_ holds no full-size images.
        if (!isVideoFile(items_[index]) && !ui::Image::fromFile(items_[index])) return false;
        picked_.push_back(index);
    }
    refreshDoneButton();
    // One change can renumber several badges, so the whole grid is reloaded, not just the tapped
    // tile.
    if (grid_) grid_->reloadData();
    return true;
}

// Turns the indexes into photos, loading each picture at full size now. A video keeps a null image
// and is known by its path and isVideo. Skipped files can make the result shorter than picked_.
bool MultiPhotoPicker::finish() {
    if (answered_) return false;
    std::vector<PickedPhoto> photos;
    for (const std::size_t index : picked_) {
        if (index >= items_.size()) continue;
        PickedPhoto photo;
        photo.referencePath = items_[index];
        photo.isVideo = isVideoFile(items_[index]);
        if (!photo.isVideo) {
            photo.image = ui::Image::fromFile(items_[index]);
            if (!photo.image) continue; // the file went away meanwhile
        }
        photos.push_back(std::move(photo));
    }
    answer(std::move(photos));
    return true;
}

bool MultiPhotoPicker::cancel() {
    if (answered_) return false;
    // Set before the callback, so a delegate that calls cancel or finish from inside it gets false
    // instead of a second answer.
    answered_ = true;
    auto self = std::static_pointer_cast<MultiPhotoPicker>(shared_from_this()); // alive through the callback
    if (auto listener = delegate_.lock()) {
        listener->didCancel(*this);
    } else {
        // Without a living delegate, a plain base object supplies the default, which dismisses the
        // picker.
        MultiPhotoPickerDelegate().didCancel(*this);
    }
    return true;
}

// Does not look at answered_ itself; callers check it first. Photos over the maximum are cut from
// the end, so the earliest ones stay.
void MultiPhotoPicker::answer(std::vector<PickedPhoto> photos) {
    answered_ = true;
    if (photos.size() > maximum_) photos.resize(maximum_);
    // Keeps the picker alive if the delegate lets go of it during the callback.
    auto self = std::static_pointer_cast<MultiPhotoPicker>(shared_from_this());
    if (auto listener = delegate_.lock()) {
        listener->didFinishPickingPhotos(*this, photos);
    } else {
        MultiPhotoPickerDelegate().didFinishPickingPhotos(*this, photos);
    }
}

void MultiPhotoPicker::setNextPicks(std::vector<std::size_t> libraryIndexes) {
    nextMultiPickerAnswer() = ScriptedPicks{std::move(libraryIndexes)};
}

void MultiPhotoPicker::setNextPickImages(std::vector<std::shared_ptr<ui::Image>> images) {
    nextMultiPickerAnswer() = ScriptedImages{std::move(images)};
}

void MultiPhotoPicker::setNextCancel() { nextMultiPickerAnswer() = ScriptedCancel{}; }

void MultiPhotoPicker::resetForTesting() { nextMultiPickerAnswer().reset(); }

void MultiPhotoPicker::viewDidAppear(bool animated) {
    ui::ViewController::viewDidAppear(animated);
    // A picker shown again may answer again.
    answered_ = false;
    std::optional<MultiPickerAnswer> scripted = std::move(nextMultiPickerAnswer());
    // A moved-from optional still holds a value, so without the reset the next picker would find
    // an emptied answer here.
    nextMultiPickerAnswer().reset();
    if (!scripted) return; // waits for the user
    std::weak_ptr<MultiPhotoPicker> weak = std::static_pointer_cast<MultiPhotoPicker>(shared_from_this());
    // Posted so that the delegate is called after viewDidAppear has returned. The picker may be
    // gone or already answered by then, and the scripted answer is dropped.
    base::RunLoop::main().post([weak, scripted = std::move(*scripted)] {
        auto self = weak.lock();
        if (!self || self->answered_) return;
        if (std::holds_alternative<ScriptedCancel>(scripted)) {
            self->cancel();
        } else if (const auto* images = std::get_if<ScriptedImages>(&scripted)) {
            std::vector<PickedPhoto> photos;
            for (const auto& image : images->images) {
                // Null images are left out; the others carry no library path.
                if (image) photos.push_back({image, {}, false});
            }
            self->answer(std::move(photos));
        } else if (const auto* picks = std::get_if<ScriptedPicks>(&scripted)) {
            // Goes through the same checks as a tap, so bad indexes and those over the maximum are
            // skipped. A repeated index puts its item back: 2, 5, 2 leaves just 5.
            for (const std::size_t index : picks->indexes) self->togglePhotoAt(index);
            self->finish();
        }
    });
}

} // namespace media
