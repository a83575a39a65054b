#include "UiCoreFixture.h"

#include "platform/base/Bitmap.h"
#include "platform/base/Bundle.h"
#include "platform/base/Dispatch.h"
#include "platform/ui/Image.h"
#include "platform/ui/ImageContext.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace {

namespace fs = std::filesystem;
using ui::Image;
using ui::ImageOrientation;

constexpr std::uint32_t kRed = 0xFF0000FF, kGreen = 0x00FF00FF, kBlue = 0x0000FFFF, kWhite = 0xFFFFFFFF;

class UiImage : public uitest::UiCoreTest {
protected:
    void SetUp() override {
        UiCoreTest::SetUp();
        std::string pattern = (fs::temp_directory_path() / "kelvora-ui-image-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        root_ = pattern;
        fs::create_directories(root_ / "images");
        base::Bundle::main().setResourcePath(root_);
        Image::clearNamedCache();
    }
    void TearDown() override {
        base::Bundle::main().setResourcePath({});
        Image::clearNamedCache();
        Image::setNamedCacheLimit(Image::kDefaultNamedCacheLimitBytes);
        std::error_code ignored;
        fs::remove_all(root_, ignored);
        UiCoreTest::TearDown();
    }
    void writeFile(const fs::path& relative, const std::string& bytes) {
        std::ofstream(root_ / relative, std::ios::binary) << bytes;
    }
    static std::string png(int w, int h, std::uint32_t rgba) { return *base::Bitmap::filled(w, h, rgba).encodePng(); }

    // A 2 × 1 picture: red on the left, green on the right.
    static std::shared_ptr<const base::Bitmap> redGreen() {
        auto bitmap = base::Bitmap::filled(2, 1, kRed);
        bitmap.setPixel(1, 0, kGreen);
        return std::make_shared<const base::Bitmap>(bitmap);
    }

    fs::path root_;
};

// The named cache keeps pictures within a bound of bytes, the least recently asked for going first; one larger
// than the bound is handed out but not kept.
TEST_F(UiImage, NamedCacheIsBoundedByBytesOfPixels) {
    const std::size_t picture = 10 * 10 * 4;
    for (const char* name : {"a", "b", "c"}) writeFile(std::string("images/") + name + ".png", png(10, 10, kRed));
    writeFile("images/large.png", png(20, 20, kBlue));
    Image::setNamedCacheLimit(2 * picture);
    const auto a = Image::named("a");
    const auto b = Image::named("b");
    ASSERT_TRUE(a && b);
    EXPECT_EQ(Image::named("a"), a); // a is now the most recently asked for
    EXPECT_EQ(Image::namedCacheBytes(), 2 * picture);
    const auto c = Image::named("c"); // b goes
    EXPECT_EQ(Image::namedCacheBytes(), 2 * picture);
    EXPECT_EQ(Image::named("a"), a);
    EXPECT_EQ(Image::named("c"), c);
    const auto bAgain = Image::named("b");
    ASSERT_TRUE(bAgain);
    EXPECT_NE(bAgain, b) << "b was read again";
    const auto large = Image::named("large");
    ASSERT_TRUE(large);
    EXPECT_EQ(large->pixelWidth(), 20);
    EXPECT_NE(Image::named("large"), large) << "not kept";
    EXPECT_LE(Image::namedCacheBytes(), 2 * picture);
    // A lower bound lets the least recent go at once.
    Image::setNamedCacheLimit(picture);
    EXPECT_EQ(Image::namedCacheBytes(), picture);
    EXPECT_EQ(Image::named("b"), bAgain);
}

// A named picture is decoded when its pixels are first needed; its size is known from the file's header before.
TEST_F(UiImage, NamedPicturesAreDecodedWhenFirstNeeded) {
    writeFile("images/icon@2x.png", png(40, 20, kGreen));
    const auto icon = Image::named("icon");
    ASSERT_TRUE(icon);
    EXPECT_FALSE(icon->isDecoded());
    EXPECT_EQ(icon->size(), (ui::Size{20, 10}));
    EXPECT_EQ(icon->pixelWidth(), 40);
    EXPECT_FALSE(icon->isDecoded());
    EXPECT_EQ(icon->bitmap().pixelAt(39, 19), kGreen);
    EXPECT_TRUE(icon->isDecoded());
    // Pictures made from pixels or data have them at once.
    EXPECT_TRUE(Image::fromBitmap(redGreen())->isDecoded());

    // A file whose header is sound but whose pixels are not shows nothing, at the size it declared.
    std::string damaged = png(16, 16, kRed);
    damaged.resize(damaged.size() - 30);
    writeFile("images/damaged.png", damaged);
    const auto broken = Image::named("damaged");
    ASSERT_TRUE(broken);
    EXPECT_EQ(broken->size(), (ui::Size{16, 16}));
    EXPECT_TRUE(broken->bitmap().isEmpty());
    // A header declaring a size beyond what can be shown is refused at once.
    std::string huge = png(1, 1, kRed);
    huge[16] = '\x7f'; // width 2^30 and more
    writeFile("images/huge.png", huge);
    EXPECT_EQ(Image::named("huge"), nullptr);
}

TEST_F(UiImage, NamedLoadsResourcesPreferringDoubleScale) {
    writeFile("images/tab_home.png", png(20, 20, kRed));
    writeFile("images/tab_home@2x.png", png(40, 40, kGreen));
    writeFile("images/logo.png", png(30, 10, kBlue));
    writeFile("images/broken.png", "not a picture");

    auto home = Image::named("tab_home");
    ASSERT_NE(home, nullptr);
    EXPECT_EQ(home->scale(), 2);
    EXPECT_EQ(home->size(), (ui::Size{20, 20}));
    EXPECT_EQ(Image::named("tab_home.png"), home); // the same cached picture
    ASSERT_NE(Image::named("logo"), nullptr);
    EXPECT_EQ(Image::named("logo")->size(), (ui::Size{30, 10}));
    EXPECT_EQ(Image::named("missing"), nullptr);
    EXPECT_EQ(Image::named("broken"), nullptr);
    EXPECT_EQ(Image::named(""), nullptr);
}

TEST_F(UiImage, FromDataDecodesPngAndJpegAndRejectsGarbage) {
    auto fromPng = Image::fromData(png(3, 2, kRed));
    ASSERT_NE(fromPng, nullptr);
    EXPECT_EQ(fromPng->size(), (ui::Size{3, 2}));
    auto jpeg = fromPng->jpegData(0.9);
    ASSERT_TRUE(jpeg.has_value());
    auto fromJpeg = Image::fromData(*jpeg);
    ASSERT_NE(fromJpeg, nullptr);
    EXPECT_EQ(fromJpeg->pixelWidth(), 3);
    for (const char* bad : {"", "\x89PNG\r\n\x1a\n", "garbage"}) EXPECT_EQ(Image::fromData(bad), nullptr);
}

// Data kept for later (a stored advertisement) is only checked by its header until its pixels are needed, a PNG's
// and a JPEG's alike (the JPEG's size at the scale it decodes at, and its orientation); anything else is no picture.
TEST_F(UiImage, DataDecodedLaterWaitsForItsFirstUse) {
    const std::string png = *base::Bitmap::filled(6, 4, 0x00FF00FF).encodePng();
    const auto later = ui::Image::fromDataDecodedLater(png, 2.0);
    ASSERT_TRUE(later);
    EXPECT_FALSE(later->isDecoded());
    EXPECT_EQ(later->size(), (ui::Size{3, 2}));
    EXPECT_EQ(later->bitmap().pixelAt(5, 3), 0x00FF00FFu);
    EXPECT_TRUE(later->isDecoded());

    std::string damaged = png;
    damaged.resize(png.size() - 20);
    const auto broken = ui::Image::fromDataDecodedLater(damaged);
    ASSERT_TRUE(broken) << "the header reads";
    EXPECT_TRUE(broken->bitmap().isEmpty()) << "shows nothing rather than half a picture";

    const auto jpeg = ui::Image::fromDataDecodedLater(*base::Bitmap::filled(4200, 8, 0xFF0000FF).encodeJpeg(90));
    ASSERT_TRUE(jpeg);
    EXPECT_FALSE(jpeg->isDecoded());
    EXPECT_EQ(jpeg->size(), (ui::Size{2100, 4})) << "decoded at half its size";
    EXPECT_TRUE(jpeg->declaresOpaque());
    EXPECT_TRUE(jpeg->decodeInBackground(true));
    base::dispatch::waitForBackgroundIdle();
    EXPECT_TRUE(jpeg->isDecoded());
    EXPECT_EQ(jpeg->bitmap().width(), 2100);
    EXPECT_GT(jpeg->bitmap().pixelAt(100, 2) >> 24, 0xE0u) << "red";
    std::string cut = *base::Bitmap::filled(8, 8, 0xFF0000FF).encodeJpeg(90);
    cut.resize(40);
    EXPECT_FALSE(ui::Image::fromDataDecodedLater(cut)) << "no header that reads";
    EXPECT_FALSE(ui::Image::fromDataDecodedLater("no picture"));
}

TEST_F(UiImage, JpegQualityTradesSizeForFidelity) {
    ui::ImageContext context({64, 64});
    for (int i = 0; i < 64; i += 4) context.fillRect({double(i), 0, 2, 64}, ui::Color::fromRGB255(i * 4, 255 - i * 4, 90));
    auto image = context.makeImage();
    ASSERT_NE(image, nullptr);
    auto low = image->jpegData(0.1), high = image->jpegData(1.0);
    ASSERT_TRUE(low && high);
    EXPECT_LT(low->size(), high->size());
    EXPECT_TRUE(image->jpegData(7.0).has_value()); // quality clamped
}

TEST_F(UiImage, SolidRoundedAndBorderedImagesAreDrawn) {
    auto solid = Image::solid(ui::Color::fromRGB255(180, 149, 103), {90, 35});
    ASSERT_NE(solid, nullptr);
    EXPECT_EQ(solid->size(), (ui::Size{90, 35}));
    EXPECT_EQ(solid->bitmap().pixelAt(45, 17), 0xB49567FFu);

    // 20 × 20 points at scale 2, white fill, 2-point red border, corner radius 6.
    auto rounded = Image::rounded({20, 20}, ui::Color::white(), 2, ui::Color::red(), 6, 2);
    ASSERT_NE(rounded, nullptr);
    EXPECT_EQ(rounded->pixelWidth(), 40);
    EXPECT_EQ(rounded->size(), (ui::Size{20, 20}));
    const auto& b = rounded->bitmap();
    EXPECT_EQ(b.pixelAt(0, 0) & 0xFF, 0u);      // outside the rounded corner: transparent
    EXPECT_EQ(b.pixelAt(20, 1), kRed);          // on the border
    EXPECT_EQ(b.pixelAt(20, 20), kWhite);       // inside
    EXPECT_EQ(Image::solid(ui::Color::red(), {0, 10}), nullptr);
    EXPECT_EQ(Image::solid(ui::Color::red(), {1e9, 1e9}), nullptr); // too large to draw
}

TEST_F(UiImage, ScalingAndCropping) {
    auto image = Image::fromBitmap(redGreen());
    auto stretched = image->scaledToSize({4, 2}, 2);
    ASSERT_NE(stretched, nullptr);
    EXPECT_EQ(stretched->pixelWidth(), 8);
    EXPECT_EQ(stretched->bitmap().pixelAt(0, 0), kRed);
    EXPECT_EQ(stretched->bitmap().pixelAt(7, 3), kGreen);

    auto right = image->cropped({1, 0, 5, 5});
    ASSERT_NE(right, nullptr);
    EXPECT_EQ(right->size(), (ui::Size{1, 1}));
    EXPECT_EQ(right->bitmap().pixelAt(0, 0), kGreen);
    EXPECT_EQ(image->cropped({10, 10, 5, 5}), nullptr);
    EXPECT_EQ(image->cropped({NAN, 0, 1, 1}), nullptr);

    // Drawing far outside the canvas, or with nonsense coordinates, changes nothing and stays defined.
    ui::ImageContext context({2, 2});
    context.fillRect({-1e300, -1e300, 1e300, 5}, ui::Color::red());
    context.fillRoundedRect({NAN, 0, 2, 2}, 1, ui::Color::red());
    context.drawImage(*image, {0, INFINITY, 2, 2});
    EXPECT_EQ(context.makeImage()->bitmap().pixelAt(0, 0), 0u);
}

TEST_F(UiImage, OrientationFixTurnsPixelsUpright) {
    struct Case {
        ImageOrientation orientation;
        int width, height;
        std::vector<std::uint32_t> pixels; // upright, row by row
    };
    // Stored: red green (2 × 1).
    const Case cases[] = {
        {ImageOrientation::UpMirrored, 2, 1, {kGreen, kRed}},
        {ImageOrientation::Down, 2, 1, {kGreen, kRed}},
        {ImageOrientation::DownMirrored, 2, 1, {kRed, kGreen}},
        {ImageOrientation::Right, 1, 2, {kRed, kGreen}},   // turned a quarter clockwise
        {ImageOrientation::Left, 1, 2, {kGreen, kRed}},    // turned a quarter anticlockwise
        {ImageOrientation::LeftMirrored, 1, 2, {kRed, kGreen}},
        {ImageOrientation::RightMirrored, 1, 2, {kGreen, kRed}},
    };
    for (const auto& c : cases) {
        auto image = Image::fromBitmap(redGreen(), 1, c.orientation);
        EXPECT_EQ(image->size(), (ui::Size{double(c.width), double(c.height)})) << int(c.orientation);
        auto upright = image->withOrientationFixed();
        ASSERT_EQ(upright->orientation(), ImageOrientation::Up);
        ASSERT_EQ(upright->pixelWidth(), c.width);
        std::vector<std::uint32_t> pixels;
        for (int y = 0; y < c.height; ++y)
            for (int x = 0; x < c.width; ++x) pixels.push_back(upright->bitmap().pixelAt(x, y));
        EXPECT_EQ(pixels, c.pixels) << int(c.orientation);
    }
    auto up = Image::fromBitmap(redGreen());
    EXPECT_EQ(up->withOrientationFixed(), up); // already upright: the same image
}

} // namespace
