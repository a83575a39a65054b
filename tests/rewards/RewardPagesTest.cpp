// The share-for-gift and how-to pages: the reward page's address on the API base with the member's token escaped,
// the page's share command obeyed only from the API server's own page, and what the share sheet then sends. Also
// the traffic reward popup's other initialisers. The pages' pixels belong to the web engine; here the web view
// is driven through its delegate.

#include "tests/rewards/RewardsTestApp.h"

#include "app/account/ShareView.h"
#include "app/rewards/KVRGetFlowView.h"
#include "app/rewards/KVRHowToGetFlowViewController.h"
#include "app/rewards/KVRShareGetGiftViewController.h"
#include "platform/base/Bitmap.h"
#include "platform/base/UrlEscaping.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/WebView.h"

namespace rewardstest {
namespace {

// The JSON dump is full of quotes, braces, colons and non-ASCII titles, so all but unreserved
// characters are escaped: {"a":1} travels as %7B%22a%22%3A1%7D and an & inside a text cannot end
// the data field. The result is relative; a caller puts a host and path in front of it.
std::string command(const base::Json& data) {
    return "kvr_client_share?data=" + base::percentEscape(data.dump(), base::UrlAllowedCharacters::unreserved());
}

class RewardPagesTest : public RewardsScreenTest {
protected:
    void SetUp() override {
        RewardsScreenTest::SetUp();
        auto user = std::make_shared<KVRUser>();
        user->userID = 9;
        user->isLogin = true;
        // The token holds characters that mean something in a query. The + = & and the space must
        // come out as %2B %3D %26 and %20, while the slash stays as it is.
        user->access_token = "a+b/c=d&e f";
        app->setUser(user);
        server().reply("reward/share", testing::ShopServer::raw("<html><body>邀请好友</body></html>", "text/html"));
        // The member and the reply have to be in place first, because open() pushes the screen and
        // waits for its requests, and the page's address carries the member's token.
        page = open<KVRShareGetGiftViewController>(KVRShareGetGiftViewController::kIdentifier);
        // open() returns null when the scene is of another type; a fatal failure here keeps the
        // test body from running with a null page.
        ASSERT_TRUE(page);
    }
    // The escaped token is spelled out by hand instead of calling the escaper, so a change in the
    // escaping shows up as a mismatch.
    std::string pageURL() const { return server().baseUrl() + "/reward/share?access_token=a%2Bb/c%3Dd%26e%20f"; }
    std::string onPage(const std::string& relative) const { return server().baseUrl() + "/reward/" + relative; }
    // The driver can find sheets that are not on screen, so only those actually visible count.
    std::vector<std::shared_ptr<ShareView>> visibleSheets() const {
        std::vector<std::shared_ptr<ShareView>> sheets;
        for (const auto& sheet : driver.findAllOfType<ShareView>()) {
            if (driver.isOnScreen(sheet)) sheets.push_back(sheet);
        }
        return sheets;
    }

    std::shared_ptr<KVRShareGetGiftViewController> page;
};

TEST_F(RewardPagesTest, ThePageIsTheApiBasesRewardPageForTheMembersToken) {
    EXPECT_EQ(page->title(), "邀请好友，得好礼");
    EXPECT_EQ(KVRShareGetGiftViewController::pageURL(), pageURL());
    // Comparing the whole list also proves that the page was loaded just once.
    ASSERT_EQ(page->webView->loadedURLs(), std::vector<std::string>{pageURL()});
    EXPECT_TRUE(page->webView->scalesPageToFit());
    // Before a command the title is an empty string, not nullopt. A command without a readable
    // title leaves nullopt, so the two states can be told apart.
    EXPECT_EQ(page->shareTitle, std::optional<std::string>(""));
    EXPECT_TRUE(page->shareImageView);
    EXPECT_FALSE(page->shareImageView->superview()) << "the share picture is never shown";
    EXPECT_TRUE(visibleSheets().empty());
}

TEST_F(RewardPagesTest, AShareCommandFromThePageOpensTheSheetWithItsTexts) {
    // The texts sit one level down, under "params". The empty icon leads to the placeholder
    // picture checked below.
    const auto link = onPage(command({{"params",
                                       {{"title", "送你30M流量"},
                                        {"description", "输入我的邀请码"},
                                        {"share_url", "https://www.kelvora.example/invite"},
                                        {"icon", ""}}}}));
    // The result is whether the navigation may go ahead; a command is handled by the app and its
    // load refused.
    EXPECT_FALSE(page->webView->simulateNavigation(link)) << "the page stays where it is";
    settled();
    EXPECT_EQ(page->shareTitle, std::optional<std::string>("送你30M流量"));
    EXPECT_EQ(page->shareDescription, std::optional<std::string>("输入我的邀请码"));
    EXPECT_EQ(page->shareURL, std::optional<std::string>("https://www.kelvora.example/invite"));
    EXPECT_EQ(page->shareImageView->image(), ui::Image::named("placeholder"));
    ASSERT_EQ(visibleSheets().size(), 1u);
    EXPECT_EQ(page->webView->currentURL(), pageURL());

    ASSERT_TRUE(driver.tap(page->shareMaster->shareView()->friendsBtn()));
    settled();
    // lastShare() is null when nothing was sent or the request is of another type, so this guards
    // the dereferences that follow.
    ASSERT_TRUE(lastShare());
    EXPECT_EQ(lastShare()->message.title, "送你30M流量");
    EXPECT_EQ(lastShare()->message.description, "输入我的邀请码");
    EXPECT_EQ(std::get<sdk::wechat::WebpageObject>(lastShare()->message.mediaObject).webpageUrl,
              "https://www.kelvora.example/invite");
}

TEST_F(RewardPagesTest, TheShareIconIsDownloadedAndAFailedOneIsThePlaceholder) {
    // The 60 by 60 size is what later identifies the downloaded picture.
    const auto picture = base::Bitmap::filled(60, 60, 0x3366CCFF).encodePng().value_or("");
    server().reply("images/icon.png", testing::ShopServer::raw(picture, "image/png"));
    server().reply("images/missing.png", testing::ShopServer::notFound());
    const auto shareWith = [&](const std::string& icon) {
        // A handled command puts a new object in shareMaster, so remembering the old one lets the
        // wait below notice when this command is done, even on the second call.
        const auto before = page->shareMaster;
        page->webView->simulateNavigation(onPage(
            command({{"params", {{"title", "T"}, {"share_url", "https://www.kelvora.example/"}, {"icon", icon}}}})));
        // The picture loader answers outside the HTTP client's count.
        ASSERT_TRUE(until([&] { return page->shareMaster != before; }));
    };
    shareWith(server().baseUrl() + "/images/icon.png");
    ASSERT_TRUE(page->shareImageView->image());
    EXPECT_NE(page->shareImageView->image(), ui::Image::named("placeholder"));
    EXPECT_DOUBLE_EQ(page->shareImageView->image()->size().width, 60);
    EXPECT_TRUE(driver.progressHuds().empty());
    EXPECT_FALSE(visibleSheets().empty());

    // The first icon is still in the image view here, so a failed download must replace it and not
    // merely leave it alone.
    shareWith(server().baseUrl() + "/images/missing.png");
    EXPECT_EQ(page->shareImageView->image(), ui::Image::named("placeholder"));
    EXPECT_TRUE(driver.progressHuds().empty());
}

TEST_F(RewardPagesTest, CommandsAreObeyedOnlyFromTheApiServersOwnPage) {
    const auto data = command({{"params", {{"title", "T"}, {"share_url", "https://www.kelvora.example/"}}}});
    // An inner frame, or a command pointing at another host, is refused and not obeyed.
    EXPECT_FALSE(page->webView->simulateFrameNavigation(onPage(data)));
    EXPECT_FALSE(page->webView->simulateNavigation("https://evil.example/" + data));
    settled();
    EXPECT_TRUE(visibleSheets().empty());
    // Still the starting value: an obeyed command would have made it "T".
    EXPECT_EQ(page->shareTitle, std::optional<std::string>(""));

    // Nor from a page of another host the member went on to.
    ASSERT_TRUE(page->webView->simulateNavigation("https://evil.example/page"));
    settled();
    // The link itself points at the API server, yet it is refused because the page now showing
    // comes from another host.
    EXPECT_FALSE(page->webView->simulateNavigation(onPage(data)));
    settled();
    EXPECT_TRUE(visibleSheets().empty());

    // A link without the command loads even with "data=" in it; pages leave http(s) for nothing else.
    EXPECT_TRUE(page->webView->simulateNavigation(onPage("rules?data=%7B%7D")));
    EXPECT_FALSE(page->webView->simulateNavigation("file:///etc/passwd"));
    EXPECT_FALSE(page->webView->simulateNavigation("javascript:alert(1)"));
}

TEST_F(RewardPagesTest, ACommandThatCannotBeReadStillOpensTheSheetWithNothingToSay) {
    // In turn: JSON that breaks off, no data at all, params that is a string, and fields of the
    // wrong type. The number 5 is not turned into the text "5".
    for (const std::string& link : {onPage("kvr_client_share?data=%7Bbroken"), onPage("kvr_client_share"),
                                    onPage(command({{"params", "not an object"}})),
                                    onPage(command({{"params", {{"title", 5}, {"description", nullptr}}}}))}) {
        SCOPED_TRACE(link);
        EXPECT_FALSE(page->webView->simulateNavigation(link));
        settled();
        EXPECT_EQ(page->shareTitle, std::nullopt);
        EXPECT_EQ(page->shareDescription, std::nullopt);
        EXPECT_EQ(page->shareURL, std::nullopt);
        EXPECT_EQ(page->shareImageView->image(), ui::Image::named("placeholder"));
        EXPECT_FALSE(visibleSheets().empty());
    }
}

TEST_F(RewardPagesTest, TheHowToPageLoadsOnlyAWebAddress) {
    for (const auto& [address, loads] :
         std::vector<std::pair<std::string, bool>>{{"https://www.kelvora.example/how", true},
                                                   {"", false},
                                                   {"javascript:alert(1)", false},
                                                   {"file:///x", false}}) {
        SCOPED_TRACE(address);
        // open() is not used because it pushes at once, and the address must be set before the
        // screen appears.
        auto howTo = std::dynamic_pointer_cast<KVRHowToGetFlowViewController>(
            ui::Storyboard::named("MineSub")->instantiate(KVRHowToGetFlowViewController::kIdentifier));
        ASSERT_TRUE(howTo);
        howTo->getFlowUrl = address;
        app->navigation->pushViewController(howTo, false);
        settled();
        EXPECT_EQ(howTo->title(), "赚取更多流量");
        // The title is set in every case; only the https address gives a load.
        EXPECT_EQ(howTo->webView->loadedURLs().size(), loads ? 1u : 0u);
        // Popping brings the stack back to the reward page, so each address starts from the same
        // place.
        app->navigation->popViewController(false);
        driver.settle();
    }
}

TEST_F(RewardPagesTest, ThePopupsOtherInitialisersGrantNothingAndStillCloseThemselves) {
    for (int way = 0; way < 2; ++way) {
        // The 10 by 10 frame is deliberately unlike the screen, which shows below that the popup
        // does not keep it.
        auto popup = way == 0 ? KVRGetFlowView::init() : KVRGetFlowView::initWithFrame({0, 0, 10, 10});
        int closed = 0;
        popup->setDismissBlock([&closed] { ++closed; });
        popup->show();
        EXPECT_EQ(popup->flow(), 0);
        EXPECT_EQ(popup->frame(), ui::Screen::main().bounds()) << "the popup covers the screen";
        EXPECT_TRUE(driver.isShowing("恭喜您获得0兆流量"));
        EXPECT_EQ(popup->contentView()->subviews().size(), 5u) << "built once";
        // Moving the manual clock by the popup's own display time closes it without a real wait or
        // a tap.
        driver.advance(KVRGetFlowView::kShowSeconds);
        EXPECT_EQ(closed, 1);
        EXPECT_FALSE(popup->superview());
    }
}

} // namespace
} // namespace rewardstest
