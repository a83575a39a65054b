#include "platform/media/ImagePicker.h"

#include <algorithm>
#include <cctype>
#include <optional>
#include <system_error>
#include <variant>

#include "platform/base/RunLoop.h"
#include "platform/base/Sandbox.h"

namespace media {

namespace {

struct PickImage {
    std::shared_ptr<ui::Image> image;
};
struct PickFromLibrary {
    std::size_t index = 0;
};
struct Cancel {};
using ScriptedAnswer = std::variant<PickImage, PickFromLibrary, Cancel>;

struct PickerDevice {
    bool cameraAvailable = true;
    std::optional<ScriptedAnswer> next;
};

PickerDevice& pickerDevice() {
    static PickerDevice instance;
    return instance;
}

bool isPicture(const std::filesystem::path& path) {
    std::string extension = path.extension().string();
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return extension == ".png" || extension == ".jpg" || extension == ".jpeg";
}

// Library pictures above this size are not offered: they could not be decoded within the bitmap limit anyway.
constexpr std::uintmax_t kMaxPhotoBytes = 64ull * 1024 * 1024;

} // namespace

void ImagePickerDelegate::didFinishPickingMedia(ImagePicker& picker, const ImagePickerInfo& /*info*/) {
    picker.dismissViewController(true);
}

void ImagePickerDelegate::didCancel(ImagePicker& picker) {
    picker.dismissViewController(true);
}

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

std::vector<std::filesystem::path> ImagePicker::photoLibraryPhotos() {
    std::vector<std::filesystem::path> photos;
    std::error_code error;
    std::filesystem::directory_iterator it(photoLibraryFolder(), error);
    for (; !error && it != std::filesystem::directory_iterator(); it.increment(error)) {
        std::error_code fileError;
        if (!it->is_regular_file(fileError) || !isPicture(it->path())) continue;
        if (it->file_size(fileError) > kMaxPhotoBytes || fileError) continue;
        photos.push_back(it->path());
    }
    std::sort(photos.begin(), photos.end());
    return photos;
}

bool ImagePicker::pickImage(std::shared_ptr<ui::Image> image) {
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
    auto image = ui::Image::fromFile(photos[index]);
    if (!image) return false;
    ImagePickerInfo info;
    info.originalImage = std::move(image);
    info.referencePath = photos[index];
    finish(std::move(info));
    return true;
}

bool ImagePicker::cancel() {
    if (answered_) return false;
    answered_ = true;
    auto self = std::static_pointer_cast<ImagePicker>(shared_from_this()); // alive through the callback
    if (auto delegate = delegate_.lock()) {
        delegate->didCancel(*this);
    } else {
        ImagePickerDelegate().didCancel(*this);
    }
    return true;
}

void ImagePicker::finish(ImagePickerInfo info) {
    answered_ = true;
    info.sourceType = sourceType_;
    if (allowsEditing_) info.editedImage = info.originalImage;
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

void ImagePicker::setNextCancel() {
    pickerDevice().next = Cancel{};
}

void ImagePicker::resetForTesting() {
    pickerDevice() = PickerDevice{};
}

void ImagePicker::viewDidAppear(bool animated) {
    ui::ViewController::viewDidAppear(animated);
    answered_ = false;
    const bool sourceMissing = !isSourceTypeAvailable(sourceType_);
    std::optional<ScriptedAnswer> answer = std::move(pickerDevice().next);
    pickerDevice().next.reset();
    if (!answer && !sourceMissing) return; // waits for the user
    std::weak_ptr<ImagePicker> weak = std::static_pointer_cast<ImagePicker>(shared_from_this());
    base::RunLoop::main().post([weak, sourceMissing, answer = std::move(answer)] {
        auto self = weak.lock();
        if (!self || self->answered_) return;
        // A picker opened on a missing camera shows nothing and can only be closed.
        if (sourceMissing || std::holds_alternative<Cancel>(*answer)) {
            self->cancel();
        } else if (const auto* pick = std::get_if<PickImage>(&*answer)) {
            if (!self->pickImage(pick->image)) self->cancel();
        } else if (const auto* fromLibrary = std::get_if<PickFromLibrary>(&*answer)) {
            if (!self->pickPhotoAt(fromLibrary->index)) self->cancel();
        }
    });
}

} // namespace media
