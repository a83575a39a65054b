#pragma once

#include <cstddef>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/Image.h"
#include "platform/ui/ViewController.h"

namespace media {

enum class ImagePickerSourceType { PhotoLibrary, Camera, SavedPhotosAlbum };
enum class CameraDevice { Rear, Front };

// The kinds of media a picker offers.
inline constexpr const char* kMediaTypeImage = "public.image";
inline constexpr const char* kMediaTypeMovie = "public.movie";

// What the user picked: a picture, or (with mediaType kMediaTypeMovie) a movie file of its own in the sandbox's
// tmp folder, which the app may delete once it has used it.
struct ImagePickerInfo {
    std::shared_ptr<ui::Image> originalImage;
    std::shared_ptr<ui::Image> editedImage; // set only when editing is allowed (the whole picture here)
    std::string mediaType = kMediaTypeImage;
    std::filesystem::path mediaURL;         // the picked movie
    std::filesystem::path referencePath;    // the library file, when the picture came from one
    ImagePickerSourceType sourceType = ImagePickerSourceType::PhotoLibrary;
};

class ImagePicker;

// Hears how picking ended. Both methods are optional; by default the picker is dismissed (animated), as the
// system does when nobody handles it.
class ImagePickerDelegate {
public:
    virtual ~ImagePickerDelegate() = default;
    virtual void didFinishPickingMedia(ImagePicker& picker, const ImagePickerInfo& info);
    virtual void didCancel(ImagePicker& picker);
};

// The camera and photo-library picker, presented modally. Its pictures come from the sandbox folder
// "<home>/Media/PhotoLibrary" (PNG and JPEG files, in name order; MP4, MOV and M4V files are its movies) or from
// tests: a scripted answer (setNextPick / setNextPickFromLibrary / setNextPickMovie / setNextCancel) is given on the
// next run-loop turn after a picker has appeared; otherwise the picker waits for pickImage / pickPhotoAt / pickMovie
// / cancel, which is what the user's taps do. On screen it shows a bar with "取消" ("cancelButton") over the
// library's photos as a grid of buttons ("photo0", "photo1" …), or, as the camera, a shutter ("shutterButton") that
// takes the library's first photo, or a plain grey picture without one, and, when movies are asked for and the
// library has one, "录像" ("recordButton"), which records the library's first movie. A picker answers once per
// appearance. Main-thread use.
class ImagePicker : public ui::ViewController {
public:
    ImagePicker() = default;
    static std::shared_ptr<ImagePicker> create();
    std::string typeName() const override { return "ImagePicker"; }

    // --- The device.
    static bool isSourceTypeAvailable(ImagePickerSourceType sourceType);
    static bool isCameraDeviceAvailable(CameraDevice device);
    // Whether the device has cameras (default true); the photo library is always there.
    static void setCameraAvailable(bool available);
    static std::filesystem::path photoLibraryFolder();
    // The library's pictures in name order; an absent folder has none.
    static std::vector<std::filesystem::path> photoLibraryPhotos();
    // The library's movies in name order.
    static std::vector<std::filesystem::path> photoLibraryMovies();
    // Adds a picture to the library as a PNG file of its own; false when it cannot be written.
    static bool saveImageToPhotosAlbum(const ui::Image& image);

    // --- Settings.
    ImagePickerSourceType sourceType() const { return sourceType_; }
    void setSourceType(ImagePickerSourceType sourceType) { sourceType_ = sourceType; }
    CameraDevice cameraDevice() const { return cameraDevice_; }
    void setCameraDevice(CameraDevice device) { cameraDevice_ = device; }
    bool allowsEditing() const { return allowsEditing_; }
    void setAllowsEditing(bool allows) { allowsEditing_ = allows; }
    // What may be picked: kMediaTypeImage (the default) and kMediaTypeMovie.
    const std::vector<std::string>& mediaTypes() const { return mediaTypes_; }
    void setMediaTypes(std::vector<std::string> types) { mediaTypes_ = std::move(types); }
    bool allowsMovies() const;
    void setDelegate(std::weak_ptr<ImagePickerDelegate> delegate) { delegate_ = std::move(delegate); }
    std::shared_ptr<ImagePickerDelegate> delegate() const { return delegate_.lock(); }

    // --- The user's actions. False (and nothing happens) once the picker has answered or when the picture is
    // missing or unreadable.
    bool pickImage(std::shared_ptr<ui::Image> image);
    bool pickPhotoAt(std::size_t index);
    // Hands over a copy of the movie file; false unless movies may be picked and the file is there.
    bool pickMovie(const std::filesystem::path& movie);
    bool cancel();
    bool hasAnswered() const { return answered_; }

    // --- Scripted answers for the next picker that appears.
    static void setNextPick(std::shared_ptr<ui::Image> image);
    static void setNextPickFromLibrary(std::size_t index);
    static void setNextPickMovie(std::filesystem::path movie);
    static void setNextCancel();
    // Cameras available, no scripted answer.
    static void resetForTesting();

    static constexpr std::size_t kMaxShownPhotos = 60;
    static constexpr double kBarHeight = 64;

    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;

private:
    void finish(ImagePickerInfo info);
    void addLibraryGrid(ui::View& root);
    void addShutter(ui::View& root);
    void takePhoto();
    void recordMovie();

    ImagePickerSourceType sourceType_ = ImagePickerSourceType::PhotoLibrary;
    CameraDevice cameraDevice_ = CameraDevice::Rear;
    bool allowsEditing_ = false;
    std::vector<std::string> mediaTypes_{kMediaTypeImage};
    bool answered_ = false;
    std::weak_ptr<ImagePickerDelegate> delegate_;
};

} // namespace media
