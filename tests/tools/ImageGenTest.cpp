#include "DemoShopFixture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <cmath>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <sstream>
#include <tuple>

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
using demoshop::demoCatalogue;
using demoshop::kDemoFolder;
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

// The demo's pictures, its products' drawn from the demo catalogue.
std::vector<Picture> demoPictures() {
    std::string error;
    auto pictures = DemoPictures::all(demoCatalogue(), &error);
    EXPECT_TRUE(pictures) << error;
    return pictures.value_or(std::vector<Picture>{});
}

TEST(PictureWriterTest, SamePicturesGiveTheSameBytes) {
    testing::TemporaryHome home;
    auto pictures = AppPictures::all();
    const auto demo = demoPictures();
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
    expectFolderHolds(kDemoFolder / "images", demoPictures());
    expectFolderHolds(fs::path(KELVORA_SOURCE_DIR) / "desktop" / "icons", AppPictures::desktopIcons());
}

} // namespace

namespace {

using Look = DemoPictures::ProductLook;

// Luminance from 0 (black) to 1 (white).
double luminance(const imagegen::Rgba& colour) { return 0.299 * colour.red + 0.587 * colour.green + 0.114 * colour.blue; }

imagegen::Rgba pixelColour(std::uint32_t rgba) {
    return imagegen::Rgba::rgb(static_cast<int>(rgba >> 24), static_cast<int>((rgba >> 16) & 0xff),
                               static_cast<int>((rgba >> 8) & 0xff));
}

// A colour name stands for its colour: the shop's names as the catalogue gives them, and a name of no colour for
// none.
TEST(DemoPicturesTest, AColourNameMapsToItsColour) {
    using imagegen::Rgba;
    struct Case {
        const char* name;
        std::function<bool(const Rgba&)> looks;
        const char* like;
    };
    const Case cases[] = {
        {"香槟金", [](const Rgba& c) { return c.red > c.blue + 0.15 && luminance(c) > 0.6; }, "a light warm gold"},
        {"亮黑色", [](const Rgba& c) { return luminance(c) < 0.15; }, "black"},
        {"酒红色", [](const Rgba& c) { return c.red > 2 * c.green && luminance(c) < 0.4; }, "a dark red"},
        {"海军蓝", [](const Rgba& c) { return c.blue > c.red + 0.1 && luminance(c) < 0.3; }, "a dark blue"},
        {"墨绿色", [](const Rgba& c) { return c.green > c.red && c.green > c.blue && luminance(c) < 0.35; }, "a dark green"},
        {"玳瑁色", [](const Rgba& c) { return c.red > c.green && c.green > c.blue && luminance(c) < 0.45; }, "a brown"},
        {"枪灰色", [](const Rgba& c) { return std::abs(c.red - c.blue) < 0.06 && luminance(c) < 0.5; }, "a dark grey"},
        {"银色", [](const Rgba& c) { return std::abs(c.red - c.blue) < 0.06 && luminance(c) > 0.7; }, "a light grey"},
        {"天蓝", [](const Rgba& c) { return c.blue > c.red + 0.2 && luminance(c) > 0.5; }, "a light blue"},
        {"透明色", [](const Rgba& c) { return luminance(c) > 0.8; }, "nearly clear"},
    };
    for (const auto& c : cases) {
        const auto colour = DemoPictures::colourNamed(c.name);
        ASSERT_TRUE(colour) << c.name;
        EXPECT_TRUE(c.looks(*colour)) << c.name << " should look " << c.like;
    }
    EXPECT_FALSE(DemoPictures::colourNamed("斑马纹"));
    EXPECT_FALSE(DemoPictures::colourNamed(""));
}

// Every colour of every product of the catalogue has its picture, drawn from its record: sunglasses with tinted
// lenses and optical frames with clear ones, in the shape the record gives, which is the shape the name says.
TEST(DemoPicturesTest, EveryProductColourIsDrawnFromItsRecord) {
    const DemoCatalogue& catalogue = demoCatalogue();
    ASSERT_FALSE(catalogue.products().empty());
    const std::pair<const char*, const char*> shapeWords[] = {
        {"圆", "round"}, {"方框", "square"}, {"猫眼", "cat-eye"}, {"飞行员", "aviator"}, {"多边形", "polygon"}};
    std::set<std::string> named;
    for (const auto& product : catalogue.products()) {
        SCOPED_TRACE(product.name);
        for (const auto& [word, shape] : shapeWords) {
            if (product.name.find(word) != std::string::npos) {
                named.insert(word);
                EXPECT_EQ(product.text("shape"), shape);
            }
        }
        for (const auto& colour : product.colours) {
            SCOPED_TRACE(colour.name);
            EXPECT_EQ(colour.picture, "{{base}}/images/" + DemoCatalogue::pictureName(product.id, colour.id));
            EXPECT_TRUE(fs::is_regular_file(kDemoFolder / "images" / DemoCatalogue::pictureName(product.id, colour.id)));
            std::string error;
            const auto look = DemoPictures::lookOf(product, colour, &error);
            ASSERT_TRUE(look) << error;
            if (product.accessory) continue;
            if (product.sunglasses) {
                EXPECT_LT(luminance(look->lens), 0.45) << "tinted";
                EXPECT_GE(look->lens.alpha, 0.8);
            } else {
                EXPECT_GT(luminance(look->lens), 0.85) << "clear";
            }
        }
    }
    // Each shape word was met in a name, so each was checked.
    for (const auto& [word, shape] : shapeWords) EXPECT_TRUE(named.count(word)) << word << " names no product";
}

// The pictures themselves: the left lens of sunglasses is dark where that of an optical frame lets the light
// background through; a round lens reaches above a square one, whose corner a round one leaves empty; the frame has
// the colour of its name (香槟金 light gold, not black).
TEST(DemoPicturesTest, ThePictureShowsTheRecordsLensShapeAndColour) {
    const DemoCatalogue& catalogue = demoCatalogue();
    auto all = DemoPictures::all(catalogue, nullptr);
    ASSERT_TRUE(all);
    enum class Shape { Round, Square, Other };
    struct Case {
        std::int64_t productId;
        std::int64_t colourId;
        bool tinted;
        Shape shape; // told apart on tinted lenses, which stand out from the background
    };
    const Case cases[] = {
        {10004, 42, true, Shape::Other},      // 飞行员偏光太阳镜, 金框墨绿片
        {10111, 101111, true, Shape::Round},  // 绿色复古圆形墨镜
        {10105, 101052, true, Shape::Square}, // 运动偏光骑行墨镜 in its second colour
        {10001, 11, false, Shape::Other},     // 经典复古圆框光学镜架
        {10002, 21, false, Shape::Other},     // 超轻钛合金方框眼镜, 香槟金
    };
    std::vector<Picture> drawn;
    for (const auto& c : cases) {
        for (const auto& picture : *all) {
            if (picture.fileName == DemoCatalogue::pictureName(c.productId, c.colourId)) drawn.push_back(picture);
        }
    }
    ASSERT_EQ(drawn.size(), std::size(cases));
    testing::TemporaryHome home;
    std::string error;
    ASSERT_TRUE(PictureWriter::writeAll(drawn, home.path(), &error)) << error;
    for (std::size_t i = 0; i < drawn.size(); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(drawn[i].fileName);
        const auto bitmap = base::Bitmap::decode(readFile(home.path() / drawn[i].fileName));
        ASSERT_TRUE(bitmap);
        const auto centre = DemoPictures::leftLensCentre(drawn[i].width, drawn[i].height);
        const auto half = DemoPictures::leftLensHalfSize(drawn[i].width, drawn[i].height);
        auto at = [&](double x, double y) {
            return pixelColour(bitmap->pixelAt(static_cast<int>(std::lround(x)), static_cast<int>(std::lround(y))));
        };
        const double lens = luminance(at(centre.x, centre.y));
        if (c.tinted) {
            EXPECT_LT(lens, 0.45) << "a tinted lens";
        } else {
            EXPECT_GT(lens, 0.85) << "a clear lens";
        }
        if (c.shape == Shape::Other) continue;
        const double background = luminance(at(5, 5));
        const bool topCovered = std::abs(luminance(at(centre.x, centre.y - 0.9 * half.x)) - background) > 0.1;
        const bool cornerCovered =
            std::abs(luminance(at(centre.x - 0.8 * half.x, centre.y - 0.8 * half.y)) - background) > 0.1;
        EXPECT_EQ(topCovered, c.shape == Shape::Round) << "as tall as a round lens";
        if (c.shape == Shape::Square) {
            EXPECT_TRUE(cornerCovered) << "a lens with corners";
        }
    }
    // 香槟金 on the left lens's outer rim.
    const auto centre = DemoPictures::leftLensCentre(400, 400);
    const auto half = DemoPictures::leftLensHalfSize(400, 400);
    const auto bitmap = base::Bitmap::decode(readFile(home.path() / DemoCatalogue::pictureName(10002, 21)));
    ASSERT_TRUE(bitmap);
    const auto rim = pixelColour(bitmap->pixelAt(static_cast<int>(centre.x - half.x), static_cast<int>(centre.y)));
    EXPECT_GT(rim.red, rim.blue + 0.15);
    EXPECT_GT(luminance(rim), 0.6);
}

// The rims and lenses as the pictures draw them: a fine metal rim (轻薄金属细框) under half as wide as a plastic
// one, acetate (宽边, 板材) wider, silicone (硅胶软框) wider still and lighter along its middle; a half rim (半框)
// rims the lens's top and leaves its bottom to a faint line; a double bridge (双梁) is two bars between the lenses;
// gradient lenses (渐变) dark at the top and nearly clear at the bottom, where a flat tint is as dark at both.
TEST(DemoPicturesTest, ThePictureDrawsTheRimsWeightAndTheLensesTintItsWordsSay) {
    auto all = DemoPictures::all(demoCatalogue(), nullptr);
    ASSERT_TRUE(all);
    testing::TemporaryHome home;
    auto drawn = [&](std::int64_t productId, std::int64_t colourId) {
        const std::string file = DemoCatalogue::pictureName(productId, colourId);
        for (const auto& picture : *all) {
            if (picture.fileName != file) continue;
            std::string error;
            EXPECT_TRUE(PictureWriter::writeAll({picture}, home.path(), &error)) << error;
            return base::Bitmap::decode(readFile(home.path() / file));
        }
        ADD_FAILURE() << file << " is not drawn";
        return std::optional<base::Bitmap>();
    };
    const auto centre = DemoPictures::leftLensCentre(400, 400);
    const auto half = DemoPictures::leftLensHalfSize(400, 400);
    auto at = [](const base::Bitmap& bitmap, double x, double y) {
        return luminance(pixelColour(bitmap.pixelAt(static_cast<int>(std::lround(x)), static_cast<int>(std::lround(y)))));
    };
    // The rim across the lens's outer edge, on the line through its centre: how many pixels are dark, and how light
    // its middle is against its darkest.
    struct Rim {
        int width = 0;
        double middleOverDarkest = 0;
    };
    auto rimAt = [&](const base::Bitmap& bitmap) {
        Rim rim;
        double darkest = 1;
        int first = -1, last = -1;
        const double edge = centre.x - half.x;
        for (int x = static_cast<int>(edge) - 20; x <= static_cast<int>(edge) + 20; ++x) {
            const double light = at(bitmap, x, centre.y);
            darkest = std::min(darkest, light);
            if (light >= 0.75) continue;
            ++rim.width;
            if (first < 0) first = x;
            last = x;
        }
        if (first >= 0) rim.middleOverDarkest = at(bitmap, (first + last) / 2.0, centre.y) - darkest;
        return rim;
    };
    struct Case {
        const char* what;
        std::int64_t productId;
        std::int64_t colourId;
    };
    const Case metal{"轻薄金属细框眼镜, 枪灰色", 10127, 101271};
    const Case plastic{"青少年近视镜架, 海军蓝", 10128, 101281};
    const Case acetate{"男士宽边黑框眼镜, 亮黑色", 10124, 101241};
    const Case silicone{"儿童硅胶软框眼镜, 海军蓝", 10007, 100071};
    std::map<const Case*, Rim> rims;
    for (const Case* c : {&metal, &plastic, &acetate, &silicone}) {
        SCOPED_TRACE(c->what);
        const auto bitmap = drawn(c->productId, c->colourId);
        ASSERT_TRUE(bitmap);
        rims[c] = rimAt(*bitmap);
        EXPECT_GT(rims[c].width, 0) << "a rim at the lens's edge";
    }
    EXPECT_LT(2 * rims[&metal].width, rims[&plastic].width) << "a fine metal rim";
    EXPECT_GT(rims[&acetate].width, rims[&plastic].width) << "a thick acetate rim";
    EXPECT_GT(rims[&silicone].width, rims[&acetate].width) << "a thick silicone rim";
    EXPECT_GT(rims[&silicone].middleOverDarkest, 0.15) << "soft silicone, lighter along its middle";
    EXPECT_LT(rims[&acetate].middleOverDarkest, 0.05) << "solid acetate";

    {
        SCOPED_TRACE("半框商务纯钛眼镜, 枪灰色: a half rim");
        const auto bitmap = drawn(10006, 100061);
        ASSERT_TRUE(bitmap);
        const auto squareHalf = half.y;
        auto darkestAcross = [&](double y) {
            double darkest = 1;
            for (double dy = -8; dy <= 8; dy += 1) darkest = std::min(darkest, at(*bitmap, centre.x, y + dy));
            return darkest;
        };
        EXPECT_LT(darkestAcross(centre.y - squareHalf), 0.5) << "the frame over the lens's top";
        EXPECT_GT(darkestAcross(centre.y + squareHalf), 0.5) << "only a faint line under its bottom";
    }
    // Down the middle, between the lenses: a double bridge (双梁) is two bars, a bridge one.
    auto barsBetweenTheLenses = [&](const base::Bitmap& bitmap) {
        int bars = 0;
        bool inBar = false;
        for (int y = static_cast<int>(centre.y - half.y); y <= static_cast<int>(centre.y); ++y) {
            const bool dark = at(bitmap, 200, y) < 0.75;
            if (dark && !inBar) ++bars;
            inBar = dark;
        }
        return bars;
    };
    for (const auto& [what, productId, colourId, bars] :
         {std::tuple{"枪色金属双梁眼镜", 10108, 101081, 2}, std::tuple{"经典黑色飞行员镜", 10130, 101301, 1}}) {
        SCOPED_TRACE(what);
        const auto bitmap = drawn(productId, colourId);
        ASSERT_TRUE(bitmap);
        EXPECT_EQ(barsBetweenTheLenses(*bitmap), bars);
    }
    struct Tint {
        const char* what;
        std::int64_t productId;
        std::int64_t colourId;
        bool gradient;
    };
    const Tint tints[] = {
        {"女士大框渐变墨镜", 10008, 100081, true},
        {"女士猫眼渐变太阳镜", 10106, 101061, true},
        {"黑色大框时尚墨镜, 灰色镜片", 10116, 101161, false},
    };
    for (const auto& t : tints) {
        SCOPED_TRACE(t.what);
        const auto bitmap = drawn(t.productId, t.colourId);
        ASSERT_TRUE(bitmap);
        const double top = at(*bitmap, centre.x, centre.y - 0.6 * half.y);
        const double bottom = at(*bitmap, centre.x, centre.y + 0.6 * half.y);
        if (t.gradient) {
            EXPECT_GT(bottom - top, 0.2) << "dark at the top, clearer at the bottom";
        } else {
            EXPECT_LT(std::abs(bottom - top), 0.05) << "one tint";
        }
    }
}

} // namespace
