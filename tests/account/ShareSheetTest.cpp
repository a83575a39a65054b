// The WeChat share sheet: cancelling, the message each type and target sends, the thumbnail within WeChat's
// limit, and a result that is true only when WeChat took the request.

#include "tests/account/AccountTestApp.h"

#include <random>

#include "app/account/KVRShareMaster.h"
#include "app/account/ShareView.h"
#include "platform/base/Bitmap.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"

namespace accounttest {
namespace {

class RecordingShareScreen : public KVRShareMasterDelegate {
public:
    void shareResult(bool succeeded) override { results.push_back(succeeded); }
    std::vector<bool> results;
};

std::shared_ptr<ui::Image> noisyPicture(int width, int height) {
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(width) * height * 4);
    std::mt19937 random(7);
    for (std::size_t i = 0; i < pixels.size(); ++i) pixels[i] = (i % 4 == 3) ? 255 : static_cast<std::uint8_t>(random());
    auto bitmap = base::Bitmap::fromRgba(width, height, std::move(pixels));
    return bitmap ? ui::Image::fromBitmap(std::make_shared<const base::Bitmap>(std::move(*bitmap))) : nullptr;
}

class ShareSheetTest : public AccountScreenTest {
protected:
    void SetUp() override {
        AccountScreenTest::SetUp();
        screen = std::make_shared<RecordingShareScreen>();
    }
    std::shared_ptr<KVRShareMaster> openSheet() {
        auto master = KVRShareMaster::shareDetialWithCurrentVC(root);
        master->setShareDelegate(screen);
        driver->settle();
        return master;
    }
    const sdk::wechat::SendMessageToWXReq* lastMessage() const {
        const auto& received = sdk::wechat::Partner::shared().receivedRequests();
        return received.empty() ? nullptr : dynamic_cast<const sdk::wechat::SendMessageToWXReq*>(received.back().get());
    }

    std::shared_ptr<RecordingShareScreen> screen;
};

TEST_F(ShareSheetTest, EachWayOfCancellingHidesTheSheetAndReportsNoOnce) {
    for (int way = 0; way < 3; ++way) {
        SCOPED_TRACE(way);
        screen->results.clear();
        auto master = openSheet();
        ASSERT_TRUE(driver->isOnScreen(master->shareView()->bottomBtn()));
        const ui::Rect panel = master->shareView()->bottomBtn()->superview()->frame();
        EXPECT_EQ(master->shareView()->frame().minY() + panel.maxY(), root->view()->bounds().height());
        switch (way) {
        case 0: ASSERT_TRUE(driver->tap(master->shareView()->bottomBtn())); break;
        case 1: ASSERT_TRUE(driver->tap(master->shareView()->touchView())); break;
        default: ASSERT_TRUE(driver->swipe(master->shareView()->touchView(), {0, 120})); break;
        }
        EXPECT_TRUE(master->shareView()->isHidden());
        EXPECT_EQ(screen->results, std::vector<bool>{false});
    }
    EXPECT_TRUE(sdk::wechat::Partner::shared().receivedRequests().empty());
}

TEST_F(ShareSheetTest, TwoSheetsAreTwoMastersThatEachStillWork) {
    auto first = openSheet();
    auto second = openSheet();
    ASSERT_NE(first, second);
    EXPECT_NE(first->shareView(), second->shareView());
    first->shareDetialWithTittle("T1", "D1", nullptr, "https://www.kelvora.example/1");
    EXPECT_TRUE(first->friendsBtnPressWith(99));
    EXPECT_EQ(screen->results, std::vector<bool>{true});
    ASSERT_TRUE(lastMessage());
    EXPECT_EQ(lastMessage()->message.title, "T1");
}

TEST_F(ShareSheetTest, TypesAndTargetsGiveTheirTitlesScenesAndTag) {
    struct Case {
        int type;
        bool moments;
        std::string title, description;
    };
    const Case cases[] = {
        {99, true, "描述", ""},
        {99, false, "标题", "描述"},
        {1, true, "万万没想到，戴副眼镜都能被自己美哭～～", ""},
        {1, false, "Kelvora", "万万没想到，戴副眼镜都能被自己美哭～～"},
        {4, true, "中国好“眼镜”，你会为哪个我转身？", ""},
        {4, false, "Kelvora", "中国好“眼镜”，你会为哪个我转身？"},
        {7, true, "", ""},
    };
    auto master = openSheet();
    for (const auto& share : cases) {
        SCOPED_TRACE(std::to_string(share.type) + (share.moments ? " moments" : " friend"));
        master->shareDetialWithTittle("标题", "描述", ui::Image::solid(ui::Color::white(), {60, 30}),
                                      "https://www.kelvora.example/p?id=1");
        EXPECT_TRUE(share.moments ? master->circleBtnPressWith(share.type) : master->friendsBtnPressWith(share.type));
        EXPECT_TRUE(master->shareView()->isHidden());
        const auto* sent = lastMessage();
        ASSERT_NE(sent, nullptr);
        EXPECT_FALSE(sent->bText);
        EXPECT_EQ(sent->scene, share.moments ? sdk::wechat::Scene::Timeline : sdk::wechat::Scene::Session);
        EXPECT_EQ(sent->message.title, share.title);
        EXPECT_EQ(sent->message.description, share.description);
        EXPECT_EQ(sent->message.mediaTagName, "WECHAT_TAG_JUMP_SHOWRANK");
        const auto* page = std::get_if<sdk::wechat::WebpageObject>(&sent->message.mediaObject);
        ASSERT_NE(page, nullptr);
        EXPECT_EQ(page->webpageUrl, "https://www.kelvora.example/p?id=1");
    }
    EXPECT_EQ(screen->results, std::vector<bool>(std::size(cases), true));
}

TEST_F(ShareSheetTest, ThumbnailIsAHundredHighJpegWithinTheLimit) {
    auto thumb = KVRShareMaster::thumbnailData(ui::Image::solid(ui::Color::fromRGB255(200, 30, 30), {600, 300})).value_or("");
    auto decoded = base::Bitmap::decode(thumb);
    ASSERT_TRUE(decoded);
    EXPECT_EQ(KVRShareMaster::typeForImageData(thumb), "image/jpeg");
    EXPECT_EQ(decoded->width(), 200);
    EXPECT_EQ(decoded->height(), 100);

    // A wide, noisy picture is capped in width and still fits in 32 KB.
    auto noisy = KVRShareMaster::thumbnailData(noisyPicture(1600, 200)).value_or("");
    ASSERT_FALSE(noisy.empty());
    EXPECT_LE(noisy.size(), KVRShareMaster::kMaxThumbBytes);
    EXPECT_LE(base::Bitmap::decode(noisy)->width(), KVRShareMaster::kMaxThumbWidth);

    // No picture, or one without height, gives no thumbnail and the share still goes.
    EXPECT_EQ(KVRShareMaster::thumbnailData(nullptr), std::string());
    auto master = openSheet();
    master->shareDetialWithTittle("t", "d", nullptr, "https://www.kelvora.example/");
    EXPECT_TRUE(master->circleBtnPressWith(99));
    ASSERT_TRUE(lastMessage());
    EXPECT_TRUE(lastMessage()->message.thumbData.empty());
}

TEST_F(ShareSheetTest, WhatWeChatRefusesOrCannotReceiveReportsNo) {
    auto master = openSheet();
    const struct {
        const char* name;
        std::string title;
        std::string url;
    } cases[] = {
        {"title over 512 bytes", std::string(600, 'a'), "https://www.kelvora.example/"},
        {"no address", "t", ""},
    };
    for (const auto& share : cases) {
        SCOPED_TRACE(share.name);
        screen->results.clear();
        master->shareDetialWithTittle(share.title, "d", nullptr, share.url);
        EXPECT_FALSE(master->friendsBtnPressWith(99));
        EXPECT_EQ(screen->results, std::vector<bool>{false});
    }
    EXPECT_TRUE(sdk::wechat::Partner::shared().receivedRequests().empty());

    sdk::wechat::Partner::shared().setInstalled(false);
    screen->results.clear();
    master->shareDetialWithTittle("t", "d", nullptr, "https://www.kelvora.example/");
    EXPECT_FALSE(master->circleBtnPressWith(99));
    EXPECT_EQ(screen->results, std::vector<bool>{false});
    EXPECT_TRUE(master->shareView()->isHidden());
    EXPECT_EQ(alertTexts(), (std::vector<std::pair<std::string, std::string>>{{"提示", "该手机还没有安装微信，请确认"}}));
    EXPECT_TRUE(sdk::wechat::Partner::shared().receivedRequests().empty());
}

TEST_F(ShareSheetTest, PictureTypeFromTheFirstByte) {
    const std::pair<std::string, std::optional<std::string>> cases[] = {
        {"\xFF\xD8", "image/jpeg"}, {"\x89PNG", "image/png"}, {"GIF8", "image/gif"},
        {"II*", "image/tiff"},      {"MM*", "image/tiff"},    {"BM", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& [data, type] : cases) EXPECT_EQ(KVRShareMaster::typeForImageData(data), type) << data;
}

} // namespace
} // namespace accounttest
