#include "app/kit/TTJpegForUpload.h"

#include "platform/ui/Image.h"

std::optional<TTJpegForUpload::Result> TTJpegForUpload::jpegForUpload(const ui::Image& image) {
    Result result;
    float quality = 1.0f;
    auto data = image.jpegData(quality);
    result.encodings = 1;
    while (data && data->size() >= kLimitBytes) {
        // The step is taken in double precision and kept in single, as the quality is stored.
        const float next = static_cast<float>(static_cast<double>(quality) - 0.1);
        if (next < 0.1f) break;
        quality = next;
        data = image.jpegData(quality);
        ++result.encodings;
    }
    if (!data) return std::nullopt;
    result.data = std::move(*data);
    result.quality = quality;
    return result;
}
