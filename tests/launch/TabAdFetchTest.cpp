#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "app/api/APIClient.h"
#include "app/launch/KVRADPageLoader.h"
#include "app/launch/KVRADPageView.h"
#include "app/kit/TTCacheUtil.h"
#include "platform/base/AtomicFile.h"
#include "platform/base/Coder.h"
#include "platform/net/DownloadLimits.h"
#include "platform/base/UserDefaults.h"
#include "platform/testing/ShopServer.h"
#include "platform/testing/UiDriver.h"
#include "platform/ui/ImageView.h"
#include "tests/PaddedPng.h"
#include "tests/launch/TabTestApp.h"

namespace {

std::string pngOfSize(ui::Size size) { return ui::Image::solid(ui::Color::green(), size)->pngData().value(); }

class TabAdFetchTest : public ::testing::Test {
protected:
    void SetUp() override {
        APIClient::resetForTesting();
        ASSERT_TRUE(driver.server());
        app = std::make_shared<TabTestApp>();
        driver.launch([this] { return app; });
    }
    void TearDown() override { APIClient::resetForTesting(); }

    void fetch() {
        bool finished = false;
        KVRADPageLoader::loadADPage(app->window(), [&finished] { finished = true; });
        ASSERT_TRUE(driver.runUntil([&finished] { return finished; }));
    }
    static void storePicture(ui::Size size) {
        const auto png = pngOfSize(size);
        ASSERT_TRUE(TTCacheUtil::writeJson(base::Json::binary(std::vector<std::uint8_t>(png.begin(), png.end())),
                                           KVRADPageView::kCacheFileName));
    }
    std::size_t zeroFramePictureViews() const {
        std::size_t count = 0;
        for (const auto& view : app->window()->subviews()) {
            if (std::dynamic_pointer_cast<ui::ImageView>(view) && view->frame() == ui::Rect{}) ++count;
        }
        return count;
    }

    testing::UiDriver driver{[] {
        testing::UiDriver::Options options;
        options.startShopServer = true;
        return options;
    }()};
    std::shared_ptr<TabTestApp> app;
};

TEST_F(TabAdFetchTest, ReplyReplacesTheCachedPictureAndAFailedRequestKeepsIt) {
    auto& server = *driver.server();
    const std::string root = server.rootUrl();
    server.reply("ad/launch.png", testing::ShopServer::raw(pngOfSize({24, 12}), "image/png"));
    server.reply("ad/other.png", testing::ShopServer::raw(pngOfSize({8, 16}), "image/png"));

    enum class Expect { New, Other, None, Kept };
    struct Case {
        const char* name;
        std::function<void()> answer;
        Expect expect;
    };
    testing::ShopServer::Reply dropped = testing::ShopServer::raw("", "application/json");
    dropped.closeConnection = true;
    const Case cases[] = {
        {"picture", [&] { server.replyFixture("version_three/ad", "server/version_three/ad.json"); }, Expect::New},
        {"failure code still downloads",
         [&] { server.replyJson("version_three/ad", {{"image_url", root + "/api/ad/other.png"}}, 1003, "无广告"); },
         Expect::Other},
        {"no picture named", [&] { server.replyJson("version_three/ad", {{"has_ad", 0}}); }, Expect::None},
        {"picture url of another kind", [&] { server.replyJson("version_three/ad", {{"image_url", 5}}); },
         Expect::None},
        {"data not an object", [&] { server.replyEnvelope("version_three/ad", {{"code", 1}, {"data", {1, 2}}}); },
         Expect::None},
        {"download fails",
         [&] { server.replyJson("version_three/ad", {{"image_url", root + "/api/ad/missing.png"}}); }, Expect::None},
        {"connection dropped", [&] { server.reply("version_three/ad", dropped); }, Expect::Kept},
        {"not JSON", [&] { server.reply("version_three/ad", testing::ShopServer::raw("<html>", "text/html")); },
         Expect::Kept},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        storePicture({7, 7});
        c.answer();
        fetch();
        auto picture = KVRADPageView::cachedPicture();
        switch (c.expect) {
        case Expect::New:
            ASSERT_TRUE(picture);
            EXPECT_EQ(picture->size(), (ui::Size{24, 12}));
            break;
        case Expect::Other:
            ASSERT_TRUE(picture);
            EXPECT_EQ(picture->size(), (ui::Size{8, 16}));
            break;
        case Expect::None:
            EXPECT_FALSE(picture);
            EXPECT_TRUE(std::filesystem::exists(TTCacheUtil::documentDirectory() / KVRADPageView::kCacheFileName));
            break;
        case Expect::Kept:
            ASSERT_TRUE(picture);
            EXPECT_EQ(picture->size(), (ui::Size{7, 7}));
            break;
        }
        EXPECT_EQ(zeroFramePictureViews(), 0u) << "the download's picture view leaves the window";
    }

    const auto request = server.lastRequest("version_three/ad");
    ASSERT_TRUE(request);
    for (const auto& [name, value] : request->form) {
        EXPECT_TRUE(name == "access_token" || name == "device_id" || name == "platform_name" || name == "secret_kvr")
            << "no parameters of its own: " << name;
    }
}

TEST_F(TabAdFetchTest, FetchedPictureShowsAtTheNextStart) {
    driver.server()->replyFixture("version_three/ad", "server/version_three/ad.json");
    driver.server()->reply("ad/launch.png", testing::ShopServer::raw(pngOfSize({24, 12}), "image/png"));
    fetch();

    base::UserDefaults::standard().setString("1", KVRTabBarController::kFirstLaunchKey);
    auto next = std::make_shared<TabTestApp>();
    driver.launch([next] { return next; });
    ASSERT_TRUE(next->tabs->pageView());
    ASSERT_TRUE(next->tabs->pageView()->pictureView->image());
    EXPECT_EQ(next->tabs->pageView()->pictureView->image()->size(), (ui::Size{24, 12}));
}

// The launch picture is kept and read back within a picture's bound: the largest picture the loader takes shows;
// a larger file, which the app never wrote, is set aside unread beside it and no picture shows.
TEST_F(TabAdFetchTest, TheLaunchPictureIsKeptAndReadWithinAPicturesBound) {
    auto& server = *driver.server();
    server.replyJson("version_three/ad", {{"image_url", server.rootUrl() + "/api/ad/large.png"}});
    server.reply("ad/large.png", testing::ShopServer::raw(
                                     testing::paddedPng(pngOfSize({24, 12}), net::DownloadLimits::kPictureBytes),
                                     "image/png"));
    fetch();
    auto picture = KVRADPageView::cachedPicture();
    ASSERT_TRUE(picture) << "a picture as large as a picture may be";
    EXPECT_EQ(picture->size(), (ui::Size{24, 12}));

    const auto folder = TTCacheUtil::documentDirectory();
    const std::string larger = testing::paddedPng(pngOfSize({7, 7}), net::DownloadLimits::kPictureBytes + 64);
    ASSERT_TRUE(base::AtomicFile::write(folder / KVRADPageView::kCacheFileName,
                                        base::Coder::archivedValueData(base::Json::binary(
                                            std::vector<std::uint8_t>(larger.begin(), larger.end())))));
    EXPECT_FALSE(KVRADPageView::cachedPicture());
    EXPECT_FALSE(std::filesystem::exists(folder / KVRADPageView::kCacheFileName));
    std::size_t setAside = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        setAside += entry.path().filename().string().starts_with(std::string(KVRADPageView::kCacheFileName) +
                                                                 ".unreadable-");
    }
    EXPECT_EQ(setAside, 1u);
}

} // namespace
