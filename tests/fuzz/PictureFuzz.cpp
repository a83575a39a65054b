// Arbitrary bytes as a picture, the way server pictures, the disk cache and picked photos arrive: PNG and JPEG
// decoding (EXIF orientation and CMYK are our own code), then the image's own work on what decoded. Nothing may
// crash, and nothing decoded may exceed the decoding bounds, whatever size the file declares.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "platform/base/Bitmap.h"
#include "platform/ui/Image.h"

namespace {

void checkBounds(const base::Bitmap& bitmap) {
    if (bitmap.width() > base::Bitmap::kMaxDecodedSide || bitmap.height() > base::Bitmap::kMaxDecodedSide ||
        bitmap.byteCount() > base::Bitmap::kMaxDecodedBytes) {
        std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    if (const auto bitmap = base::Bitmap::decode(bytes)) {
        checkBounds(*bitmap);
        (void)bitmap->pixelAt(bitmap->width() - 1, bitmap->height() - 1);
    }
    const auto image = ui::Image::fromData(bytes, 2.0);
    if (!image) return 0;
    checkBounds(image->bitmap());
    (void)image->size();
    const auto upright = image->withOrientationFixed();
    (void)image->cropped({0, 0, 4, 4});
    (void)image->scaledToSize({6, 4}, 1.0);
    // Encoding again costs time in proportion to the size: only small pictures, so the run stays fast.
    if (upright && upright->bitmap().byteCount() <= 64 * 64 * 4) {
        (void)upright->pngData();
        (void)upright->jpegData(0.5);
    }
    return 0;
}
