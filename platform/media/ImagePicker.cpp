/*
 * Stands in for the system's camera and photo picker, answering from a sandbox folder, on-screen
 * buttons or a scripted reply. Taps and scripts both go through the public pick methods and
 * cancel(), which refuse once answered_ is set; successful picks meet in finish(), which fills in
 * the common fields and calls the delegate. viewDidAppear() clears answered_ and consumes the
 * scripted reply, so a script has to be set before the picker appears. Camera availability and
 * that reply live in one process-wide record shared by all pickers. The library is not cached:
 * each request lists the folder again.
 */
#include "platform/media/ImagePicker.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <optional>
#include <system_error>
#include <variant>

#include "platform/base/AtomicFile.h"
#include "platform/base/PrivateFiles.h"
#include "platform/base/RunLoop.h"
#include "platform/base/Sandbox.h"
#include "platform/ui/Button.h"
#include "platform/ui/Font.h"
#include "platform/ui/Label.h"
#include "platform/ui/ScrollView.h"

namespace media {

namespace {

struct PickImage {
    std::shared_ptr<ui::Image> image;
};
struct PickFromLibrary {
    std::size_t index = 0;
};
struct PickMovie {
    std::filesystem::path movie;
};
struct Cancel {};
using ScriptedAnswer = std::variant<PickImage, PickFromLibrary, PickMovie, Cancel>;

// There is room for one reply: a later setNext call replaces an unused one instead of queueing
// behind it.
struct PickerDevice {
    bool cameraAvailable = true;
    std::optional<ScriptedAnswer> next;
};

PickerDevice& pickerDevice() {
    static PickerDevice instance;
    return instance;
}

std::string lowerExtension(const std::filesystem::path& path) {
    std::string extension = path.extension().string();
    // The lambda takes unsigned char because std::tolower is undefined for negative values, which
    // a plain char can hold in non-ASCII names. "A.JPG" gives ".jpg".
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return extension;
}

bool isPicture(const std::filesystem::path& path) {
    const std::string extension = lowerExtension(path);
    return extension == ".png" || extension == ".jpg" || extension == ".jpeg";
}

bool isMovie(const std::filesystem::path& path) {
    const std::string extension = lowerExtension(path);
    return extension == ".mp4" || extension == ".mov" || extension == ".m4v";
}

// The library's regular files of one kind, in name order.
std::vector<std::filesystem::path> libraryFiles(const std::filesystem::path& folder,
                                                bool (*kind)(const std::filesystem::path&), std::uintmax_t maxBytes) {
    std::vector<std::filesystem::path> files;
    std::error_code error;
    std::filesystem::directory_iterator it(folder, error);
    // Opening and stepping both report through `error`, so a missing or unreadable folder ends the
    // loop without throwing, and files found until then are still returned.
    for (; !error && it != std::filesystem::directory_iterator(); it.increment(error)) {
        std::error_code fileError;
        if (!it->is_regular_file(fileError) || !kind(it->path())) continue;
        // The limit is inclusive: a file of exactly maxBytes stays. One that vanishes after being
        // listed sets fileError and is skipped.
        if (it->file_size(fileError) > maxBytes || fileError) continue;
        files.push_back(it->path());
    }
    // Directory iteration has no specified order; sorting gives index 0 a definite meaning for the
    // grid, the shutter and scripted picks.
    std::sort(files.begin(), files.end());
    return files;
}

// Library pictures above this size are not offered: they could not be decoded within the bitmap limit anyway.
constexpr std::uintmax_t kMaxPhotoBytes = 64ull * 1024 * 1024;
// This limit filters the listing only; pickMovie takes a path directly and does not check its
// size.
constexpr std::uintmax_t kMaxMovieBytes = 512ull * 1024 * 1024;

} // namespace

// Also serves as the fallback without a live delegate: finish() calls it on a temporary
// ImagePickerDelegate, so the picker is still dismissed.
void ImagePickerDelegate::didFinishPickingMedia(ImagePicker& picker, const ImagePickerInfo& /*info*/) {
    picker.dismissViewController(true);
}

void ImagePickerDelegate::didCancel(ImagePicker& picker) {
    picker.dismissViewController(true);
}

// Shared ownership is required: viewDidLoad, viewDidAppear, finish and cancel use
// shared_from_this(), which throws std::bad_weak_ptr when no shared_ptr owns the picker.
std::shared_ptr<ImagePicker> ImagePicker::create() {
    return std::make_shared<ImagePicker>();
}

bool ImagePicker::isSourceTypeAvailable(ImagePickerSourceType sourceType) {
    return sourceType != ImagePickerSourceType::Camera || pickerDevice().cameraAvailable;
}

bool ImagePicker::isCameraDeviceAvailable(CameraDevice /*device*/) {
    return pickerDevice().cameraAvailable;
}

void ImagePicker::setCameraAvailable(bool available) {
    pickerDevice().cameraAvailable = available;
}

std::filesystem::path ImagePicker::photoLibraryFolder() {
    return base::sandbox::home() / "Media" / "PhotoLibrary";
}

bool ImagePicker::saveImageToPhotosAlbum(const ui::Image& image) {
    const auto png = image.pngData();
    if (!png) return false;
    const auto folder = photoLibraryFolder();
    std::error_code error;
    base::PrivateFiles::makeFolders(folder, &error);
    // The library lists its photos in name order: numbered names keep them in the order they were added.
    std::size_t number = photoLibraryPhotos().size();
    std::filesystem::path target;
    // Numbering starts one past the count of listed photos and steps over taken names: with three
    // photos it tries IMG_0004.png, then IMG_0005.png. The check is needed because the count can
    // fall behind the numbers, for instance after an earlier photo was deleted. Zero padding makes
    // 0010 sort after 0009.
    do {
        char name[32];
        std::snprintf(name, sizeof name, "IMG_%04zu.png", ++number);
        target = folder / name;
    } while (std::filesystem::exists(target, error));
    return base::AtomicFile::write(target, *png, nullptr, base::AtomicFile::Durability::InFileCache);
}

std::vector<std::filesystem::path> ImagePicker::photoLibraryPhotos() {
    return libraryFiles(photoLibraryFolder(), &isPicture, kMaxPhotoBytes);
}

std::vector<std::filesystem::path> ImagePicker::photoLibraryMovies() {
    return libraryFiles(photoLibraryFolder(), &isMovie, kMaxMovieBytes);
}

bool ImagePicker::allowsMovies() const {
    return std::find(mediaTypes_.begin(), mediaTypes_.end(), kMediaTypeMovie) != mediaTypes_.end();
}

bool ImagePicker::pickImage(std::shared_ptr<ui::Image> image) {
    // A null image is refused before answered_ changes, so the picker can still be answered
    // afterwards.
    if (answered_ || !image) return false;
    ImagePickerInfo info;
    info.originalImage = std::move(image);
    finish(std::move(info));
    return true;
}

bool ImagePicker::pickPhotoAt(std::size_t index) {
    if (answered_) return false;
    const auto photos = photoLibraryPhotos();
    if (index >= photos.size()) return false;
    // Loading comes before finish(), so an unreadable file returns false and leaves the picker
    // open for another choice.
    auto image = ui::Image::fromFile(photos[index]);
    if (!image) return false;
    ImagePickerInfo info;
    info.originalImage = std::move(image);
    info.referencePath = photos[index];
    finish(std::move(info));
    return true;
}

bool ImagePicker::pickMovie(const std::filesystem::path& movie) {
    if (answered_ || !allowsMovies()) return false;
    std::error_code error;
    if (!std::filesystem::is_regular_file(movie, error)) return false;
    // The app gets a copy of its own, as the system hands over a recorded movie.
    static unsigned taken = 0;
    const auto folder = base::sandbox::home() / "tmp";
    base::PrivateFiles::makeFolders(folder, &error);
    // The counter is shared by all pickers and lasts as long as the process, so copies made in one
    // run get different names: capture-1.MOV, then capture-2.MOV. It advances even when the copy
    // fails, and the suffix is .MOV whatever the source's extension.
    const auto copy = folder / ("capture-" + std::to_string(++taken) + ".MOV");
    if (!base::PrivateFiles::copy(movie, copy, &error)) return false;
    ImagePickerInfo info;
    info.mediaType = kMediaTypeMovie;
    info.mediaURL = copy;
    finish(std::move(info));
    return true;
}

bool ImagePicker::cancel() {
    if (answered_) return false;
    // Set before the delegate is called, so a pick or cancel made inside the callback returns
    // false instead of answering twice.
    answered_ = true;
    auto self = std::static_pointer_cast<ImagePicker>(shared_from_this()); // alive through the callback
    if (auto delegate = delegate_.lock()) {
        delegate->didCancel(*this);
    } else {
        ImagePickerDelegate().didCancel(*this);
    }
    return true;
}

void ImagePicker::viewDidLoad() {
    ui::ViewController::viewDidLoad();
    auto root = view();
    root->setBackgroundColor(ui::Color::black());
    const double width = root->bounds().width();
    // Button actions hold the picker weakly: its own view contains the buttons, so a strong
    // pointer would form a cycle and keep the picker alive.
    std::weak_ptr<ImagePicker> weak = std::static_pointer_cast<ImagePicker>(shared_from_this());

    auto bar = ui::View::create({0, 0, width, kBarHeight});
    bar->setBackgroundColor(ui::Color::fromRGB255(30, 30, 30));
    // Leaving 60 points on either side keeps the title centred in the bar; top 20 plus height 44
    // reaches the bar's lower edge at 64.
    auto title = ui::Label::create({60, 20, width - 120, 44});
    title->setText(sourceType_ == ImagePickerSourceType::Camera ? "拍照" : "照片");
    title->setTextColor(ui::Color::white());
    title->setFont(ui::Font::boldSystemFont(17));
    title->setTextAlignment(ui::TextAlignment::Center);
    bar->addSubview(title);
    auto cancelButton = ui::Button::create(ui::ButtonType::Custom, {8, 20, 60, 44});
    cancelButton->setTitle(std::string("取消"));
    cancelButton->setTitleColor(ui::Color::white());
    cancelButton->setAccessibilityIdentifier("cancelButton");
    cancelButton->addAction(ui::ControlEvent::TouchUpInside, [weak](ui::Control&) {
        if (auto self = weak.lock()) self->cancel();
    });
    bar->addSubview(cancelButton);
    root->addSubview(bar);

    // The controls are chosen once, when the view loads. Changing the source type later alters
    // what finish() reports but not what is shown, so set it before presenting.
    if (sourceType_ == ImagePickerSourceType::Camera) {
        addShutter(*root);
    } else {
        addLibraryGrid(*root);
    }
}

void ImagePicker::addLibraryGrid(ui::View& root) {
    const auto photos = photoLibraryPhotos();
    const ui::Rect bounds = root.bounds();
    if (photos.empty()) {
        auto empty = ui::Label::create({0, bounds.height() / 2 - 15, bounds.width(), 30});
        empty->setText("没有照片");
        empty->setTextColor(ui::Color::lightGray());
        empty->setTextAlignment(ui::TextAlignment::Center);
        root.addSubview(empty);
        return;
    }
    constexpr int kColumns = 4;
    constexpr double kGap = 2;
    // Four columns have three gaps between them: a width of 320 gives (320 - 6) / 4 = 78.5 per
    // cell.
    const double side = (bounds.width() - kGap * (kColumns - 1)) / kColumns;
    auto grid = ui::ScrollView::create({0, kBarHeight, bounds.width(), bounds.height() - kBarHeight});
    std::weak_ptr<ImagePicker> weak = std::static_pointer_cast<ImagePicker>(shared_from_this());
    // Each cell loads its own picture, so the cap bounds the work and memory of opening a large
    // library.
    const std::size_t shown = std::min(photos.size(), kMaxShownPhotos);
    for (std::size_t index = 0; index < shown; ++index) {
        // With cells of 78.5, index 5 falls in column 1 of row 1, at x = 80.5 and y = 80.5.
        const double x = static_cast<double>(index % kColumns) * (side + kGap);
        const double y = static_cast<double>(index / kColumns) * (side + kGap);
        auto cell = ui::Button::create(ui::ButtonType::Custom, {x, y, side, side});
        cell->setAccessibilityIdentifier("photo" + std::to_string(index));
        cell->setImage(ui::Image::fromFile(photos[index]));
        cell->imageView()->setContentMode(ui::ContentMode::ScaleAspectFill);
        cell->setClipsToBounds(true);
        cell->addAction(ui::ControlEvent::TouchUpInside, [weak, index](ui::Control&) {
            if (auto self = weak.lock()) self->pickPhotoAt(index);
        });
        grid->addSubview(cell);
    }
    // Integer division rounded up, so a partly filled row counts: 9 photos give (9 + 3) / 4 = 3
    // rows, and 3 * 80.5 = 241.5 points of content, including the gap below the last row.
    const auto rows = static_cast<double>((shown + kColumns - 1) / kColumns);
    grid->setContentSize({bounds.width(), rows * (side + kGap)});
    root.addSubview(grid);
}

void ImagePicker::addShutter(ui::View& root) {
    const ui::Rect bounds = root.bounds();
    auto shutter = ui::Button::create(ui::ButtonType::Custom, {bounds.width() / 2 - 35, bounds.height() - 110, 70, 70});
    shutter->setBackgroundColor(ui::Color::white());
    // Half of the 70-point side, which turns the square into a circle.
    shutter->setCornerRadius(35);
    shutter->setAccessibilityIdentifier("shutterButton");
    std::weak_ptr<ImagePicker> weak = std::static_pointer_cast<ImagePicker>(shared_from_this());
    shutter->addAction(ui::ControlEvent::TouchUpInside, [weak](ui::Control&) {
        if (auto self = weak.lock()) self->takePhoto();
    });
    root.addSubview(shutter);
    // The record button needs both movies among the media types and a movie in the library, judged
    // once at load; recordMovie() lists again because the library may have changed since.
    if (!allowsMovies() || photoLibraryMovies().empty()) return;
    // Lines up with the shutter: both centres lie 75 points above the bottom edge (110 - 35 and 95
    // - 20).
    auto record = ui::Button::create(ui::ButtonType::Custom, {bounds.width() - 90, bounds.height() - 95, 70, 40});
    record->setTitle(std::string("录像"));
    record->setTitleColor(ui::Color::white());
    record->setAccessibilityIdentifier("recordButton");
    record->addAction(ui::ControlEvent::TouchUpInside, [weak](ui::Control&) {
        if (auto self = weak.lock()) self->recordMovie();
    });
    root.addSubview(record);
}

void ImagePicker::recordMovie() {
    // The stand-in camera records the library's first movie.
    const auto movies = photoLibraryMovies();
    // The result is ignored: with no movie, or a refused pick, nothing is reported and the picker
    // stays open.
    if (!movies.empty()) pickMovie(movies.front());
}

void ImagePicker::takePhoto() {
    // The stand-in camera sees the library's first photo, or a grey scene without one.
    if (!photoLibraryPhotos().empty() && pickPhotoAt(0)) return;
    // Also reached when the first photo exists but cannot be loaded. If the picker has already
    // answered, pickImage refuses too, so a second tap has no effect.
    pickImage(ui::Image::solid(ui::Color::gray(), {640, 480}, 1.0));
}

void ImagePicker::finish(ImagePickerInfo info) {
    // The callers have already tested answered_; setting it before the callback stops the delegate
    // from triggering a second answer.
    answered_ = true;
    info.sourceType = sourceType_;
    // Both fields share one image rather than a copy. For a movie both stay null.
    if (allowsEditing_) info.editedImage = info.originalImage;
    // Keeps the picker alive until this method returns, even if the delegate releases the last
    // other owner while handling the answer.
    auto self = std::static_pointer_cast<ImagePicker>(shared_from_this());
    if (auto delegate = delegate_.lock()) {
        delegate->didFinishPickingMedia(*this, info);
    } else {
        ImagePickerDelegate().didFinishPickingMedia(*this, info);
    }
}

void ImagePicker::setNextPick(std::shared_ptr<ui::Image> image) {
    pickerDevice().next = PickImage{std::move(image)};
}

void ImagePicker::setNextPickFromLibrary(std::size_t index) {
    pickerDevice().next = PickFromLibrary{index};
}

void ImagePicker::setNextPickMovie(std::filesystem::path movie) {
    pickerDevice().next = PickMovie{std::move(movie)};
}

void ImagePicker::setNextCancel() {
    pickerDevice().next = Cancel{};
}

void ImagePicker::resetForTesting() {
    pickerDevice() = PickerDevice{};
}

void ImagePicker::viewDidAppear(bool animated) {
    ui::ViewController::viewDidAppear(animated);
    // Each appearance opens the picker for one new answer, so the same object can be presented
    // again.
    answered_ = false;
    const bool sourceMissing = !isSourceTypeAvailable(sourceType_);
    std::optional<ScriptedAnswer> answer = std::move(pickerDevice().next);
    // Moving from an optional leaves it holding a moved-from value, so it has to be emptied or the
    // next picker would take it as a reply.
    pickerDevice().next.reset();
    if (!answer && !sourceMissing) return; // waits for the user
    std::weak_ptr<ImagePicker> weak = std::static_pointer_cast<ImagePicker>(shared_from_this());
    // Posted so that the delegate is not called from within the appearance callback. The weak
    // pointer lets a picker released before that turn go unanswered.
    base::RunLoop::main().post([weak, sourceMissing, answer = std::move(answer)] {
        auto self = weak.lock();
        // A tap or a direct call may have answered between the appearance and this turn.
        if (!self || self->answered_) return;
        // A picker opened on a missing camera shows nothing and can only be closed.
        if (sourceMissing || std::holds_alternative<Cancel>(*answer)) {
            // A missing source is tested first because `answer` may then be empty, and
            // dereferencing an empty optional is undefined. A script set for such a picker is used
            // up without being played.
            self->cancel();
        } else if (const auto* pick = std::get_if<PickImage>(&*answer)) {
            // A refused scripted pick, such as a null image here, an index past the end or a movie
            // that is not allowed, becomes a cancel, so the delegate still hears an end instead of
            // the picker waiting for a tap.
            if (!self->pickImage(pick->image)) self->cancel();
        } else if (const auto* fromLibrary = std::get_if<PickFromLibrary>(&*answer)) {
            if (!self->pickPhotoAt(fromLibrary->index)) self->cancel();
        } else if (const auto* movie = std::get_if<PickMovie>(&*answer)) {
            if (!self->pickMovie(movie->movie)) self->cancel();
        }
    });
}

} // namespace media
