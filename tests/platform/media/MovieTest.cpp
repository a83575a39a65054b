// Movies: their length, size and first frame read from real encoded files, the MPEG-4 copy made for sending, the
// movie player, movies picked from the camera, and what happens when the movie module cannot be opened.

#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <zlib.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/base/AtomicFile.h"
#include "platform/base/Bitmap.h"
#include "platform/base/Dispatch.h"
#include "platform/base/RunLoop.h"
#include "platform/media/MovieFile.h"
#include "platform/media/MovieModuleLoader.h"
#include "platform/media/MoviePlayerViewController.h"
#include "platform/ui/Image.h"
#include "platform/ui/Label.h"
#include "tests/BackgroundHold.h"
#include "tests/PeakMemory.h"
#include "tests/platform/media/MediaTestSupport.h"
#include "tests/platform/media/TestMovies.h"

namespace mediatest {
namespace {

class MovieTest : public MediaTest {
protected:
    std::filesystem::path file(const std::string& name) const { return home_.path() / name; }
    // Lets what the background pool reads (a player's movie) end and reach the main run loop.
    static void waitForBackground() {
        base::dispatch::waitForBackgroundIdle();
        base::RunLoop::main().runUntilIdle();
    }
    static std::string bytes(const std::filesystem::path& path) {
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
};

TEST_F(MovieTest, LengthSizeAndFirstFrameOfARealMovie) {
    const auto movie = file("clip.mov");
    ASSERT_TRUE(testmovies::write(movie, 160, 120, 20));
    const auto info = media::MovieFile::probe(movie);
    ASSERT_TRUE(info);
    EXPECT_EQ(info->width, 160);
    EXPECT_EQ(info->height, 120);
    EXPECT_NEAR(info->duration, 2.0, 0.15) << "twenty frames at ten a second";

    const auto frame = media::MovieFile::firstFrame(movie);
    ASSERT_TRUE(frame);
    const auto& bitmap = frame->bitmap();
    ASSERT_EQ(bitmap.width(), 160);
    ASSERT_EQ(bitmap.height(), 120);
    const std::uint32_t centre = bitmap.pixelAt(80, 60);
    const int red = static_cast<int>(centre >> 24), green = static_cast<int>(centre >> 16 & 0xff),
              blue = static_cast<int>(centre >> 8 & 0xff);
    EXPECT_GT(red, 200) << "the first frame is the red one, not a later blue one";
    EXPECT_LT(green, 60);
    EXPECT_LT(blue, 60);
}

TEST_F(MovieTest, TheMpeg4CopyHasItsIndexFirstAndTheSameVideo) {
    const auto movie = file("clip.mov");
    ASSERT_TRUE(testmovies::write(movie, 96, 64, 10));
    const auto mp4 = file("clip.mp4");
    ASSERT_TRUE(media::MovieFile::exportMp4(movie, mp4));
    const std::string written = bytes(mp4);
    ASSERT_GT(written.size(), 8u);
    EXPECT_EQ(written.substr(4, 4), "ftyp");
    const auto moov = written.find("moov");
    const auto mdat = written.find("mdat");
    ASSERT_NE(moov, std::string::npos);
    ASSERT_NE(mdat, std::string::npos);
    EXPECT_LT(moov, mdat) << "playable while it downloads";
    const auto info = media::MovieFile::probe(mp4);
    ASSERT_TRUE(info);
    EXPECT_EQ(info->width, 96);
    EXPECT_NEAR(info->duration, 1.0, 0.15);
    EXPECT_TRUE(media::MovieFile::firstFrame(mp4));

    // Never over itself: the source stays whole.
    const std::string before = bytes(mp4);
    EXPECT_FALSE(media::MovieFile::exportMp4(mp4, mp4));
    EXPECT_EQ(bytes(mp4), before);
}

TEST_F(MovieTest, FilesThatAreNoMoviesGiveNothingAndLeaveNoFileBehind) {
    const auto movie = file("clip.mov");
    ASSERT_TRUE(testmovies::write(movie, 96, 64, 10));
    const std::string whole = bytes(movie);
    struct Case {
        const char* name;
        std::string content;
    };
    const auto picture = ui::Image::solid(ui::Color::red(), {8, 8})->jpegData(0.8);
    ASSERT_TRUE(picture);
    const Case cases[] = {
        {"empty", ""},
        {"text", "not a movie at all"},
        {"a JPEG picture", *picture},
        {"the movie cut in half", whole.substr(0, whole.size() / 2)},
        {"the movie's first bytes only", whole.substr(0, 64)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto input = file("input.mov");
        ASSERT_TRUE(base::AtomicFile::write(input, c.content));
        const auto output = file("output.mp4");
        std::filesystem::remove(output);
        const auto info = media::MovieFile::probe(input);
        if (!info) {
            EXPECT_FALSE(media::MovieFile::firstFrame(input));
            EXPECT_FALSE(media::MovieFile::exportMp4(input, output));
            EXPECT_FALSE(std::filesystem::exists(output));
        }
        // A cut movie may still be read as far as it goes; nothing crashes either way.
    }
    EXPECT_FALSE(media::MovieFile::probe(file("missing.mov")));
}

using testing::memory::resetPeakMemory;
using testing::memory::statusKilobytes;

// Reading a movie costs what its pictures may be, whatever its file says: a picture larger than MovieFile::kMaxSide
// a side, behind a track that claims less, is refused by the decoder before it is made (an 8192 × 8192 one cost
// 100 MB), and the first picture is looked for only within the file's first packets, so a file of packets that
// give none is not read to its end.
TEST_F(MovieTest, AMovieIsReadWithinItsBoundsWhateverItsFileSays) {
    const auto fits = file("fits.mov");
    ASSERT_TRUE(testmovies::writeMotionJpeg(fits, 160, 160));
    ASSERT_TRUE(media::MovieFile::firstFrame(fits)) << "a Motion JPEG picture that fits";
    const auto large = file("large.mov");
    ASSERT_TRUE(testmovies::writeMotionJpeg(large, 8192, 160));
    ASSERT_TRUE(resetPeakMemory());
    const long before = statusKilobytes("VmRSS");
    EXPECT_FALSE(media::MovieFile::firstFrame(large));
    EXPECT_LT(statusKilobytes("VmHWM") - before, 48 * 1024) << "the 96 MB picture was never made";
    // Nor is one made to learn what a stream holds: a PNG picture is decoded for its size and format, and the
    // decoders the probe tries a file with are bound too (a 6 400 × 6 400 grey one cost 41 MB before it was told
    // nothing of the stream).
    const auto tall = file("tall.mov");
    ASSERT_TRUE(testmovies::writeMotionJpeg(tall, 6400, 160, AV_CODEC_ID_PNG));
    ASSERT_TRUE(resetPeakMemory());
    const long beforeProbe = statusKilobytes("VmRSS");
    EXPECT_FALSE(media::MovieFile::probe(tall)) << "no size it can trust";
    EXPECT_LT(statusKilobytes("VmHWM") - beforeProbe, 16 * 1024) << "the probe made the 41 MB picture";

    const auto soundFirst = file("sound-first.mov");
    ASSERT_TRUE(testmovies::writeSoundFirst(soundFirst, 200));
    EXPECT_TRUE(media::MovieFile::firstFrame(soundFirst)) << "two seconds of sound before the first picture";
    const auto soundOnly = file("sound-only.mov");
    ASSERT_TRUE(testmovies::writeSoundFirst(soundOnly, 300));
    ASSERT_TRUE(media::MovieFile::probe(soundOnly));
    EXPECT_FALSE(media::MovieFile::firstFrame(soundOnly)) << "no picture within the first packets";
}

// A movie is read from its own bytes only, and only as QuickTime or MPEG-4, the containers chat movies come in. FFmpeg
// reads a movie from its descriptor; playlists and lists of files would make it open other names, which resolve
// next to that descriptor's, among the process's other open files: an ffconcat list naming another open file by its
// number, an HLS playlist naming another movie by its path, and a picture, which FFmpeg's image-sequence demuxers
// read as a movie of one frame, are each no movie. The same movie as a QuickTime and an MPEG-4 file reads.
TEST_F(MovieTest, AMovieIsReadFromItsOwnBytesOnlyAndOnlyAsQuickTimeOrMpeg4) {
    const auto other = file("other.mov");
    ASSERT_TRUE(testmovies::write(other, 320, 240, 10));
    // Held open, as the app holds its stores and downloads.
    const int held = ::open(other.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(held, 0);
    const auto picture = ui::Image::solid(ui::Color::red(), {64, 48})->pngData();
    ASSERT_TRUE(picture);
    struct Case {
        const char* name;
        std::string content;
    };
    const Case cases[] = {
        {"an ffconcat list naming an open file", "ffconcat version 1.0\nfile " + std::to_string(held) + "\n"},
        {"an HLS playlist naming another movie",
         "#EXTM3U\n#EXT-X-TARGETDURATION:1\n#EXTINF:1,\n" + other.string() + "\n#EXT-X-ENDLIST\n"},
        {"a picture", *picture},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto offered = file("offered.mov");
        ASSERT_TRUE(base::AtomicFile::write(offered, c.content));
        const auto output = file("offered.mp4");
        EXPECT_FALSE(media::MovieFile::probe(offered));
        EXPECT_FALSE(media::MovieFile::firstFrame(offered));
        EXPECT_FALSE(media::MovieFile::exportMp4(offered, output));
        EXPECT_FALSE(std::filesystem::exists(output));
    }
    ::close(held);

    const auto mpeg4 = file("clip.mp4");
    ASSERT_TRUE(testmovies::write(mpeg4, 96, 64, 10));
    for (const auto& movie : {other, mpeg4}) {
        SCOPED_TRACE(movie.filename().string());
        EXPECT_TRUE(media::MovieFile::probe(movie));
        EXPECT_TRUE(media::MovieFile::firstFrame(movie));
    }
}

TEST_F(MovieTest, ThePlayerShowsTheFirstFrameAndTheLengthAndClosesWithDone) {
    const std::pair<double, const char*> lengths[] = {{0, "0:00"},     {7.4, "0:07"},      {65, "1:05"},
                                                      {3725, "1:02:05"}, {-3, "0:00"}, {std::nan(""), "0:00"}};
    for (const auto& [seconds, text] : lengths) {
        EXPECT_EQ(media::MoviePlayerViewController::durationText(seconds), text) << seconds;
    }

    const auto movie = file("clip.mp4");
    ASSERT_TRUE(testmovies::write(movie, 96, 64, 30));
    auto root = showRoot();
    auto player = media::MoviePlayerViewController::create(movie);
    const auto labelTexts = [](const std::shared_ptr<media::MoviePlayerViewController>& shown) {
        std::vector<std::string> texts;
        for (const auto& view : shown->view()->subviews()) {
            if (auto label = std::dynamic_pointer_cast<ui::Label>(view); label && !label->text().empty()) {
                texts.push_back(label->text());
            }
        }
        return texts;
    };
    {
        // The movie is read on the background pool: held there, the main loop goes on with the player up and
        // nothing read yet.
        testing::BackgroundHold hold;
        ASSERT_TRUE(hold.holding());
        player->prepareToPlay();
        ASSERT_TRUE(root->presentViewController(player, false));
        base::RunLoop::main().runUntilIdle();
        EXPECT_FALSE(player->isPreparedToPlay());
        EXPECT_FALSE(player->firstFrame());
        EXPECT_EQ(labelTexts(player), std::vector<std::string>{}) << "neither a length nor a failure yet";
    }
    waitForBackground();
    EXPECT_TRUE(player->isPreparedToPlay());
    ASSERT_TRUE(player->firstFrame());
    EXPECT_EQ(labelTexts(player), std::vector<std::string>{"0:03"});
    player->dismissViewController(false);
    EXPECT_FALSE(root->presentedViewController());

    // A file it cannot read says so.
    const auto broken = file("broken.mp4");
    ASSERT_TRUE(base::AtomicFile::write(broken, "garbage"));
    auto failing = media::MoviePlayerViewController::create(broken);
    ASSERT_TRUE(root->presentViewController(failing, false));
    waitForBackground();
    EXPECT_TRUE(failing->isPreparedToPlay());
    EXPECT_FALSE(failing->info());
    bool saysSo = false;
    for (const auto& view : failing->view()->subviews()) {
        if (auto label = std::dynamic_pointer_cast<ui::Label>(view)) saysSo = saysSo || label->text() == "无法播放此视频";
    }
    EXPECT_TRUE(saysSo);
}

// Without a module that opens (FFmpeg's libraries missing, a broken install) every movie reads as unreadable: no
// length, no frame, no MPEG-4 copy left behind, and the player says it cannot play. The reason names the file, and
// the real module opens again as soon as it can be found.
TEST_F(MovieTest, WithoutAWorkingMovieModuleMoviesAreUnreadableAndTheReasonIsGiven) {
    const auto movie = file("clip.mov");
    ASSERT_TRUE(testmovies::write(movie, 96, 64, 10));
    const auto notALibrary = file("libkelvora_movie.so");
    ASSERT_TRUE(base::AtomicFile::write(notALibrary, "not a shared library"));
    Dl_info zlib{};
    ASSERT_NE(dladdr(reinterpret_cast<void*>(&zlibVersion), &zlib), 0);
    ASSERT_TRUE(zlib.dli_fname);
    std::error_code error;
    const auto testFolder = std::filesystem::read_symlink("/proc/self/exe", error).parent_path();
    ASSERT_FALSE(error);

    struct Case {
        const char* name;
        std::filesystem::path module;
        const char* reason; // besides the module's path
    };
    const Case cases[] = {
        {"no module at all", file("lib") / "libkelvora_movie.so", "no such file"},
        {"a file that is no shared library", notALibrary, ""},
        {"a shared library that is no movie module", zlib.dli_fname, "not a module of this program"},
        {"a movie module of another version", testFolder / "libother_version_movie_module.so", "another version"},
    };
    auto root = showRoot();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const testmovies::ModuleAt module(c.module);
        const auto output = file("clip.mp4");
        EXPECT_FALSE(media::MovieFile::probe(movie));
        EXPECT_FALSE(media::MovieFile::firstFrame(movie));
        EXPECT_FALSE(media::MovieFile::exportMp4(movie, output));
        EXPECT_FALSE(std::filesystem::exists(output));
        const std::string reason = media::MovieModuleLoader::shared().lastError();
        EXPECT_THAT(reason, testing::HasSubstr(c.module.string()));
        EXPECT_THAT(reason, testing::HasSubstr(c.reason));

        auto player = media::MoviePlayerViewController::create(movie);
        ASSERT_TRUE(root->presentViewController(player, false));
        waitForBackground();
        EXPECT_FALSE(player->info());
        EXPECT_FALSE(player->firstFrame());
        bool saysSo = false;
        for (const auto& view : player->view()->subviews()) {
            if (auto label = std::dynamic_pointer_cast<ui::Label>(view)) saysSo = saysSo || label->text() == "无法播放此视频";
        }
        EXPECT_TRUE(saysSo);
        player->dismissViewController(false);
    }

    // Found again: the same movie reads.
    const auto info = media::MovieFile::probe(movie);
    ASSERT_TRUE(info);
    EXPECT_EQ(info->width, 96);
    EXPECT_EQ(media::MovieModuleLoader::shared().lastError(), "");
}

TEST_F(MovieTest, TheCameraRecordsTheLibrarysMovieOnlyWhenMoviesAreAskedFor) {
    std::filesystem::create_directories(media::ImagePicker::photoLibraryFolder());
    const auto movie = media::ImagePicker::photoLibraryFolder() / "holiday.mp4";
    ASSERT_TRUE(testmovies::write(movie, 96, 64, 10));
    EXPECT_EQ(media::ImagePicker::photoLibraryMovies(), std::vector<std::filesystem::path>{movie});
    EXPECT_TRUE(media::ImagePicker::photoLibraryPhotos().empty());

    struct Recorder : media::ImagePickerDelegate {
        void didFinishPickingMedia(media::ImagePicker& picker, const media::ImagePickerInfo& info) override {
            picked.push_back(info);
            picker.dismissViewController(false);
        }
        std::vector<media::ImagePickerInfo> picked;
    };
    auto recorder = std::make_shared<Recorder>();
    auto root = showRoot();

    auto stills = media::ImagePicker::create();
    stills->setSourceType(media::ImagePickerSourceType::Camera);
    stills->setDelegate(recorder);
    ASSERT_TRUE(root->presentViewController(stills, false));
    EXPECT_FALSE(stills->pickMovie(movie)) << "pictures only";
    stills->cancel();

    auto camera = media::ImagePicker::create();
    camera->setSourceType(media::ImagePickerSourceType::Camera);
    camera->setMediaTypes({media::kMediaTypeImage, media::kMediaTypeMovie});
    camera->setDelegate(recorder);
    ASSERT_TRUE(root->presentViewController(camera, false));
    EXPECT_FALSE(camera->pickMovie(file("missing.mov")));
    ASSERT_TRUE(camera->pickMovie(movie));
    ASSERT_EQ(recorder->picked.size(), 1u);
    const auto& info = recorder->picked[0];
    EXPECT_EQ(info.mediaType, media::kMediaTypeMovie);
    EXPECT_FALSE(info.originalImage);
    EXPECT_NE(info.mediaURL, movie) << "a copy of the app's own";
    EXPECT_EQ(bytes(info.mediaURL), bytes(movie));
    std::filesystem::remove(info.mediaURL);
    EXPECT_TRUE(std::filesystem::exists(movie)) << "the library keeps its movie";
}

} // namespace
} // namespace mediatest
