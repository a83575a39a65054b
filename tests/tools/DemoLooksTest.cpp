// The demo shop's pictures agree with its records and with the screens that show them: a frame's detail page shows a
// chart of each size it comes in, drawn to scale from that size's marking; every tile's and the chat card's picture
// has the shape of the frame that shows it; the wallet's picture code draws each digit with the loops people tell it
// apart by.

#include "DemoShopFixture.h"

#include <cmath>
#include <optional>
#include <regex>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "app/api/records/KVRPDHMoreInfo.h"
#include "app/chat/EMChatCustomBubbleView.h"
#include "app/home/HomeItemThemeCell.h"
#include "app/home/PDHMoreViewController.h"
#include "app/home/PdhMoreCell.h"
#include "app/home/ThemeMoreViewController.h"
#include "app/home/adCell.h"
#include "platform/base/Bitmap.h"
#include "platform/testing/TemporaryHome.h"
#include "platform/ui/CollectionView.h"
#include "platform/ui/CollectionViewFlowLayout.h"
#include "platform/ui/ImageView.h"
#include "tools/image-gen/DemoPictures.h"
#include "tools/image-gen/PictureWriter.h"
#include "tools/shop-server/DemoWallet.h"

namespace {

using base::Json;
using demoshop::demoCatalogue;
using demoshop::kDemoFolder;
using imagegen::DemoPictures;

// A picture the shop serves from its images folder, decoded; nothing when there is none.
std::optional<base::Bitmap> servedPicture(const std::string& file) {
    std::ifstream in(kDemoFolder / "images" / file, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return base::Bitmap::decode(bytes.str());
}

// Width over height.
double aspectOf(const base::Bitmap& picture) { return static_cast<double>(picture.width()) / picture.height(); }
double aspectOf(const ui::Rect& frame) { return frame.size.width / frame.size.height; }

// The file an entry's "image_url" names.
std::string fileOf(const Json& entry) {
    const std::string url = entry.value("image_url", "");
    return url.substr(url.rfind('/') + 1);
}

// A marking as the test reads it ("57口18-145"): lens width, bridge and temple.
std::optional<DemoCatalogue::Marking> markingOf(const std::string& text) {
    static const std::regex kMarking(R"(^(\d+)口(\d+)-(\d+)$)");
    std::smatch found;
    if (!std::regex_match(text, found, kMarking)) return std::nullopt;
    return DemoCatalogue::Marking{std::stoll(found[1].str()), std::stoll(found[2].str()), std::stoll(found[3].str())};
}

class DemoLooksTest : public demoshop::DemoShopFixture {};

// A frame's detail page shows one chart for each size it comes in (a size two colours share once), in the order its
// colours list them, and each chart is the one drawn from that size's marking, whose words give its lens width,
// bridge and temple. Each chart's note names its size as the frame sheet does too ("镜框总宽%ldmm" of the size's
// "frame_width" in the product's reply), so a shopper can match the two. Every chart a page shows is served.
TEST_F(DemoLooksTest, AFramesDetailPageShowsTheChartOfEachSizeItComesIn) {
    const std::regex chart(R"re(<img src="/images/([^"]+)" alt="尺寸)re");
    std::size_t pages = 0;
    std::set<std::string> charts;
    for (const auto& product : demoCatalogue().products()) {
        if (product.accessory) continue;
        SCOPED_TRACE(product.name);
        std::vector<DemoCatalogue::Marking> sizes;
        for (const auto& colour : product.colours) {
            for (const auto& size : colour.sizes) {
                const auto marking = markingOf(size.marking);
                ASSERT_TRUE(marking) << size.marking;
                if (std::find(sizes.begin(), sizes.end(), *marking) == sizes.end()) sizes.push_back(*marking);
            }
        }
        const std::string page = get(DemoCatalogue::detailPagePath(product.id));
        // The sheet's words of each size, found in the note under its chart.
        const Json detail = dataOf("product/detail_new", {{"product_id", std::to_string(product.id)}});
        std::size_t sheetSizes = 0;
        for (const auto& colour : detail.value("inventoryList_new", Json::array())) {
            const auto* own = product.colour(std::stoll(colour.value("color_id", "0")));
            ASSERT_TRUE(own);
            for (const auto& size : colour.value("sizeVos", Json::array())) {
                const auto choice = std::find_if(own->sizes.begin(), own->sizes.end(), [&](const auto& each) {
                    return each.size == size.value("size", "");
                });
                ASSERT_NE(choice, own->sizes.end());
                const std::string sheet = "镜框总宽" + std::to_string(size.value("frame_width", 0)) + "mm";
                const auto described = page.find(choice->marking + "，镜片宽");
                ASSERT_NE(described, std::string::npos) << choice->marking;
                const auto note = page.rfind("<p class=\"note\">", described);
                ASSERT_NE(note, std::string::npos);
                EXPECT_NE(page.substr(note, described - note).find(sheet), std::string::npos)
                    << sheet << " beside " << choice->marking;
                ++sheetSizes;
            }
        }
        EXPECT_GT(sheetSizes, 0u);
        std::vector<std::string> shown;
        for (std::sregex_iterator it(page.begin(), page.end(), chart), end; it != end; ++it) shown.push_back((*it)[1]);
        ASSERT_EQ(shown.size(), sizes.size());
        for (std::size_t i = 0; i < sizes.size(); ++i) {
            const auto& marking = sizes[i];
            EXPECT_EQ(shown[i], DemoCatalogue::sizeChartName(marking));
            const std::vector<std::string> words = {"镜片宽 " + std::to_string(marking.lensWidth),
                                                    "鼻梁 " + std::to_string(marking.bridge),
                                                    "镜腿 " + std::to_string(marking.temple)};
            EXPECT_EQ(DemoPictures::sizeChartWords(marking), words);
            if (charts.insert(shown[i]).second) {
                EXPECT_TRUE(servedPicture(shown[i])) << shown[i];
            }
        }
        ++pages;
    }
    EXPECT_GT(pages, 40u);
    EXPECT_GT(charts.size(), 10u) << "frames come in sizes of their own";
}

// A chart draws its frame to scale: the lines that measure the lens width, the bridge and the temple are as long as
// the marking says, one against another. Charts of a grown-up's frame and a child's.
TEST(DemoLooksPictureTest, AChartDrawsTheMeasuresOfItsMarkingToScale) {
    testing::TemporaryHome home;
    const auto all = DemoPictures::all(demoCatalogue(), nullptr);
    ASSERT_TRUE(all);
    for (const char* text : {"57口18-145", "44口15-125"}) {
        SCOPED_TRACE(text);
        const auto marking = markingOf(text);
        ASSERT_TRUE(marking);
        std::vector<imagegen::Picture> chosen;
        for (const auto& picture : *all) {
            if (picture.fileName == DemoCatalogue::sizeChartName(*marking)) chosen.push_back(picture);
        }
        ASSERT_EQ(chosen.size(), 1u) << "a chart of a size the catalogue's frames come in";
        std::string error;
        ASSERT_TRUE(imagegen::PictureWriter::writeAll(chosen, home.path(), &error)) << error;
        std::ifstream in(home.path() / chosen[0].fileName, std::ios::binary);
        std::stringstream bytes;
        bytes << in.rdbuf();
        const auto picture = base::Bitmap::decode(bytes.str());
        ASSERT_TRUE(picture);
        // The measuring lines are red: the lens width's below the lenses, the bridge's and the temple's above, the
        // bridge's left of the temple's. Each is the longest red run of its half of the chart.
        auto red = [&](int x, int y) {
            const std::uint32_t pixel = picture->pixelAt(x, y);
            return (pixel >> 24) > 170 && ((pixel >> 16) & 0xff) < 100 && ((pixel >> 8) & 0xff) < 100;
        };
        auto longestRun = [&](int fromY, int toY, int fromX, int toX) {
            int longest = 0;
            for (int y = fromY; y < toY; ++y) {
                int run = 0;
                for (int x = fromX; x < toX; ++x) {
                    run = red(x, y) ? run + 1 : 0;
                    longest = std::max(longest, run);
                }
            }
            return longest;
        };
        const int w = picture->width(), h = picture->height();
        const double lens = longestRun(h / 2, h, 0, w);
        const double bridge = longestRun(0, h / 2, 0, w / 2);
        const double temple = longestRun(0, h / 2, w / 2, w);
        ASSERT_GT(temple, 0);
        EXPECT_NEAR(lens / temple, static_cast<double>(marking->lensWidth) / marking->temple, 0.02);
        EXPECT_NEAR(bridge / temple, static_cast<double>(marking->bridge) / marking->temple, 0.015);
    }
}

// Every tile's picture has the shape of the frame that shows it, so none is stretched: the Home's rows of functions
// and themes, in the mosaic their counts make, the theme list's tiles and the function list's, the Home's 眼镜快报 row,
// and the service's greeting card in the chat. Each list has entries to check.
TEST_F(DemoLooksTest, EveryTilesPictureHasTheShapeOfTheFrameThatShowsIt) {
    auto expectShape = [](const std::string& file, const ui::Rect& frame, double tolerance) {
        SCOPED_TRACE(file);
        const auto picture = servedPicture(file);
        ASSERT_TRUE(picture);
        EXPECT_NEAR(aspectOf(*picture), aspectOf(frame), aspectOf(frame) * tolerance);
    };
    const Json home = dataOf("version_three/home");
    for (const char* row : {"function", "theme"}) {
        SCOPED_TRACE(row);
        const Json& tiles = home[row];
        ASSERT_TRUE(tiles.is_array() && !tiles.empty());
        auto cell = HomeItemThemeCell::create();
        // Only the count of the entries lays the row out.
        const Json entries(tiles.size(), Json::object());
        cell->loadData(&entries);
        ASSERT_EQ(static_cast<std::size_t>(cell->shownTileCount()), tiles.size());
        for (int i = 0; i < cell->shownTileCount(); ++i) {
            expectShape(fileOf(tiles[static_cast<std::size_t>(i)]), cell->imageV(i)->frame(), 0.01);
        }
    }

    auto layout = std::make_shared<ui::CollectionViewFlowLayout>();
    auto grid = ui::CollectionView::create({0, 0, 375, 600}, layout);
    // The theme list fills each cell with its picture.
    const auto themeList = std::make_shared<ThemeMoreViewController>();
    const auto themeCell = themeList->sizeForItem(*grid, ui::IndexPath::forItem(0, 0));
    ASSERT_TRUE(themeCell);
    const Json themes = dataOf("version_three/theme_more");
    ASSERT_TRUE(themes["theme"].is_array() && !themes["theme"].empty());
    for (const auto& theme : themes["theme"]) {
        expectShape(fileOf(theme), {0, 0, themeCell->width, themeCell->height}, 0.01);
    }
    // The function list shows its picture above the title, filling what is left of the cell; on the usual screen.
    const auto functionList = std::make_shared<PDHMoreViewController>();
    const auto functionCell = functionList->sizeForItem(*grid, ui::IndexPath::forItem(0, 0));
    ASSERT_TRUE(functionCell);
    PdhMoreCell cell({0, 0, functionCell->width, functionCell->height});
    cell.setPdhMoreInfo(KVRPDHMoreInfo::pdhMoreInfoWithDictionary(Json::object()));
    cell.layoutSubviews();
    const Json functions = dataOf("version_three/function_more");
    ASSERT_TRUE(functions["function"].is_array() && !functions["function"].empty());
    for (const auto& function : functions["function"]) {
        expectShape(fileOf(function), cell.pdhImageView()->frame(), 0.02);
    }

    // The 眼镜快报 row: a square picture at its left, a wide one beside it.
    const Json& ads = home["ad"];
    ASSERT_TRUE(ads.is_array() && !ads.empty());
    adCell adRow;
    // Only the screen lays the row out.
    adRow.reLoadData(Json::object());
    const std::pair<const char*, std::shared_ptr<ui::ImageView>> adPictures[] = {{"ad_left_icon", adRow.leftImageV()},
                                                                                  {"ad_right_icon", adRow.rightImageV()}};
    for (const auto& ad : ads) {
        for (const auto& [key, view] : adPictures) {
            const std::string url = ad.value(key, "");
            expectShape(url.substr(url.rfind('/') + 1), view->frame(), 0.01);
        }
    }

    auto card = std::make_shared<EMChatCustomBubbleView>();
    card->setFrame({{0, 0}, EMChatCustomBubbleView::kBubbleSize});
    card->layoutSubviews();
    const ui::View* cardPicture = nullptr;
    for (const auto& view : card->subviews()) {
        if (view->accessibilityIdentifier() == "imageView") cardPicture = view.get();
    }
    ASSERT_TRUE(cardPicture);
    expectShape(DemoPictures::kChatCardFile, cardPicture->frame(), 0.01);
}

// The wallet's picture code keeps each digit readable at once: people tell digits apart by their loops, so 0 shows
// one loop nearly its whole height (not the two of an 8), 6 one in its lower half, 9 one in its upper half, 8 two one
// above the other, and 1, 2, 3, 5 and 7 none. The noise is lighter than any digit's ink and never closes a loop of
// its own. Read from the picture, for every digit in every place, slanted either way.
TEST(DemoLooksPictureTest, TheWalletsPictureCodeDrawsEachDigitWithTheLoopsItIsToldApartBy) {
    struct Loop {
        int top;
        int bottom;
    };
    // The digit's ink (every channel darker than the noise) in its place of the picture (the digit drawn from 15 + 40
    // × place, 30 wide and slanted up to 7 either way), and its loops: the areas of background that ink closes in,
    // which do not reach the place's edge.
    auto read = [](const base::Bitmap& picture, std::size_t place, int& inkTop, int& inkBottom) {
        const int left = std::max(0, 15 + static_cast<int>(place) * 40 - 8);
        const int right = std::min(picture.width(), 15 + static_cast<int>(place) * 40 + 38);
        const int width = right - left, height = picture.height();
        auto ink = [&](int x, int y) {
            const std::uint32_t pixel = picture.pixelAt(left + x, y);
            return (pixel >> 24) <= 115 && ((pixel >> 16) & 0xff) <= 115 && ((pixel >> 8) & 0xff) <= 115;
        };
        // The digit's height from its middle columns, which a slanted neighbour never reaches.
        inkTop = height;
        inkBottom = -1;
        auto cell = [width](int x, int y) {
            return static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x);
        };
        std::vector<int> region(cell(0, height), -1);
        for (int y = 0; y < height; ++y) {
            for (int x = 12; x < 34 && x < width; ++x) {
                if (ink(x, y)) {
                    inkTop = std::min(inkTop, y);
                    inkBottom = std::max(inkBottom, y);
                }
            }
        }
        std::vector<Loop> loops;
        int regions = 0;
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                if (ink(x, y) || region[cell(x, y)] >= 0) continue;
                // Flood the background from here (four neighbours), noting whether it reaches the edge.
                bool open = false;
                Loop extent{y, y};
                std::vector<std::pair<int, int>> stack = {{x, y}};
                region[cell(x, y)] = regions;
                while (!stack.empty()) {
                    const auto [px, py] = stack.back();
                    stack.pop_back();
                    open = open || px == 0 || py == 0 || px == width - 1 || py == height - 1;
                    extent.top = std::min(extent.top, py);
                    extent.bottom = std::max(extent.bottom, py);
                    for (const auto& [nx, ny] : {std::pair{px + 1, py}, {px - 1, py}, {px, py + 1}, {px, py - 1}}) {
                        if (nx < 0 || ny < 0 || nx >= width || ny >= height || ink(nx, ny)) continue;
                        auto& seen = region[cell(nx, ny)];
                        if (seen >= 0) continue;
                        seen = regions;
                        stack.emplace_back(nx, ny);
                    }
                }
                ++regions;
                if (!open) loops.push_back(extent);
            }
        }
        return loops;
    };
    std::size_t digitsRead = 0;
    for (unsigned seed = 1; seed <= 12; ++seed) {
        for (const char* code : {"0123", "4567", "8901", "2345", "6789"}) {
            const auto picture = base::Bitmap::decode(DemoWallet::captchaPng(code, seed));
            ASSERT_TRUE(picture);
            for (std::size_t place = 0; place < 4; ++place) {
                const char digit = code[place];
                SCOPED_TRACE(std::string("seed ") + std::to_string(seed) + ", " + digit + " in place " +
                             std::to_string(place + 1));
                int top = 0, bottom = 0;
                const auto loops = read(*picture, place, top, bottom);
                ASSERT_LT(top, bottom) << "no ink";
                const double middle = (top + bottom) / 2.0, height = bottom - top;
                switch (digit) {
                case '0':
                    ASSERT_EQ(loops.size(), 1u);
                    EXPECT_GT(loops[0].bottom - loops[0].top, height * 0.6);
                    break;
                case '6':
                    ASSERT_EQ(loops.size(), 1u);
                    EXPECT_GT(loops[0].top, middle);
                    break;
                case '9':
                    ASSERT_EQ(loops.size(), 1u);
                    EXPECT_LT(loops[0].bottom, middle);
                    break;
                case '8':
                    ASSERT_EQ(loops.size(), 2u);
                    EXPECT_LT(std::min(loops[0].bottom, loops[1].bottom), std::max(loops[0].top, loops[1].top));
                    break;
                case '4': EXPECT_LE(loops.size(), 1u); break;
                default: EXPECT_EQ(loops.size(), 0u);
                }
                ++digitsRead;
            }
        }
    }
    EXPECT_EQ(digitsRead, 12u * 5u * 4u);
}

} // namespace
