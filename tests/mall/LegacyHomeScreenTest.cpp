// The older price-tier home against the loopback shop: tier tabs and their lists, paging, the tips pages on the
// shop's static host, banners, the drop-down filter and failed loads.

#include <gtest/gtest.h>

#include <atomic>

#include "app/kit/HomeWebViewController.h"
#include "app/kit/KVRBuildSettings.h"
#include "app/mall/HomeDropView.h"
#include "app/mall/HomeHeaderCell.h"
#include "app/mall/HomeViewController.h"
#include "platform/ui/Storyboard.h"
#include "tests/mall/LegacyHomeTestSupport.h"

namespace {

// Each tier lists its own products: 1001… for "39.9", 2001… for "69.9", 3001… for "99.9".
testing::ShopServer::Reply legacyTierPage(long long total, const testing::RecordedRequest& request) {
    // A request without a price reads as "", which falls through to base 9000 like an unknown
    // price, so its products start at 9001 and fail the id checks instead of passing for a tier.
    const std::string price = request.field("price").value_or("");
    // The base is added to the product's number in the list: "69.9" with page 2 gives 2000 + 21,
    // so that page starts at 2021.
    const long long base = price == "39.9" ? 1000 : price == "69.9" ? 2000 : price == "99.9" ? 3000 : 9000;
    return legacyPage(total, base, request);
}

// Product ids carry the tier they were served for, so a test can tell from an id alone whether a
// list was filed under the right tier.
class LegacyHomeScreenTest : public LegacyHomeTest {
protected:
    void SetUp() override {
        LegacyHomeTest::SetUp();
        // Set after the base class's SetUp, because that one registers its own reply for the same
        // path, with ids from 1 whatever the price.
        server().on("home/product_price_list", [](const testing::RecordedRequest& r) { return legacyTierPage(45, r); });
        // One banner of type 1 and one of type 2, both with an address, so that a banner that
        // opens nothing is refused for its type and not for a missing link.
        server().replyJson("home/list", {{"banner",
                                          base::Json::array({{{"image_url", ""}, {"type", 1}, {"link_url", "https://m.kelvora.example/a"}, {"link_name", "活动"}},
                                                             {{"image_url", ""}, {"type", 2}, {"link_url", "https://m.kelvora.example/b"}, {"link_name", "品牌"}}})}});
    }
    // Left to the test to call instead of SetUp, since the screen sends its first requests on
    // launch and a test may have to change the shop's replies before that.
    void launchHome() {
        home = std::make_shared<HomeViewController>();
        launchWith(home);
        settle();
    }
    // Null when the top screen is no web page, which lets tests check with the same call that
    // nothing was opened.
    std::shared_ptr<HomeWebViewController> openedWebPage() {
        return std::dynamic_pointer_cast<HomeWebViewController>(app->navigation()->topViewController());
    }
    // A list that is too short, or an entry without an id, gives -1, so the comparison fails
    // cleanly instead of reading past the end.
    static long long idOf(const base::Json& list, std::size_t index) {
        return index < list.size() ? list[index].value("product_id", -1LL) : -1;
    }

    std::shared_ptr<HomeViewController> home;
};

TEST_F(LegacyHomeScreenTest, LoadsTheBannersAndTierZeroAndIsRegisteredUnderItsName) {
    launchHome();
    EXPECT_EQ(server().requestsTo("home/list").size(), 2u) << "load and first appearance both ask while none arrived";
    ASSERT_EQ(productRequests().size(), 1u);
    EXPECT_EQ(lastField("price"), "39.9");
    EXPECT_EQ(lastField("keyword"), "<none>");
    EXPECT_EQ(lastField("page_num"), "1");
    EXPECT_EQ(lastField("page_count"), "20");
    EXPECT_EQ(home->currentProducts().size(), 20u);
    EXPECT_EQ(idOf(home->currentProducts(), 0), 1001);
    EXPECT_TRUE(home->tab(0)->isSelected());
    EXPECT_EQ(home->bannerArray().size(), 2u);
    EXPECT_TRUE(app->navigation()->isNavigationBarHidden());
    EXPECT_EQ(home->prefersNavigationBarHidden(), std::optional<bool>(true));
    auto made = ui::Storyboard::named("Home")->instantiate("HomeViewController");
    EXPECT_TRUE(std::dynamic_pointer_cast<HomeViewController>(made));
    // The storyboard has to build a new screen, not hand back the one already on the stack.
    EXPECT_TRUE(std::dynamic_pointer_cast<HomeViewController>(made) != home);
}

TEST_F(LegacyHomeScreenTest, TiersSendTheirPriceAndShowTheirTipsTitleAndPage) {
    launchHome();
    const std::vector<std::pair<std::string, std::string>> tiers = {
        {"39.9", "69块9带镜片包邮的到底是个什么玩意？猛戳我！"},
        {"69.9", "69块9带镜片包邮的到底是个什么玩意？猛戳我！"},
        {"99.9", "99块9带镜片包邮的到底是个什么玩意？猛戳我！"},
    };
    const std::vector<std::string> pages = {"/appStaticWebPage/tipCheapist/list.html",
                                            "/appStaticWebPage/tipCheaper/list.html",
                                            "/appStaticWebPage/tipCheap/list.html"};
    // Tier 0 is selected after launch, so going 2, 1, 0 makes each tap a real change of tier.
    for (unsigned tier : {2u, 1u, 0u}) {
        ASSERT_TRUE(driver.tap(home->tab(tier)));
        settle();
        driver.advance(1);
        EXPECT_EQ(lastField("price"), tiers[tier].first);
        EXPECT_EQ(home->priceString(), tier);
        EXPECT_EQ(home->tipsButton()->title().value_or(""), tiers[tier].second);
        EXPECT_EQ(home->lineView()->frame().x(), home->tab(tier)->frame().x() + 5);
        // Tier 2 expects 1001 + 2000 = 3001, the first id the shop serves for "99.9".
        EXPECT_EQ(idOf(home->currentProducts(), 0), 1001 + 1000 * tier);
        ASSERT_TRUE(driver.tap(home->tipsButton()));
        driver.advance(1);
        auto page = openedWebPage();
        ASSERT_TRUE(page);
        EXPECT_EQ(page->webURLString.value_or(""), KVRBuildSettings::staticWebPage(pages[tier]));
        // rfind with position 0 can match at the very start only, so this is a test for the
        // prefix.
        EXPECT_EQ(page->webURLString.value_or("").rfind("https://", 0), 0u) << "static pages over https";
        EXPECT_EQ(page->webTitle.value_or(""), "Kelvora");
        // Back to the home, or the next round's tab would lie under the web page.
        app->navigation()->popViewController(false);
        settle();
    }
}

// The second tap overtakes the first: only its reply applies, filed under its own tier, and the other lists stay.
TEST_F(LegacyHomeScreenTest, TwoQuickTierTapsKeepEachTiersList) {
    launchHome();
    // Both calls go straight to the handler with no settle between them, so the second request is
    // sent before the first reply has been handled.
    home->buttonClicked(HomeViewController::Tier1Tag);
    home->buttonClicked(HomeViewController::Tier2Tag);
    settle();
    driver.advance(1);
    EXPECT_EQ(home->priceString(), 2u);
    EXPECT_EQ(idOf(home->productsOfTier(0), 0), 1001);
    // Tier 1's reply came too late to count. Its list stays empty, and its products must not turn
    // up under tier 2 either.
    EXPECT_TRUE(home->productsOfTier(1).empty());
    EXPECT_EQ(idOf(home->productsOfTier(2), 0), 3001);
    EXPECT_EQ(idOf(home->currentProducts(), 0), 3001);
    EXPECT_TRUE(home->tab(2)->isSelected());
    EXPECT_FALSE(home->tab(1)->isSelected());
    // Paging goes on in tier 2.
    pullUp(*home->homeCollectionView());
    settle();
    EXPECT_EQ(lastField("price"), "99.9");
    EXPECT_EQ(lastField("page_num"), "2");
    // Index 20 is the first product of the second page, 3000 + 20 + 1, which shows that the page
    // was appended to tier 2's list and did not replace it.
    EXPECT_EQ(idOf(home->productsOfTier(2), 20), 3021);
}

// 45 products make pages of 20, 20 and 5. The launch loads the first, so two pulls fetch the rest
// and a third pull must send nothing.
TEST_F(LegacyHomeScreenTest, FortyFiveProductsLoadInThreePagesAndZeroInOne) {
    launchHome();
    auto grid = home->homeCollectionView();
    for (const char* page : {"2", "3"}) {
        pullUp(*grid);
        settle();
        EXPECT_EQ(lastField("page_num"), page);
        EXPECT_EQ(lastField("price"), "39.9");
    }
    EXPECT_EQ(home->currentProducts().size(), 45u);
    const auto asked = productRequests().size();
    pullUp(*grid);
    settle();
    EXPECT_EQ(productRequests().size(), asked);
    EXPECT_EQ(home->footer()->state(), ui::RefreshState::NoMoreData);

    // A total of 0 is still a successful reply, with an empty product list, so it must empty the
    // grid and not count as a failed load.
    server().on("home/product_price_list", [](const testing::RecordedRequest& r) { return legacyTierPage(0, r); });
    // The tabs have scrolled away with the header.
    home->buttonClicked(HomeViewController::Tier1Tag);
    settle();
    EXPECT_TRUE(home->currentProducts().empty());
    EXPECT_EQ(home->footer()->state(), ui::RefreshState::Idle) << "a tier load resets the footer";
    const auto before = productRequests().size();
    pullUp(*grid);
    settle();
    EXPECT_EQ(productRequests().size(), before);
    EXPECT_EQ(home->footer()->state(), ui::RefreshState::NoMoreData);
}

// A failed tier load keeps what is shown and puts the tier back; the request still counts as running, so load-more
// is refused until a tier loads again.
TEST_F(LegacyHomeScreenTest, AFailedTierLoadKeepsTheListAndTheTier) {
    launchHome();
    // Three ways to fail: null data, an array where the product reply is an object, and an HTTP
    // 500 with an empty body.
    const std::vector<testing::ShopServer::Reply> replies = {
        testing::ShopServer::envelope(nullptr, 0, ""),
        testing::ShopServer::envelope(base::Json::array()),
        testing::ShopServer::raw("", "text/plain", 500),
    };
    for (const auto& reply : replies) {
        server().reply("home/product_price_list", reply);
        ASSERT_TRUE(driver.tap(home->tab(2)));
        settle();
        EXPECT_TRUE(showsMessage("出错了，稍后重试")) << reply.body;
        // The tier is back at 0, so the next round's tap on tab 2 is again a change of tier.
        EXPECT_EQ(home->priceString(), 0u);
        EXPECT_TRUE(home->tab(0)->isSelected());
        EXPECT_EQ(idOf(home->currentProducts(), 0), 1001);
        EXPECT_TRUE(home->paging().isLoading);
        // The message takes every touch while it shows; it has to be gone before the next tap can
        // reach a tab.
        driver.advance(1);
    }
    // The shop answers properly again, so the refusal below comes from the screen's own loading
    // state and not from another bad reply.
    server().on("home/product_price_list", [](const testing::RecordedRequest& r) { return legacyTierPage(45, r); });
    const auto before = productRequests().size();
    pullUp(*home->homeCollectionView());
    settle();
    EXPECT_EQ(productRequests().size(), before) << "load-more is refused after a failure";
    EXPECT_EQ(home->footer()->state(), ui::RefreshState::NoMoreData);
    // A tab tap loads again, and load-more follows it.
    home->homeCollectionView()->setContentOffset(home->homeCollectionView()->minimumContentOffset());
    settle();
    // The grid was put back at its top first, because the tabs scroll away with the header and
    // could not be tapped.
    ASSERT_TRUE(driver.tap(home->tab(0)));
    settle();
    pullUp(*home->homeCollectionView());
    settle();
    EXPECT_EQ(lastField("price"), "39.9");
    EXPECT_EQ(lastField("page_num"), "2");
    // The tap started over with page 1 and the pull added page 2: 20 + 20.
    EXPECT_EQ(home->currentProducts().size(), 40u);
}

TEST_F(LegacyHomeScreenTest, BannersOpenOnlyWebPagesOfTypeOneAndIndexesAreChecked) {
    launchHome();
    home->bannerTapped(1);  // type 2
    home->bannerTapped(2);  // past the list
    home->bannerTapped(-1);
    driver.advance(1);
    EXPECT_FALSE(openedWebPage());
    home->bannerTapped(0);
    driver.advance(1);
    auto page = openedWebPage();
    ASSERT_TRUE(page);
    EXPECT_EQ(page->webURLString.value_or(""), "https://m.kelvora.example/a");
    EXPECT_EQ(page->webTitle.value_or(""), "活动");
    app->navigation()->popViewController(false);
    settle();

    // A banner list of the wrong kind is no reply: the banners stay; entries that are no banners are skipped.
    server().replyJson("home/list", {{"banner", "x"}});
    // Asks again without a new launch; the string "x" stands where the list of banners belongs.
    home->p_getAdList();
    settle();
    EXPECT_EQ(home->bannerArray().size(), 2u);
    server().replyJson("home/list", {{"banner", base::Json::array({1, "x", {{"type", 1}}})}});
    home->p_getAdList();
    settle();
    // The number and the string are dropped. The object counts as a banner though it has no
    // address, hence one entry.
    EXPECT_EQ(home->bannerArray().size(), 1u);
    home->bannerTapped(0);  // no address
    // Index 1 was valid for the earlier list of two but is past the end of this one.
    home->bannerTapped(1);
    driver.advance(1);
    EXPECT_FALSE(openedWebPage());
}

// The first appearance asks for the banners a second time; the two replies may differ in length. Only the latest
// counts, the carousel shows it, and a tap is checked against it.
TEST_F(LegacyHomeScreenTest, TwoBannerRepliesOfDifferentLengthsCannotMisleadATap) {
    // Shared with the handler, which keeps the counter alive for as long as the shop holds it;
    // atomic, so that two requests cannot draw the same number.
    auto calls = std::make_shared<std::atomic<int>>(0);
    server().on("home/list", [calls](const testing::RecordedRequest&) {
        base::Json banners = base::Json::array();
        // fetch_add returns the value before the increment: the first request sees 0 and gets
        // three banners, later ones get one.
        const int count = calls->fetch_add(1) == 0 ? 3 : 1;
        for (int i = 0; i < count; ++i) {
            banners.push_back({{"image_url", ""}, {"type", 1}, {"link_url", "https://m.kelvora.example/" + std::to_string(i)}});
        }
        return testing::ShopServer::envelope({{"banner", banners}});
    });
    launchHome();
    ASSERT_EQ(server().requestsTo("home/list").size(), 2u);
    // Read from the screen and not assumed, as the checks below hold for either length.
    const auto shown = home->bannerArray().size();
    home->homeCollectionView()->layoutIfNeeded();
    EXPECT_EQ(home->carousel()->imageURLs().size(), shown);
    for (int index = 0; index < 3; ++index) {
        home->bannerTapped(index);
        driver.advance(1);
        const bool opened = openedWebPage() != nullptr;
        // With one banner shown, index 0 opens a page while 1 and 2 must not, although the longer
        // reply had entries there.
        EXPECT_EQ(opened, static_cast<std::size_t>(index) < shown) << index;
        if (opened) {
            app->navigation()->popViewController(false);
            settle();
        }
    }
}

TEST_F(LegacyHomeScreenTest, TheFilterPanelsCodesReloadTheSelectedTier) {
    launchHome();
    // A tier other than the one selected at launch, so that the price sent later shows whether a
    // filter reload keeps the tier.
    ASSERT_TRUE(driver.tap(home->tab(1)));
    settle();
    ASSERT_TRUE(driver.tap(home->filterButton()));
    driver.advance(HomeDropView::kAnimateDuration);
    auto panel = home->dropView();
    ASSERT_TRUE(driver.tap(panel->buttonArray()[3]));  // 太阳镜
    const auto asked = productRequests().size();
    ASSERT_TRUE(driver.tap(panel->maskButton()));
    driver.advance(HomeDropView::kAnimateDuration);
    settle();
    EXPECT_EQ(productRequests().size(), asked) << "closing by the mask loads nothing";
    EXPECT_FALSE(home->filterButton()->isSelected());
    pullUp(*home->homeCollectionView());
    settle();
    // Button 3 is the second option of the type group, hence code 2. The mask sent no request but
    // did hand its codes over, and the next page asks with them.
    EXPECT_EQ(lastField("type"), "2");
    EXPECT_EQ(lastField("price"), "69.9");

    // Confirmed without touching an option: the panel must open with the codes kept from the mask
    // and send them again, this time from page 1.
    ASSERT_TRUE(driver.tap(home->filterButton()));
    driver.advance(HomeDropView::kAnimateDuration);
    ASSERT_TRUE(driver.tap(panel->sureButton()));
    settle();
    EXPECT_EQ(lastField("page_num"), "1");
    EXPECT_EQ(lastField("type"), "2");
    EXPECT_TRUE(home->filterButton()->isSelected());
    // The closing fade has to finish first, since the panel ignores an opening while it is still
    // closing.
    driver.advance(HomeDropView::kAnimateDuration);

    ASSERT_TRUE(driver.tap(home->filterButton()));
    driver.advance(HomeDropView::kAnimateDuration);
    ASSERT_TRUE(driver.tap(panel->clearButton()));
    settle();
    EXPECT_EQ(lastField("page_num"), "1");
    EXPECT_EQ(lastField("price"), "69.9");
    for (const char* name : {"gender", "type", "glasses_frame", "material"}) EXPECT_EQ(lastField(name), "0") << name;
    EXPECT_FALSE(home->filterButton()->isSelected());
    driver.advance(HomeDropView::kAnimateDuration);

    // The panel does not stay over a screen pushed while it fades in.
    ASSERT_TRUE(driver.tap(home->filterButton()));
    // Stops halfway through the fade-in, so that the push meets a panel that is not yet fully
    // open.
    driver.advance(HomeDropView::kAnimateDuration / 2);
    home->buttonClicked(HomeViewController::TipsTag);
    driver.advance(1);
    settle();
    EXPECT_FALSE(panelOnScreen());
}

TEST_F(LegacyHomeScreenTest, ACellShowsWhoBoughtItAndThePrice) {
    HomeHeaderCell cell({0, 0, 155, 225});
    cell.setCellWithDict(legacyProduct(3, "39.9"));
    EXPECT_EQ(cell.buyNumberLabel()->text(), "12人购买");
    EXPECT_EQ(cell.priceLabel()->text(), "￥39.9");
    EXPECT_EQ(cell.frameGlassLabel()->text(), "板材  1.56");
    EXPECT_EQ(cell.titleLabel()->text(), "镜架3");
    // The price may come as a string or as a number; the number has to print as 99.95, without
    // rounding or extra digits.
    cell.setCellWithDict(legacyProduct(4, 99.95));
    EXPECT_EQ(cell.priceLabel()->text(), "￥99.95");
}

} // namespace
