#include "tools/image-gen/PictureWriter.h"

namespace imagegen {

namespace {

// Flat drawings keep crisp edges at this quality and stay small.
constexpr int kJpegQuality = 90;

} // namespace

bool PictureWriter::writeAll(const std::vector<Picture>& pictures, const std::filesystem::path& folder,
                             std::string* error) {
    std::error_code failure;
    std::filesystem::create_directories(folder, failure);
    if (failure || !std::filesystem::is_directory(folder, failure)) {
        if (error) *error = "cannot create " + folder.string();
        return false;
    }
    for (const auto& picture : pictures) {
        Canvas canvas(picture.width, picture.height, picture.scale, picture.opaque);
        if (picture.draw) picture.draw(canvas);
        // Written next to the final name and renamed over it, so an interrupted run never leaves half a picture.
        const auto target = folder / picture.fileName;
        auto partial = target;
        partial += ".partial";
        const bool saved = picture.format == Picture::Format::Jpeg ? canvas.saveJpeg(partial, kJpegQuality, error)
                                                                   : canvas.savePng(partial, error);
        if (!saved) return false;
        std::filesystem::rename(partial, target, failure);
        if (failure) {
            std::filesystem::remove(partial, failure);
            if (error) *error = "cannot write " + target.string();
            return false;
        }
    }
    return true;
}

} // namespace imagegen
