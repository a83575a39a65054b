#pragma once

#include <filesystem>
#include <memory>
#include <optional>

namespace ui {
class Image;
}

namespace media {

// What a movie file holds, read with FFmpeg's libraries: the length and picture size of its video, its first frame,
// and the same streams written again as an MPEG-4 file fit for sending. Nothing here plays sound. Any thread.
// FFmpeg is reached through the movie module, opened on the first call (MovieModuleLoader); without it every
// function answers as for a file it cannot read, and the reason is logged.
class MovieFile {
public:
    // Frames larger than this are not decoded (a hostile file cannot make a huge picture).
    static constexpr int kMaxSide = 4096;

    struct Info {
        double duration = 0; // seconds
        int width = 0;
        int height = 0;
    };

    // The video stream's size and the file's length; nothing for a file without a readable video stream.
    static std::optional<Info> probe(const std::filesystem::path& path);
    // The first picture of the video stream; nullptr when none can be decoded.
    static std::shared_ptr<ui::Image> firstFrame(const std::filesystem::path& path);
    // Writes the movie's video (and sound, when the container takes it) into an MPEG-4 file at `output`, the index
    // at the front so it can play while it downloads. The streams are copied, not encoded again: a movie whose video
    // the MPEG-4 container cannot hold is not written, nor is a file over itself. False (and no new file at `output`)
    // when nothing was written.
    static bool exportMp4(const std::filesystem::path& input, const std::filesystem::path& output);
};

} // namespace media
