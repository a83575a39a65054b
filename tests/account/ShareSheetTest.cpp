// The WeChat share sheet: cancelling, the message each type and target sends, the thumbnail within WeChat's
// limit, and a result that is true only when WeChat took the request.

#include "tests/account/AccountTestApp.h"

#include <filesystem>
#include <fstream>
#include <random>

#include "app/account/KVRShareMaster.h"
#include "app/account/ShareView.h"
#include "app/api/ApiLog.h"
#include "platform/base/Sandbox.h"
#include "platform/base/Bitmap.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"

namespace accounttest {
namespace {

// Keeps each verdict in order of arrival. Tests compare the whole vector, so a verdict reported
// twice fails just as a wrong one does.
class RecordingShareScreen : public KVRShareMasterDelegate {
public:
    void shareResult(bool succeeded) override { results.push_back(succeeded); }
    std::vector<bool> results;
};

// Random colours leave JPEG little to compress, which puts real pressure on the byte limit. The
// fixed seed gives the same picture on each run. The result is null when no bitmap can be made
// from the pixels.
std::shared_ptr<ui::Image> noisyPicture(int width, int height) {
    // The cast widens the first factor, so the whole product is computed as size_t. For 1600 by
    // 200 it is 1,280,000 bytes, four for each pixel.
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(width) * height * 4);
    std::mt19937 random(7);
    // Bytes 3, 7, 11 and so on are alpha and stay at 255, which makes the picture opaque. The
    // generator is asked only for colour bytes, and the cast keeps the low eight bits of its
    // number.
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
    // Makes a new master over the root controller and settles the driver, so the caller can look
    // at the sheet at once. Each sheet gets the same recorder, so verdicts from several sheets end
    // up in one list.
    std::shared_ptr<KVRShareMaster> openSheet() {
        auto master = KVRShareMaster::shareDetialWithCurrentVC(root);
        master->setShareDelegate(screen);
        driver->settle();
        return master;
    }
    // Gives the newest request, or null when nothing has arrived or the newest one is not a
    // message. The pointer is borrowed from the partner's list, so ask again after each share
    // rather than keep it.
    const sdk::wechat::SendMessageToWXReq* lastMessage() const {
        const auto& received = sdk::wechat::Partner::shared().receivedRequests();
        return received.empty() ? nullptr : dynamic_cast<const sdk::wechat::SendMessageToWXReq*>(received.back().get());
    }

    // One recorder serves the whole test. Where a loop expects a single verdict for each case, it
    // must clear the results first.
    std::shared_ptr<RecordingShareScreen> screen;
};

// The three ways are a tap on the bottom button, a tap on the touch view and a downward swipe of
// 120 on that view. Each round opens its own sheet, because the one before ends up hidden.
TEST_F(ShareSheetTest, EachWayOfCancellingHidesTheSheetAndReportsNoOnce) {
    for (int way = 0; way < 3; ++way) {
        SCOPED_TRACE(way);
        screen->results.clear();
        auto master = openSheet();
        ASSERT_TRUE(driver->isOnScreen(master->shareView()->bottomBtn()));
        const ui::Rect panel = master->shareView()->bottomBtn()->superview()->frame();
        // The panel's frame counts from the top of the sheet, so the sheet's own offset is added
        // before comparing with the root view. Equality means that the panel sits flush with the
        // bottom edge.
        EXPECT_EQ(master->shareView()->frame().minY() + panel.maxY(), root->view()->bounds().height());
        switch (way) {
        case 0: ASSERT_TRUE(driver->tap(master->shareView()->bottomBtn())); break;
        case 1: ASSERT_TRUE(driver->tap(master->shareView()->touchView())); break;
        default: ASSERT_TRUE(driver->swipe(master->shareView()->touchView(), {0, 120})); break;
        }
        EXPECT_TRUE(master->shareView()->isHidden());
        // The braces make a list with one element, false. An empty list, or a second report for
        // the same cancellation, would not be equal to it.
        EXPECT_EQ(screen->results, std::vector<bool>{false});
    }
    EXPECT_TRUE(sdk::wechat::Partner::shared().receivedRequests().empty());
}

// The share goes through the first master after the second sheet has opened, so it would fail if
// opening a sheet replaced or disabled the earlier one. The second master is never pressed, so the
// single true belongs to the first.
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

// Type 99 sends the caller's texts: a friend gets title and description, while Moments shows the
// description as its title. Types 1 and 4 put a fixed line in place of the caller's texts, as the
// title in Moments and as the description for a friend. Type 7 has no text in Moments, yet the
// message is still sent.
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
    // One master serves all the cases. The first share hides its sheet, but the press methods are
    // called directly and need no visible button, so the later shares still work.
    auto master = openSheet();
    for (const auto& share : cases) {
        SCOPED_TRACE(std::to_string(share.type) + (share.moments ? " moments" : " friend"));
        // The texts and the address are stored first, and the press that follows builds its
        // message from them.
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
        // get_if gives null when the message holds another kind of media, so the kind is proved
        // before the address is read.
        const auto* page = std::get_if<sdk::wechat::WebpageObject>(&sent->message.mediaObject);
        ASSERT_NE(page, nullptr);
        EXPECT_EQ(page->webpageUrl, "https://www.kelvora.example/p?id=1");
    }
    // Parentheses pick the constructor that takes a count and a value, here seven times true. The
    // loop never clears the results, so this also shows that each share reported once.
    EXPECT_EQ(screen->results, std::vector<bool>(std::size(cases), true));
}

// The height is set to 100 and the width follows the picture's shape: 600 by 300 shrinks to a
// third, which gives 200 by 100.
TEST_F(ShareSheetTest, ThumbnailIsAHundredHighJpegWithinTheLimit) {
    auto thumb = KVRShareMaster::thumbnailData(ui::Image::solid(ui::Color::fromRGB255(200, 30, 30), {600, 300})).value_or("");
    auto decoded = base::Bitmap::decode(thumb);
    ASSERT_TRUE(decoded);
    EXPECT_EQ(KVRShareMaster::typeForImageData(thumb), "image/jpeg");
    EXPECT_EQ(decoded->width(), 200);
    EXPECT_EQ(decoded->height(), 100);

    // A wide, noisy picture is capped in width and still fits in 32 KB.
    auto noisy = KVRShareMaster::thumbnailData(noisyPicture(1600, 200)).value_or("");
    // This has to come before the limits. An empty result would pass the size check without
    // proving anything, and the decoded bitmap is dereferenced just below.
    ASSERT_FALSE(noisy.empty());
    EXPECT_LE(noisy.size(), KVRShareMaster::kMaxThumbBytes);
    EXPECT_LE(base::Bitmap::decode(noisy)->width(), KVRShareMaster::kMaxThumbWidth);

    // No picture, or one without height, gives no thumbnail and the share still goes.
    EXPECT_EQ(KVRShareMaster::thumbnailData(nullptr), std::string());
    // A null picture gives an optional that holds an empty string, not an absent value, and the
    // message then goes out with no thumbnail bytes.
    auto master = openSheet();
    master->shareDetialWithTittle("t", "d", nullptr, "https://www.kelvora.example/");
    EXPECT_TRUE(master->circleBtnPressWith(99));
    ASSERT_TRUE(lastMessage());
    EXPECT_TRUE(lastMessage()->message.thumbData.empty());
}

// Covers two kinds of failure: a message that is not accepted although WeChat is installed, and a
// good message with WeChat missing. In both, the press returns false and the delegate hears false
// once.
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
        // Cleared for each case, so that a refusal which reports nothing cannot hide behind the
        // verdict of the case before.
        screen->results.clear();
        master->shareDetialWithTittle(share.title, "d", nullptr, share.url);
        EXPECT_FALSE(master->friendsBtnPressWith(99));
        EXPECT_EQ(screen->results, std::vector<bool>{false});
    }
    EXPECT_TRUE(sdk::wechat::Partner::shared().receivedRequests().empty());

    // The message that follows has a short title and an address, so the missing installation is
    // the one reason left for it to fail.
    sdk::wechat::Partner::shared().setInstalled(false);
    screen->results.clear();
    master->shareDetialWithTittle("t", "d", nullptr, "https://www.kelvora.example/");
    EXPECT_FALSE(master->circleBtnPressWith(99));
    EXPECT_EQ(screen->results, std::vector<bool>{false});
    EXPECT_TRUE(master->shareView()->isHidden());
    // The whole list is compared, so there must be exactly one alert, given as title and then
    // message.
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

// The two helpers differ in what they send: the picture helper sends an image object, the category
// helper a web page. Both store the caller's values in the master and send at once, without a
// separate press.
TEST_F(ShareSheetTest, ThePictureAndCategoryHelpersChooseTheSceneByTypeAndStoreTheirValues) {
    struct Case {
        const char* helper; // "picture" or "category"
        int type;
        sdk::wechat::Scene scene;
    };
    // Type 0 goes to Moments, any other type to a friend.
    const Case cases[] = {{"picture", 0, sdk::wechat::Scene::Timeline},  {"picture", 1, sdk::wechat::Scene::Session},
                          {"picture", 99, sdk::wechat::Scene::Session},  {"category", 0, sdk::wechat::Scene::Timeline},
                          {"category", 4, sdk::wechat::Scene::Session}, {"category", 99, sdk::wechat::Scene::Session}};
    // The shape is two to one, so a thumbnail 100 high is 200 wide and one 400 high is 800 wide.
    // The second is larger than the picture itself, so it has to be scaled up.
    const auto picture = ui::Image::solid(ui::Color::fromRGB255(20, 120, 220), {300, 150});
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.helper) + " " + std::to_string(c.type));
        screen->results.clear();
        // A new master for each case, so the stored values read below can only come from this
        // call.
        auto master = openSheet();
        const bool category = std::string(c.helper) == "category";
        const bool sent = category ? master->shareCategoryWithTittle("标题", "描述", picture,
                                                                     "https://www.kelvora.example/c", c.type)
                                   : master->shareTryLiveWithTittle("标题", "描述", picture,
                                                                    "https://www.kelvora.example/t", c.type);
        EXPECT_TRUE(sent);
        EXPECT_EQ(screen->results, std::vector<bool>{true});
        EXPECT_EQ(master->tittle(), "标题");
        EXPECT_EQ(master->description(), "描述");
        // Comparing the shared pointers tests for the same object, so the master must keep the
        // caller's picture and not a scaled copy.
        EXPECT_EQ(master->image(), picture);
        EXPECT_EQ(master->url(), category ? "https://www.kelvora.example/c" : "https://www.kelvora.example/t");
        const auto* message = lastMessage();
        ASSERT_TRUE(message);
        EXPECT_FALSE(message->bText);
        EXPECT_EQ(message->scene, c.scene);
        auto thumb = base::Bitmap::decode(message->message.thumbData);
        ASSERT_TRUE(thumb);
        EXPECT_LE(message->message.thumbData.size(), KVRShareMaster::kMaxThumbBytes);
        if (category) {
            // The stored page with the stored texts, a thumbnail 100 high, the tag; the sheet goes.
            EXPECT_TRUE(master->shareView()->isHidden());
            EXPECT_EQ(message->message.title, "标题");
            EXPECT_EQ(message->message.description, "描述");
            EXPECT_EQ(message->message.mediaTagName, KVRShareMaster::kMediaTagName);
            const auto* page = std::get_if<sdk::wechat::WebpageObject>(&message->message.mediaObject);
            ASSERT_TRUE(page);
            EXPECT_EQ(page->webpageUrl, "https://www.kelvora.example/c");
            EXPECT_EQ(thumb->height(), 100);
            EXPECT_EQ(thumb->width(), 200);
        } else {
            // The picture itself as PNG, with a thumbnail 400 high.
            const auto* image = std::get_if<sdk::wechat::ImageObject>(&message->message.mediaObject);
            ASSERT_TRUE(image);
            EXPECT_EQ(KVRShareMaster::typeForImageData(image->imageData), "image/png");
            // The picture keeps its own 300 by 150 in the message; only the thumbnail is scaled.
            auto sentPicture = base::Bitmap::decode(image->imageData);
            ASSERT_TRUE(sentPicture);
            EXPECT_EQ(sentPicture->width(), 300);
            EXPECT_EQ(sentPicture->height(), 150);
            EXPECT_EQ(thumb->height(), 400);
            EXPECT_EQ(thumb->width(), 800);
        }
    }

    // Without WeChat: the warning, a report of no, and nothing sent; the values are stored all the same.
    sdk::wechat::Partner::shared().setInstalled(false);
    // The cases above have already left requests in the partner's list, so the check compares
    // counts instead of expecting an empty list.
    const auto before = sdk::wechat::Partner::shared().receivedRequests().size();
    for (const bool category : {false, true}) {
        SCOPED_TRACE(category ? "category" : "picture");
        screen->results.clear();
        auto master = openSheet();
        EXPECT_FALSE(category ? master->shareCategoryWithTittle("t", "d", picture, "https://www.kelvora.example/", 0)
                              : master->shareTryLiveWithTittle("t", "d", picture, "https://www.kelvora.example/", 0));
        EXPECT_EQ(screen->results, std::vector<bool>{false});
        EXPECT_EQ(master->tittle(), "t");
    }
    EXPECT_EQ(sdk::wechat::Partner::shared().receivedRequests().size(), before);
}

// Neither the name nor the type passed in shows in the result, which is the same path for JPG, PNG
// and GIF. The logged width belongs to the file found at that path, not to the picture passed in:
// 0 with no file, and 40 for the file 40 wide, although the argument is 8 wide. The case with a
// file comes last, because the others need the path to be empty.
TEST_F(ShareSheetTest, TheGuidancePicturesPathIsInTheDocumentsAndNothingIsWritten) {
    const auto path = base::sandbox::documents() / "guidance3.jpg";
    std::vector<std::string> lines;
    ApiLog::setSink([&lines](const std::string& line) { lines.push_back(line); });
    struct Case {
        const char* type;
        bool fileThere;
        const char* loggedWidth;
    };
    const Case cases[] = {{"JPG", false, "0"}, {"PNG", false, "0"}, {"GIF", false, "0"}, {"JPG", true, "40"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.type) + (c.fileThere ? " with a file" : ""));
        if (c.fileThere) {
            // The stream is a temporary, so it is closed when the statement ends and the file is
            // complete before the call below looks at it.
            std::ofstream(path, std::ios::binary)
                << ui::Image::solid(ui::Color::white(), {40, 30})->pngData().value_or("");
        }
        lines.clear();
        EXPECT_EQ(KVRShareMaster::filePathOfImage(ui::Image::solid(ui::Color::black(), {8, 8}), "guide", c.type), path);
        EXPECT_EQ(std::filesystem::exists(path), c.fileThere) << "the picture is not written";
        ASSERT_EQ(lines.size(), 1u);
        // The colon and space tie the number to its start, so a logged 40 cannot pass for the
        // expected 0.
        EXPECT_NE(lines[0].find(std::string(": ") + c.loggedWidth), std::string::npos) << lines[0];
    }
    ApiLog::setSink(nullptr);
}

} // namespace
} // namespace accounttest
