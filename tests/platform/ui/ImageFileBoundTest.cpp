// Pictures read from files (downloaded, cached, received, picked) are read only within a bound: a larger file is
// refused before it is read, whatever it holds.

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/base/Bitmap.h"
#include "platform/ui/Image.h"

namespace imagefilebound {

namespace fs = std::filesystem;

class ImageFileBoundTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "kelvora-image-bound-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        root = pattern;
        png = *base::Bitmap::filled(3, 2, 0x336699FF).encodePng();
    }
    void TearDown() override {
        std::error_code ignored;
        fs::remove_all(root, ignored);
    }
    // The picture, followed by a hole up to `size` bytes: a whole file's read would still give the picture.
    fs::path pictureFile(const std::string& name, std::uintmax_t size) {
        const fs::path path = root / name;
        std::ofstream(path, std::ios::binary) << png;
        fs::resize_file(path, size);
        return path;
    }

    fs::path root;
    std::string png;
};

TEST_F(ImageFileBoundTest, AFileOverItsBoundGivesNoPicture) {
    const auto exact = pictureFile("exact.png", png.size());
    ASSERT_TRUE(ui::Image::fromFile(exact, 1.0, png.size()));
    EXPECT_FALSE(ui::Image::fromFile(exact, 1.0, png.size() - 1));

    const auto padded = pictureFile("padded.png", png.size() + 4096);
    ASSERT_TRUE(ui::Image::fromFile(padded, 1.0, png.size() + 4096)) << "the hole does not spoil the picture";
    EXPECT_FALSE(ui::Image::fromFile(padded, 1.0, png.size() + 4095));

    // The bound the app runs with when its caller gives none, and no caller's bound above it.
    const auto huge = pictureFile("huge.png", ui::Image::kMaxFileBytes + 1);
    EXPECT_FALSE(ui::Image::fromFile(huge));
    EXPECT_FALSE(ui::Image::fromFile(huge, 1.0, ui::Image::kMaxFileBytes * 2));

    // What is no regular file is not read at all (a FIFO would block a reader).
    const fs::path fifo = root / "fifo.png";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_FALSE(ui::Image::fromFile(fifo));
    EXPECT_FALSE(ui::Image::fromFile(root));
}

} // namespace imagefilebound
