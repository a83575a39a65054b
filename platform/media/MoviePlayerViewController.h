#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "platform/media/MovieFile.h"
#include "platform/ui/ViewController.h"

namespace ui {
class Button;
class ImageView;
class Label;
} // namespace ui

namespace media {

enum class MovieSourceType { Unknown, File, Streaming };

// The system's full-screen movie player for a local file: the movie's first frame fitted to a black screen, its
// length, and "完成" ("doneButton") to close it. Presented modally; a file it cannot read shows "无法播放此视频"
// ("failureLabel"). A movie may come from outside, so its file is read on the background pool; the frame and the
// length show once they are read. Main thread.
class MoviePlayerViewController : public ui::ViewController {
public:
    static constexpr const char* kDoneTitle = "完成";
    static constexpr const char* kFailureText = "无法播放此视频";

    explicit MoviePlayerViewController(std::filesystem::path file);
    static std::shared_ptr<MoviePlayerViewController> create(std::filesystem::path file);
    std::string typeName() const override { return "MoviePlayerViewController"; }

    const std::filesystem::path& contentURL() const { return file_; }
    MovieSourceType movieSourceType() const { return sourceType_; }
    void setMovieSourceType(MovieSourceType type) { sourceType_ = type; }
    // Starts reading the file's length and first frame in the background (done on first display otherwise).
    void prepareToPlay();
    // Whether they are read.
    bool isPreparedToPlay() const { return prepared_; }
    // What was read; nothing for a file that holds no playable video.
    const std::optional<MovieFile::Info>& info() const { return info_; }
    const std::shared_ptr<ui::Image>& firstFrame() const { return frame_; }

    // The length as the player shows it: "m:ss", or "h:mm:ss" from an hour on.
    static std::string durationText(double seconds);

    void viewDidLoad() override;
    void viewDidLayoutSubviews() override;
    std::optional<bool> prefersNavigationBarHidden() const override { return true; }

private:
    // Shows what was read, once the views are there.
    void showPrepared();

    std::filesystem::path file_;
    MovieSourceType sourceType_ = MovieSourceType::Unknown;
    bool preparing_ = false;
    bool prepared_ = false;
    std::optional<MovieFile::Info> info_;
    std::shared_ptr<ui::Image> frame_;
    std::shared_ptr<ui::ImageView> frameView_;
    std::shared_ptr<ui::Label> durationLabel_;
    std::shared_ptr<ui::Button> doneButton_;
};

} // namespace media
