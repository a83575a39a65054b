#include "platform/media/MovieFile.h"

#include <cstddef>
#include <cstdint>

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

} // namespace

std::optional<MovieFile::Info> MovieFile::probe(const std::filesystem::path& path) {
    const auto* movies = MovieModuleLoader::shared().functions();
    if (!movies) return std::nullopt;
    KelvoraMovieInfo read{};
    if (!movies->probe(path.c_str(), kMaxSide, &read)) return std::nullopt;
    Info info;
    info.duration = read.duration;
    info.width = read.width;
    info.height = read.height;
    return info;
}

std::shared_ptr<ui::Image> MovieFile::firstFrame(const std::filesystem::path& path) {
    const auto* movies = MovieModuleLoader::shared().functions();
    if (!movies) return nullptr;
    std::optional<base::Bitmap> frame;
    if (!movies->firstFrame(path.c_str(), kMaxSide, keepFrame, &frame) || !frame) return nullptr;
    return ui::Image::fromBitmap(std::make_shared<const base::Bitmap>(std::move(*frame)));
}

bool MovieFile::exportMp4(const std::filesystem::path& input, const std::filesystem::path& output) {
    const auto* movies = MovieModuleLoader::shared().functions();
    if (!movies) return false;
    std::error_code sameError;
    if (std::filesystem::equivalent(input, output, sameError)) return false;
    // FFmpeg would create the file readable by everyone; made private first, it keeps that mode.
    if (!base::PrivateFiles::prepare(output)) return false;
    if (movies->exportMp4(input.c_str(), output.c_str())) return true;
    std::error_code ignored;
    std::filesystem::remove(output, ignored);
    return false;
}

} // namespace media
