#pragma once

#include <cstddef>
#include <optional>
#include <string>

namespace ui {
class Image;
}

// A photo as JPEG for upload (avatar, prescription photo): quality 1.0, then 0.1 lower (rounded to single
// precision) while the data is 1 MiB or more and the quality stays at least 0.1, which ends after 0.2: at most nine
// encodings. The last one is sent even when still large.
struct TTJpegForUpload {
    static constexpr std::size_t kLimitBytes = 1'048'576;

    struct Result {
        std::string data;
        float quality = 1.0f;
        int encodings = 0;
    };
    // Nothing when the picture cannot be encoded at all.
    static std::optional<Result> jpegForUpload(const ui::Image& image);
};
