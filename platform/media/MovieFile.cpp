#include "platform/media/MovieFile.h"

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/base/Bitmap.h"
#include "platform/base/PrivateFiles.h"
#include "platform/media/MovieModuleLoader.h"
#include "platform/ui/Image.h"

namespace media {

namespace {

// Keeps the module's first frame as a bitmap of our own.
int keepFrame(void* context, int32_t width, int32_t height, const uint8_t* rgba) {
    if (width <= 0 || height <= 0 || width > MovieFile::kMaxSide || height > MovieFile::kMaxSide) return 0;
    const std::size_t bytes = static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4;
    auto bitmap = base::Bitmap::fromRgba(width, height, base::PixelBuffer(rgba, rgba + bytes));
    if (!bitmap) return 0;
    *static_cast<std::optional<base::Bitmap>*>(context) = std::move(bitmap);
    return 1;
}

// A file opened the app's one way (PrivateFiles), handed to the movie module by its descriptor: FFmpeg reads exactly
// the regular file that was checked, never a link or a FIFO planted under the file's name, and opens no other.
class CheckedFile {
public:
    explicit CheckedFile(int fd) : fd_(fd) {}
    CheckedFile(const CheckedFile&) = delete;
    CheckedFile& operator=(const CheckedFile&) = delete;
    ~CheckedFile() {
        if (fd_ >= 0) ::close(fd_);
    }

    bool isOpen() const { return fd_ >= 0; }
    int fd() const { return fd_; }
    std::string name() const { return "/proc/self/fd/" + std::to_string(fd_); }

private:
    int fd_;
};

} // namespace

std::optional<MovieFile::Info> MovieFile::probe(const std::filesystem::path& path) {
    const auto* movies = MovieModuleLoader::shared().functions();
    if (!movies) return std::nullopt;
    const CheckedFile input(base::PrivateFiles::openForReading(path));
    if (!input.isOpen()) return std::nullopt;
    KelvoraMovieInfo read{};
    if (!movies->probe(input.fd(), kMaxSide, &read)) return std::nullopt;
    Info info;
    info.duration = read.duration;
    info.width = read.width;
    info.height = read.height;
    return info;
}

std::shared_ptr<ui::Image> MovieFile::firstFrame(const std::filesystem::path& path) {
    const auto* movies = MovieModuleLoader::shared().functions();
    if (!movies) return nullptr;
    const CheckedFile input(base::PrivateFiles::openForReading(path));
    if (!input.isOpen()) return nullptr;
    std::optional<base::Bitmap> frame;
    if (!movies->firstFrame(input.fd(), kMaxSide, keepFrame, &frame) || !frame) return nullptr;
    return ui::Image::fromBitmap(std::make_shared<const base::Bitmap>(std::move(*frame)));
}

bool MovieFile::exportMp4(const std::filesystem::path& input, const std::filesystem::path& output) {
    const auto* movies = MovieModuleLoader::shared().functions();
    if (!movies) return false;
    const CheckedFile source(base::PrivateFiles::openForReading(input));
    if (!source.isOpen()) return false;
    std::error_code sameError;
    if (std::filesystem::equivalent(input, output, sameError)) return false;
    // Made private (and emptied) first: FFmpeg would create the file readable by everyone.
    const CheckedFile target(base::PrivateFiles::openForWriting(output));
    if (!target.isOpen()) return false;
    if (movies->exportMp4(source.fd(), target.name().c_str())) return true;
    base::PrivateFiles::remove(output);
    return false;
}

} // namespace media
