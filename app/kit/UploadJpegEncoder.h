#pragma once

#include <cstddef>
#include <optional>
#include <string>

namespace ui {
class Image;
}

// A photo as JPEG for the shop's image uploads (prescriptions, reviews, after-sales): quality 1.0, then 0.1 lower
// (in single precision) while the data is 1 MiB or more, down to 0.2 at the lowest: at most nine encodings. The last
// one is sent even when still large.
struct UploadJpegEncoder {
    static constexpr std::size_t kLimitBytes = 1'048'576;

    struct Result {
        std::string data;
        float quality = 1.0f;
        int encodings = 0;
    };
    // Nothing when the picture cannot be encoded at all.
    static std::optional<Result> jpegForUpload(const ui::Image& image);
};
