// The theme list and theme detail against the loopback shop: their requests and HUD texts, how the list and a
// detail screen hand a theme to each other without growing the stack, the share with its link and create request,
// and the header buttons' tags.

#include "tests/home/PromotionTestApp.h"

#include "app/account/KVRShareMaster.h"
#include "app/account/ShareView.h"
#include "app/home/KVRHomeViewController.h"
#include "app/home/ThemeDetailHeaderView.h"
#include "app/home/ThemeDetailViewController.h"
#include "app/kit/DateHelp.h"
#include "app/home/ThemeMoreViewController.h"
#include "app/product/KVRProductDetailViewController.h"
#include "platform/ui/Button.h"
#include "platform/ui/CollectionViewFlowLayout.h"
#include "platform/ui/Image.h"
#include "platform/ui/Label.h"
#include "platform/ui/Storyboard.h"
#include "platform/ui/TextHud.h"

namespace {

// Runs the theme list and the theme detail through loading, handing a theme over and sharing a
// product. SetUp() registers good replies for the three paths used here, and a test that needs
// another one registers it before the request goes out. Screens come from the Theme storyboard:
// detail() gives one its theme id and title, and open() pushes it and waits for its replies.
// headerOfPage() then reaches the header of one product page, whose buttons the tests press to
// share the product or open its page.
base::Json themeList() {
    return {{"theme",
             {{{"theme_id", 301}, {"theme_tittle", "复古"}, {"image_url", "http://127.0.0.1:9/t1.png"}},
              "not a theme",
              {{"theme_id", 302}, {"theme_tittle", "商务"}},
              {{"theme_id", 303}, {"theme_tittle", "街拍"}}}}};
}

// Page i holds product 5001 + i, titled 镜框i, with 17 + i likes, so page 2 is product 5003 with 19
// likes. The last entry is no object and must give no page. The share link ends in "p=", ready for
// a product id to be appended.
base::Json themeProducts() {
    base::Json products = base::Json::array();
    for (int i = 0; i < 3; ++i) {
        products.push_back({{"product_id", 5001 + i},
                            {"product_tittle", "镜框" + std::to_string(i)},
                            {"product_desc", "说明"},
                            {"theme_createtime", 1717171440123LL},
                            {"love_num", 17 + i},
                            {"product_images", {"http://127.0.0.1:9/a.png", 5, "http://127.0.0.1:9/b.png"}}});
    }
    products.push_back("not a product");
    return {{"share_url", "https://m.kelvora.example/share/theme?p="}, {"theme_products", products}};
}

class ThemeScreensTest : public PromotionScreenTest {
protected:
    void SetUp() override {
        PromotionScreenTest::SetUp();
        replyData("version_three/theme_more", themeList());
        replyData("version_three/theme_products", themeProducts());
        // An empty object still goes out with code 1, so creating a share succeeds unless a test
        // registers a refusal.
        replyData("share/theme/create", base::Json::object());
    }
    // Gives null when the storyboard's screen is not of the type asked for.
    template <class Screen>
    std::shared_ptr<Screen> make(const char* identifier) {
        return std::dynamic_pointer_cast<Screen>(ui::Storyboard::named("Theme")->instantiate(identifier));
    }
    // Both values are set before the push, because the screen requests its theme's products as it
    // appears.
    std::shared_ptr<ThemeDetailViewController> detail(const std::string& id, const std::string& title) {
        auto screen = make<ThemeDetailViewController>("ThemeDetailViewController");
        screen->setThemeId(id);
        screen->setTitleString(title);
        return screen;
    }
    // A failed ASSERT in here ends only open(); the calling test carries on with its next line.
    void open(const std::shared_ptr<ui::ViewController>& screen) {
        push(screen);
        ASSERT_TRUE(settled());
        driver.settle();
    }
    // Asks the screen for the cell as its collection view would, so a page that is not scrolled
    // into view can be reached too. The header is the first section header of the page's own inner
    // collection view. Gives null when there is no cell.
    std::shared_ptr<ThemeDetailHeaderView> headerOfPage(ThemeDetailViewController& screen, int page) {
        auto cell = std::dynamic_pointer_cast<ThemeDetailHorizontalCell>(
            screen.cellForItem(*screen.horizontalCollectionView(), ui::IndexPath::forItem(page, 0)));
        if (!cell) return nullptr;
        // Keeps the cell, and with it the inner collection view, alive after the helper returns.
        // The newest page is then pages.back().
        pages.push_back(cell);
        return std::dynamic_pointer_cast<ThemeDetailHeaderView>(cell->viewForSupplementaryElement(
            *cell->collectionView(), ui::CollectionViewFlowLayout::kSectionHeader, ui::IndexPath::forItem(0, 0)));
    }
    std::vector<std::shared_ptr<ThemeDetailHorizontalCell>> pages;
};

TEST_F(ThemeScreensTest, TheListLoadsOnceAndATileOpensItsTheme) {
    auto list = make<ThemeMoreViewController>("ThemeMoreViewController");
    ASSERT_TRUE(list);
    // The loading text shows as the screen loads, before its reply can arrive.
    app->navigation->pushViewController(list, false);
    // The texts are read right after the push, before the loop has run. open() would wait for the
    // reply, and the loading text would already have given way to the next one.
    EXPECT_EQ(driver.transientTexts(), (std::vector<std::string>{"场景加载"}));
    ASSERT_TRUE(settled());
    driver.settle();
    EXPECT_EQ(driver.transientTexts(), (std::vector<std::string>{"加载成功"}));
    ASSERT_EQ(list->dataArray().size(), 3u) << "entries that are no objects are skipped";
    // Tiles are squares of half the screen's width, two to a row: a screen 375 wide gives 187.5 by
    // 187.5.
    const double half = ui::Screen::main().size().width * 0.5;
    EXPECT_EQ(list->sizeForItem(*list->collectionView(), ui::IndexPath::forItem(0, 0)), (ui::Size{half, half}));

    list->didSelectItem(*list->collectionView(), ui::IndexPath::forItem(9, 0)); // out of range: nothing
    driver.advance(2); // the loading text holds back touches until it goes
    ASSERT_TRUE(driver.tapItem(list->collectionView(), ui::IndexPath::forItem(1, 0)));
    driver.settle();
    auto shown = std::dynamic_pointer_cast<ThemeDetailViewController>(top());
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->themeId(), std::optional<std::string>("302"));
    EXPECT_EQ(shown->titleString(), std::optional<std::string>("商务"));
    EXPECT_FALSE(shown->hidesBottomBarWhenPushed()) << "the bottom bar follows the list's opener";
    // The plain root, the list and the new detail: with no detail beneath the list, a tile pushes
    // one.
    EXPECT_EQ(app->navigation->viewControllers().size(), 3u);
    // Back to the list: it shows the same tiles without asking again.
    app->navigation->popViewController(false);
    ASSERT_TRUE(settled());
    EXPECT_EQ(requestsTo("version_three/theme_more"), 1u);
}

TEST_F(ThemeScreensTest, AFailedOrMalformedListShowsItsTextOverAnEmptyGrid) {
    struct Case {
        const char* label;
        std::function<void()> reply;
        const char* text;
    };
    // Only a refusal or null data counts as a failed load. A reply with code 1 whose theme is
    // missing or no list still reports success, just with no tiles.
    const std::vector<Case> cases = {
        {"refused", [&] { server().replyJson("version_three/theme_more", {}, 1002, "稍后再试"); }, "加载失败"},
        {"null data", [&] { server().replyEnvelope("version_three/theme_more", {{"code", 1}, {"data", nullptr}}); },
         "加载失败"},
        {"theme an object", [&] { replyData("version_three/theme_more", {{"theme", {{"theme_id", 1}}}}); },
         "加载成功"},
        {"no theme", [&] { replyData("version_three/theme_more", base::Json::object()); }, "加载成功"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        c.reply();
        auto list = make<ThemeMoreViewController>("ThemeMoreViewController");
        open(list);
        EXPECT_EQ(driver.transientTexts(), (std::vector<std::string>{c.text}));
        EXPECT_TRUE(list->dataArray().empty());
        // With no themes even item 0 is out of range, so selecting it must leave the list on top.
        list->didSelectItem(*list->collectionView(), ui::IndexPath::forItem(0, 0));
        driver.settle();
        EXPECT_EQ(top(), list);
        list->backButtonClicked();
        driver.advance(2);
        EXPECT_EQ(top(), app->root);
    }
}

TEST_F(ThemeScreensTest, AListAboveADetailHandsItTheThemeAndGoesBack) {
    auto shown = detail("301", "复古");
    open(shown);
    EXPECT_EQ(shown->titleLabel()->text(), "复古");
    auto list = make<ThemeMoreViewController>("ThemeMoreViewController");
    open(list);
    driver.advance(2); // the loading text holds back touches until it goes
    ASSERT_TRUE(driver.tapItem(list->collectionView(), ui::IndexPath::forItem(2, 0)));
    driver.advance(1);
    ASSERT_TRUE(settled());
    EXPECT_EQ(top(), shown);
    // Before the tap the stack was root, detail and list. The list pops itself and the detail
    // below takes over theme 303, with its title and a fresh request.
    EXPECT_EQ(app->navigation->viewControllers().size(), 2u) << "the stack does not grow";
    EXPECT_EQ(shown->titleLabel()->text(), "街拍");
    EXPECT_EQ(server().lastRequest("version_three/theme_products")->form.at("theme_id"), "303");

    // The list as the first screen of a stack has nothing beneath it: a tile pushes a new detail.
    auto alone = make<ThemeMoreViewController>("ThemeMoreViewController");
    auto navigation = ui::NavigationController::create(alone);
    // This stack is separate from the one that still holds a detail, so the list finds none
    // beneath it.
    app->root->presentViewController(navigation, false);
    ASSERT_TRUE(settled());
    driver.advance(2);
    ASSERT_TRUE(driver.tapItem(alone->collectionView(), ui::IndexPath::forItem(0, 0)));
    driver.settle();
    EXPECT_TRUE(std::dynamic_pointer_cast<ThemeDetailViewController>(navigation->topViewController()));
}

TEST_F(ThemeScreensTest, TheDetailShowsOnePagePerProductAndReloadsOnEveryAppearance) {
    auto shown = detail("301", "复古");
    app->navigation->pushViewController(shown, false);
    EXPECT_EQ(driver.transientTexts(), (std::vector<std::string>{"加载场景"}));
    ASSERT_TRUE(settled());
    driver.settle();
    EXPECT_EQ(driver.transientTexts(), (std::vector<std::string>{"加载成功"}));
    EXPECT_EQ(server().lastRequest("version_three/theme_products")->form.at("theme_id"), "301");
    ASSERT_EQ(shown->themeProducts().size(), 3u);
    auto header = headerOfPage(*shown, 2);
    ASSERT_TRUE(header);
    EXPECT_EQ(header->titleLabel()->text(), "镜框2");
    EXPECT_EQ(header->loveButton()->title(), std::optional<std::string>("19"));
    // The tag is 1000 plus the page, here 1000 + 2. The click handlers receive only the button, so
    // the tag is how they know which product is meant.
    for (const auto& button : {header->loveButton(), header->shareButton(), header->detailButton(),
                               header->imageMaskButton()}) {
        EXPECT_EQ(button->tag(), 1002);
    }
    // pages.back() is page 2 only until headerOfPage() is called again, so this check has to stay
    // above the next call.
    EXPECT_EQ(pages.back()->productImages().size(), 2u) << "picture entries that are no texts are skipped";

    // The product page, then back: the theme loads again.
    auto first = headerOfPage(*shown, 0);
    first->detailButton()->sendActionsForControlEvents(ui::ControlEvent::TouchUpInside);
    driver.settle();
    auto page = std::dynamic_pointer_cast<KVRProductDetailViewController>(top());
    ASSERT_TRUE(page);
    EXPECT_EQ(page->proID, std::optional<std::string>("5001"));
    app->navigation->popViewController(false);
    ASSERT_TRUE(settled());
    // One request for the first appearance and one for coming back from the product page.
    EXPECT_EQ(requestsTo("version_three/theme_products"), 2u);
}

TEST_F(ThemeScreensTest, MalformedDetailRepliesKeepThePagesShown) {
    auto shown = detail("301", "复古");
    open(shown);
    ASSERT_EQ(shown->themeProducts().size(), 3u);
    struct Case {
        const char* label;
        std::function<void()> reply;
        const char* text;
        std::size_t pages;
    };
    // The order matters, as all cases reload the same screen. The two failures must leave the
    // three pages standing, so they run before the last case, whose successful but unusable list
    // empties the screen.
    const std::vector<Case> cases = {
        {"refused", [&] { server().replyJson("version_three/theme_products", {}, 1002, "没有主题"); },
         "出错了，稍后重试", 3},
        {"null data",
         [&] { server().replyEnvelope("version_three/theme_products", {{"code", 1}, {"data", nullptr}}); },
         "出错了，稍后重试", 3},
        {"products an object",
         [&] { replyData("version_three/theme_products", {{"theme_products", {{"product_id", 1}}}}); }, "加载成功",
         0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        c.reply();
        // Lets the texts of the previous load go. The first two cases expect the same text, so a
        // leftover one could pass for the second.
        driver.advance(2);
        shown->refresh();
        ASSERT_TRUE(settled());
        driver.settle();
        const auto texts = driver.transientTexts();
        EXPECT_NE(std::find(texts.begin(), texts.end(), c.text), texts.end());
        EXPECT_EQ(shown->themeProducts().size(), c.pages);
    }
}

TEST_F(ThemeScreensTest, ShareCreatesTheThemeShareAndSharesThePagesLink) {
    auto shown = detail("301", "复古");
    open(shown);
    auto third = headerOfPage(*shown, 2);
    // The action is sent to the button directly, as its page need not be the one on screen.
    third->shareButton()->sendActionsForControlEvents(ui::ControlEvent::TouchUpInside);
    EXPECT_EQ(driver.transientTexts().back(), "正在创建主题...");
    ASSERT_TRUE(settled());
    driver.settle();
    auto sent = server().lastRequest("share/theme/create");
    ASSERT_TRUE(sent);
    EXPECT_EQ(sent->form.at("theme_id"), "301");
    EXPECT_EQ(sent->form.at("product_id"), "5003");
    EXPECT_EQ(driver.transientTexts().back(), "创建主题分享成功");
    // The theme's share_url with the page's product id appended: "...?p=" and 5003.
    EXPECT_EQ(shown->shareURL(), std::optional<std::string>("https://m.kelvora.example/share/theme?p=5003"));
    ASSERT_TRUE(shown->shareMaster());
    EXPECT_TRUE(driver.tap(shown->shareMaster()->shareView()->friendsBtn()));
    EXPECT_EQ(shown->shareMaster()->url(), "https://m.kelvora.example/share/theme?p=5003");
    EXPECT_EQ(shown->shareMaster()->tittle(), "【Kelvora】你与完美只差一副眼镜的距离");
    ASSERT_TRUE(shown->shareMaster()->image()) << "the thumbnail is the picture share_theme.jpg";
    EXPECT_EQ(shown->shareMaster()->image(), ui::Image::named("share_theme.jpg"));
    driver.advance(2);

    // Then page 1: the theme's own link with that product only. A refusal without a message is a failure.
    server().replyEnvelope("share/theme/create", {{"code", 1003}});
    auto first = headerOfPage(*shown, 0);
    first->shareButton()->sendActionsForControlEvents(ui::ControlEvent::TouchUpInside);
    ASSERT_TRUE(settled());
    driver.settle();
    EXPECT_EQ(driver.transientTexts().back(), "创建主题分享失败");
    // The link is built afresh from the theme's share_url. Appending to the previous link would
    // give p=50035001.
    EXPECT_EQ(shown->shareURL(), std::optional<std::string>("https://m.kelvora.example/share/theme?p=5001"));
    EXPECT_TRUE(shown->shareMaster()->shareView()->superview()) << "the sheet opens all the same";

    // A tag beyond the pages sends nothing.
    const auto before = requestsTo("share/theme/create");
    auto stray = ui::Button::create();
    // The tag stands for page 7 while the theme has pages 0 to 2. No header carries such a tag, so
    // the handlers are called directly.
    stray->setTag(1007);
    shown->shareButtonClicked(*stray);
    shown->detailButtonClicked(*stray);
    ASSERT_TRUE(settled());
    EXPECT_EQ(requestsTo("share/theme/create"), before);
    EXPECT_EQ(top(), shown);
}

TEST_F(ThemeScreensTest, AProductWithoutAUsableIdSharesNothingAndOpensNothing) {
    // None of these may be bent into an id: "12a" must not be read as 12, nor 1.5 cut to 1.
    const std::vector<std::pair<const char*, base::Json>> ids = {
        {"missing", base::Json()}, {"null", nullptr}, {"negative", -5}, {"letters", "12a"}, {"a fraction", 1.5}};
    base::Json products = base::Json::array();
    for (const auto& [label, id] : ids) {
        base::Json product = {{"product_tittle", label}, {"product_images", base::Json::array()}};
        // A default Json is null as well, so the label tells the two cases apart: "missing" leaves
        // the key out, "null" writes it with a null value.
        if (!id.is_null() || std::string(label) == "null") product["product_id"] = id;
        products.push_back(product);
    }
    replyData("version_three/theme_products",
              {{"share_url", "https://m.kelvora.example/share/theme?p="}, {"theme_products", products}});
    auto shown = detail("301", "复古");
    open(shown);
    // A product without a usable id still gets its page; only sharing it and opening it do
    // nothing.
    ASSERT_EQ(shown->themeProducts().size(), ids.size());
    for (std::size_t i = 0; i < ids.size(); ++i) {
        SCOPED_TRACE(ids[i].first);
        auto header = headerOfPage(*shown, static_cast<int>(i));
        ASSERT_TRUE(header);
        header->shareButton()->sendActionsForControlEvents(ui::ControlEvent::TouchUpInside);
        header->detailButton()->sendActionsForControlEvents(ui::ControlEvent::TouchUpInside);
        ASSERT_TRUE(settled());
        driver.settle();
        // The count runs over all pages so far, so a request sent by one page also fails the pages
        // after it.
        EXPECT_EQ(requestsTo("share/theme/create"), 0u);
        EXPECT_FALSE(shown->shareMaster()) << "no sheet";
        EXPECT_FALSE(shown->shareURL());
        EXPECT_EQ(top(), shown) << "no product page";
    }
}

TEST_F(ThemeScreensTest, AHeaderWithoutADateOrALikeCountShowsNoDateAndNoLikes) {
    auto shown = detail("301", "复古");
    open(shown);
    auto header = headerOfPage(*shown, 0);
    ASSERT_TRUE(header);
    const base::Json full = themeProducts()["theme_products"][0];
    struct Case {
        const char* label;
        base::Json createtime;
        base::Json love;
        bool dated;
        const char* likes;
    };
    const std::vector<Case> cases = {{"missing", base::Json(), base::Json(), false, "0"},
                                     {"null", nullptr, nullptr, false, "0"},
                                     {"letters", "today", "many", false, "0"},
                                     {"lists", base::Json::array({1}), base::Json::object(), false, "0"},
                                     {"texts of digits", "1717171440123", "21", true, "21"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // The header is reused: what the product before showed must not stay.
        header->setHeaderViewWithDict(full);
        // Makes sure a date and 17 likes are really showing, or a header that clears nothing could
        // pass the checks below.
        ASSERT_FALSE(header->timeLabel()->text().empty());
        ASSERT_EQ(header->loveButton()->title(), std::optional<std::string>("17"));
        base::Json bare = full;
        // Both keys go first, so the "missing" case has neither; the other cases then put their
        // own values in.
        bare.erase("theme_createtime");
        bare.erase("love_num");
        if (std::string(c.label) != "missing") {
            bare["theme_createtime"] = c.createtime;
            bare["love_num"] = c.love;
        }
        header->setHeaderViewWithDict(bare);
        if (c.dated) {
            // A date sent as a text of digits must read the same as the number. Formatting the
            // number with DateHelp keeps the test free of the date's exact format.
            EXPECT_EQ(header->timeLabel()->text(), DateHelp::getFormateDate(full["theme_createtime"]));
        } else {
            EXPECT_EQ(header->timeLabel()->text(), "") << "no date, rather than the first day of 1970";
        }
        EXPECT_EQ(header->loveButton()->title(), std::optional<std::string>(c.likes));
        EXPECT_EQ(header->titleLabel()->text(), "镜框0");
    }
}

TEST_F(ThemeScreensTest, MoreOpensTheListAboveHomeAndGoesBackOtherwise) {
    // The stack's root is a plain screen, so a home screen is pushed for the detail to stand on;
    // that is what makes more open a list instead of going back.
    auto home = std::make_shared<KVRHomeViewController>();
    push(home);
    auto shown = detail("301", "复古");
    open(shown);
    shown->moreButtonClicked();
    driver.settle();
    auto list = std::dynamic_pointer_cast<ThemeMoreViewController>(top());
    ASSERT_TRUE(list);
    EXPECT_TRUE(list->hidesBottomBarWhenPushed());
    ASSERT_TRUE(settled());
    // Opened from the list, more simply goes back to it.
    driver.advance(2);
    ASSERT_TRUE(driver.tapItem(list->collectionView(), ui::IndexPath::forItem(0, 0)));
    driver.advance(1);
    auto second = std::dynamic_pointer_cast<ThemeDetailViewController>(top());
    ASSERT_TRUE(second);
    EXPECT_EQ(second, shown) << "the list lay above a detail screen: it hands the theme back";
    app->navigation->popViewController(false);
    auto fromList = detail("302", "商务");
    // The stack is now root, home, list and detail. More must return to the list right below, even
    // though a home screen lies further down.
    push(make<ThemeMoreViewController>("ThemeMoreViewController"));
    open(fromList);
    fromList->moreButtonClicked();
    driver.advance(1);
    EXPECT_TRUE(std::dynamic_pointer_cast<ThemeMoreViewController>(top()));
}

} // namespace
