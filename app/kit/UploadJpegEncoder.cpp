#include "app/kit/UploadJpegEncoder.h"

#include "platform/ui/Image.h"

std::optional<UploadJpegEncoder::Result> UploadJpegEncoder::jpegForUpload(const ui::Image& image) {
    Result result;
    float quality = 1.0f;
    auto data = image.jpegData(quality);
    result.encodings = 1;
    while (data && data->size() >= kLimitBytes) {
        const float next = quality - 0.1f;
        if (next < 0.1f + 0.05f) break; // 0.2 is the last quality tried
        quality = next;
        data = image.jpegData(quality);
        ++result.encodings;
    }
    if (!data) return std::nullopt;
    result.data = std::move(*data);
    result.quality = quality;
    return result;
}
