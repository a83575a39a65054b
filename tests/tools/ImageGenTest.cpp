#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "platform/base/Bitmap.h"
#include "platform/base/Bundle.h"
#include "platform/testing/TemporaryHome.h"
#include "platform/ui/Image.h"
#include "tools/image-gen/AppPictures.h"
#include "tools/image-gen/DemoPictures.h"
#include "tools/image-gen/PictureWriter.h"
#include "KelvoraSourceDir.h"

namespace {

namespace fs = std::filesystem;
using imagegen::AppPictures;
using imagegen::DemoPictures;
using imagegen::Picture;
using imagegen::PictureWriter;

std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// Every picture of the list is in the folder as a PNG of its pixel size, and the folder holds nothing else.
void expectFolderHolds(const fs::path& folder, const std::vector<Picture>& pictures) {
    std::set<std::string> expected;
    for (const auto& picture : pictures) {
        expected.insert(picture.fileName);
        const auto bytes = readFile(folder / picture.fileName);
        const bool jpeg = picture.fileName.ends_with(".jpg");
        ASSERT_TRUE(bytes.starts_with(jpeg ? "\xFF\xD8" : "\x89PNG")) << picture.fileName;
        auto bitmap = base::Bitmap::decode(bytes);
        ASSERT_TRUE(bitmap) << picture.fileName;
        EXPECT_EQ(bitmap->width(), picture.pixelWidth()) << picture.fileName;
        EXPECT_EQ(bitmap->height(), picture.pixelHeight()) << picture.fileName;
    }
    EXPECT_EQ(expected.size(), pictures.size()) << "two pictures share a file name";
    for (const auto& entry : fs::directory_iterator(folder)) {
        EXPECT_TRUE(expected.contains(entry.path().filename().string())) << "stray file " << entry.path();
    }
}

// Points the app's resources at a folder for one test.
class ResourcesAt {
public:
    explicit ResourcesAt(const fs::path& root) {
        base::Bundle::main().setResourcePath(root);
        ui::Image::clearNamedCache();
    }
    ~ResourcesAt() {
        base::Bundle::main().setResourcePath({});
        ui::Image::clearNamedCache();
    }
};

TEST(AppPicturesTest, EveryImageTheAppNamesLoadsAtItsPointSize) {
    // Names exactly as the code asks ui::Image::named for them, with the size in points each is laid out for.
    // A ".jpg" page name is looked up by its stem (our pictures are all PNG), as the guide view does.
    struct Named {
        const char* name;
        double width;
        double height;
    };
    const Named named[] = {
        {"nav_home_normal", 25, 25}, {"nav_mall_normal", 25, 25}, {"nav_shop_normal", 25, 25},
        {"nav_mine_normal", 25, 25}, {"nav_home_press", 25, 25},  {"nav_mall_press", 25, 25},
        {"nav_shop_press", 25, 25},  {"nav_mine_press", 25, 25},  {"item_icon0", 25, 25},
        {"item_icon3_h", 25, 25},    {"guidance1", 375, 667},     {"guidance3", 375, 667},
        {"4sguidance2", 320, 480},   {"openBtn.png", 150, 40},    {"guide_0@2x.png", 320, 568},
        {"guide_4_2@2x.png", 320, 480}, {"guide_button", 250, 50},
        {"guide_in.png", 102, 33},   {"page_indicator.png", 8, 8}, {"page_indicator_h.png", 8, 8},
        {"navi_back", 12, 21},       {"navi_bg", 375, 64},        {"nav_back", 48, 30},
        {"more_button_bg", 320, 44}, {"success.png", 37, 37},     {"mall_ arrowhead_unselected", 10, 6},
        {"mall_-arrowhead_selected_up", 10, 6}, {"mall_filter", 14, 14}, {"default_user", 30, 30},
        {"mine_message", 22, 22},    {"tip_back.png", 12, 21},    {"placeholder", 100, 100},
        {"home_placeholder", 60, 60}, {"mall_filter_default_brand_image", 60, 24},
        {"share_product_default_image.png", 375, 375},
        {"productShare.png", 22, 22}, {"serviceRightSign.png", 12, 12}, {"star.png", 18, 18},
        {"startSelect.png", 18, 18}, {"glass_red_check", 10, 10}, {"glass_add", 18, 18},
        {"detailCart.png", 22, 22},  {"moreNone.png", 22, 22},    {"morehas.png", 22, 22},
        {"moreBg.png", 130, 138},    {"messageNone", 20, 20},     {"messagehas", 20, 20},
        {"similarityIcon", 20, 20},  {"historyIcon", 20, 20},     {"lensSelect.png", 16, 16},
        {"cancleImage.png", 14, 14}, {"doneImage.png", 14, 14},   {"pullUp.png", 12, 12},
        {"thicknessUp", 8, 10},      {"thicknessDown", 8, 10},    {"cancle", 20, 20},
        {"ture", 20, 20},
        {"wechatSmall.png", 24, 24}, {"KVRwexin.png", 50, 50},   {"KVRCircle.png", 50, 50},
        {"flow_get_logo", 250, 37},
        {"historyBtn.png", 22, 22},  {"AlbumAddBtn", 90, 90},     {"commentless", 80, 80},
        {"AfterService", 18, 18},    {"share_order.jpg", 100, 100},
        {"mineFlow_alreadySignedIn", 18, 18}, {"share_flow", 100, 100}, {"inviteCodelogo", 100, 100},
    };

    testing::TemporaryHome home;
    const auto pictures = AppPictures::all();
    std::string error;
    ASSERT_TRUE(PictureWriter::writeAll(pictures, home.path() / "images", &error)) << error;
    expectFolderHolds(home.path() / "images", pictures);

    ResourcesAt resources(home.path());
    for (const auto& entry : named) {
        auto image = ui::Image::named(entry.name);
        ASSERT_TRUE(image) << entry.name;
        EXPECT_EQ(image->scale(), 2.0) << entry.name;
        EXPECT_EQ(image->size().width, entry.width) << entry.name;
        EXPECT_EQ(image->size().height, entry.height) << entry.name;
    }
    // The same name with or without its extension finds the same picture.
    EXPECT_EQ(ui::Image::named("openBtn"), ui::Image::named("openBtn.png"));

    // The older guides' pages, opened as bundle files by their full names (pixels as stored).
    for (const char* file : {"guide_0@2x.png", "guide_4_2@2x.png", "guide0.jpg", "guide3.jpg"}) {
        auto path = base::Bundle::main().pathForResource(file, "");
        ASSERT_TRUE(path) << file;
        auto page = ui::Image::fromFile(*path);
        ASSERT_TRUE(page) << file;
        EXPECT_EQ(page->pixelWidth(), 640) << file;
    }
}

TEST(AppPicturesTest, FileNamesFollowTheNamedImageLookup) {
    const std::pair<const char*, const char*> cases[] = {
        {"navi_back", "navi_back@2x.png"},
        {"openBtn.png", "openBtn@2x.png"},
        {"guidance1.jpg", "guidance1@2x.png"},
        {"guide_0@2x.png", "guide_0@2x.png"},
        {"guide_4_1@2x", "guide_4_1@2x.png"},
        {"mall_ arrowhead_unselected", "mall_ arrowhead_unselected@2x.png"},
    };
    for (const auto& [requested, file] : cases) EXPECT_EQ(AppPictures::fileNameFor(requested), file) << requested;
}

TEST(PictureWriterTest, SamePicturesGiveTheSameBytes) {
    testing::TemporaryHome home;
    auto pictures = AppPictures::all();
    const auto demo = DemoPictures::all();
    pictures.insert(pictures.end(), demo.begin(), demo.end());
    std::string error;
    ASSERT_TRUE(PictureWriter::writeAll(pictures, home.path() / "first", &error)) << error;
    ASSERT_TRUE(PictureWriter::writeAll(pictures, home.path() / "second", &error)) << error;
    for (const auto& picture : pictures) {
        EXPECT_EQ(readFile(home.path() / "first" / picture.fileName),
                  readFile(home.path() / "second" / picture.fileName))
            << picture.fileName;
    }
}

TEST(PictureWriterTest, AFolderThatCannotBeMadeIsReported) {
    testing::TemporaryHome home;
    std::ofstream(home.path() / "taken") << "a file where the folder should be";
    std::string error;
    EXPECT_FALSE(PictureWriter::writeAll(AppPictures::all(), home.path() / "taken", &error));
    EXPECT_NE(error.find("taken"), std::string::npos) << error;
    EXPECT_FALSE(PictureWriter::writeAll(AppPictures::all(), home.path() / "taken" / "images", &error));
}

// The committed pictures are the generator's current output (re-run it after changing a drawing).
TEST(CommittedPicturesTest, ResourceAndDemoFoldersHoldTheGeneratedSet) {
    expectFolderHolds(fs::path(KELVORA_SOURCE_DIR) / "resources" / "images", AppPictures::all());
    expectFolderHolds(fs::path(KELVORA_SOURCE_DIR) / "tests" / "fixtures" / "demo" / "images", DemoPictures::all());
}

} // namespace
